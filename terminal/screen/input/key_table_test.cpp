/*
 * Checks the extended-mode key table through encode_key. A test lists rows of key, modifier flags,
 * character and mode with the text expected; ExpectCases runs them, adds the closing ESC and
 * compares both sides in printable form. The rows share no state here, so their order does not
 * matter.
 */
#include "terminal/screen/input/key_table.h"

#include <gtest/gtest.h>

namespace terminal::screen {
namespace {

constexpr unsigned kNone = 0;
// The unqualified kA is the Alt flag, while vk::kA is the key 0x41, so rows name their key with
// vk:: or a character literal.
constexpr unsigned kC = kKeyCtrl, kA = kKeyAlt, kS = kKeyShift;

struct KeyCase {
  int key;
  unsigned flags;
  char32_t ch;
  bool utf8;
  std::string sent;  // without the closing ESC; "" sends nothing
};

// Bytes outside 32..126 become their decimal value in angle brackets, so "+\xF0" and its ESC show
// as +<240><27>. The loop reads unsigned char because a signed one would turn 0xF0 into -16.
std::string Show(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 32 && c < 127)
      out += static_cast<char>(c);
    else
      out += "<" + std::to_string(c) + ">";
  }
  return out;
}

void ExpectCases(const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    // An empty sent must stay empty: a key without a message sends no bytes, not a lone ESC.
    const std::string want = c.sent.empty() ? std::string() : c.sent + '\x1b';
    // A failure is reported at this line whichever row caused it, so the streamed key, flags and
    // character are what identify the row.
    EXPECT_EQ(Show(encode_key(c.key, c.flags, c.ch, c.utf8)), Show(want))
        << "key " << c.key << " flags " << c.flags << " ch " << unsigned(c.ch)
        << (c.utf8 ? " utf8" : "");
  }
}

TEST(EncodeKey, NavigationAndEditingKeys) {
  // ch is 0 in these rows, so the codes come from the table and not from the character rule, even
  // the "+\xF0" of Alt+Backspace.
  ExpectCases({
      {vk::kBack, kNone, 0, false, "8"},    {vk::kBack, kS, 0, false, "8"},
      {vk::kBack, kC, 0, false, "76"},      {vk::kBack, kA, 0, false, "+\xF0"},
      {vk::kTab, kNone, 0, false, "9"},     {vk::kTab, kS, 0, false, "142"},
      {vk::kTab, kC, 0, false, "141"},      {vk::kTab, kA, 0, false, "143"},
      {vk::kReturn, kNone, 0, false, "13"}, {vk::kReturn, kS, 0, false, "13"},
      {vk::kReturn, kC, 0, false, "10"},    {vk::kReturn, kA, 0, false, "+\xF0"},
      {vk::kEscape, kNone, 0, false, "-1"}, {vk::kEscape, kS, 0, false, "-1"},
      {vk::kEscape, kC, 0, false, "-1"},    {vk::kEscape, kA, 0, false, "+\x18"},
      {vk::kPrior, kNone, 0, false, "83"},  {vk::kPrior, kC, 0, false, "72"},
      {vk::kPrior, kA, 0, false, "136"},    {vk::kNext, kNone, 0, false, "84"},
      {vk::kNext, kC, 0, false, "73"},      {vk::kNext, kA, 0, false, "137"},
      {vk::kEnd, kNone, 0, false, "85"},    {vk::kEnd, kC, 0, false, "74"},
      {vk::kEnd, kA, 0, false, "138"},      {vk::kHome, kNone, 0, false, "82"},
      {vk::kHome, kC, 0, false, "71"},      {vk::kHome, kA, 0, false, "135"},
      {vk::kLeft, kNone, 0, false, "102"},  {vk::kLeft, kC, 0, false, "78"},
      {vk::kLeft, kA, 0, false, "130"},     {vk::kUp, kNone, 0, false, "100"},
      {vk::kUp, kC, 0, false, "79"},        {vk::kUp, kA, 0, false, "132"},
      {vk::kRight, kNone, 0, false, "103"}, {vk::kRight, kC, 0, false, "77"},
      {vk::kRight, kA, 0, false, "131"},    {vk::kDown, kNone, 0, false, "101"},
      {vk::kDown, kC, 0, false, "80"},      {vk::kDown, kA, 0, false, "133"},
      {vk::kInsert, kNone, 0, false, "81"}, {vk::kInsert, kC, 0, false, "70"},
      {vk::kInsert, kA, 0, false, "134"},   {vk::kDelete, kNone, 0, false, "76"},
      {vk::kDelete, kS, 0, false, "76"},    {vk::kDelete, kC, 0, false, "75"},
      {vk::kDelete, kA, 0, false, "139"},
  });
}

TEST(EncodeKey, ModifierPrecedence) {
  // Left has no Shift entry, so Ctrl+Shift keeps its Ctrl code 78; Tab has one, so 142 replaces
  // both 141 (Ctrl) and 143 (Alt).
  ExpectCases({
      {vk::kF1 + 4, kC | kS, 0, false, "108"},  // Shift overrides Ctrl for F-keys
      {vk::kLeft, kC | kA, 0, false, "78"},     // Ctrl wins over Alt
      {vk::kLeft, kS, 0, false, "102"},         // no Shift entry: plain column
      {vk::kLeft, kC | kS, 0, false, "78"},
      {vk::kTab, kC | kS, 0, false, "142"},
      {vk::kTab, kA | kS, 0, false, "142"},
      {vk::kEscape, kA | kS, 0, false, "-1"},
      {vk::kDelete, kA | kS, 0, false, "76"},
      {'A', kC | kA, 0, false, "1"},
      {'A', kC | kS, 0, false, "1"},
      {'W', kC | kA, 0, false, "23"},
  });
}

TEST(EncodeKey, FunctionKeys) {
  for (int n = 0; n < 12; ++n) {
    const int key = vk::kF1 + n;
    // The Alt codes are not contiguous: n = 9 (F10) gives 125, but n = 10 (F11) gives 128.
    const std::string alt = std::to_string(n < 10 ? 116 + n : 128 + n - 10);
    ExpectCases({
        {key, kNone, 0, false, std::to_string(88 + n)},
        {key, kS, 0, false, std::to_string(104 + n)},
        {key, kC, 0, false, std::to_string(58 + n)},
        {key, kA, 0, false, alt},
        {key, kA | kS, 0, false, std::to_string(104 + n)},
    });
  }
  // Literal numbers for F11 and F12 check the jump independently of the formula in the loop.
  ExpectCases({{vk::kF1 + 10, kA, 0, false, "128"}, {vk::kF12, kA, 0, false, "129"}});
}

TEST(EncodeKey, Letters) {
  // Indexed by letter, A first; the empty entry at index 22 is W.
  const char* alt[26] = {"37",  "52",  "50",  "39", "28", "40", "41", "276", "32",
                         "278", "279", "280", "54", "53", "33", "34", "27",  "267",
                         "38",  "29",  "31",  "51", "",   "49", "30", "277"};
  for (int n = 0; n < 26; ++n) {
    const int key = 'A' + n;
    // Ctrl codes run from 1 for A to 26 for Z. With ch 0 the plain and Shift rows have no
    // character to fall back on.
    ExpectCases({
        {key, kC, 0, false, std::to_string(n + 1)},
        {key, kA, 0, false, alt[n]},
        {key, kNone, 0, false, ""},  // letters travel as characters
        {key, kS, 0, false, ""},
    });
  }
  // Without a table code the character decides, not the key: Q pressed on a Russian layout sends й
  // (U+0439) as the bytes D0 B9.
  ExpectCases({
      {'W', kA, 0, false, ""},      // Alt+W: no code
      {'W', kA, U'w', true, "+w"},  // in utf8_mode the character rule still applies
      {'Q', kNone, U'q', true, "+q"},
      {'Q', kNone, U'й', true, "+\xD0\xB9"},
  });
}

TEST(EncodeKey, KeyLeftOfOneAndDeleteWithDot) {
  // A Delete that produces '.' sends the character instead of its plain code 76, but Ctrl and
  // Shift entries still win over the character.
  ExpectCases({
      {vk::kOem3, kC, 0, false, "+\xF0"},
      {vk::kOem3, kA, 0, false, "+\xF0"},
      {vk::kOem3, kNone, 0, false, ""},
      {vk::kOem3, kNone, U'`', true, "+`"},
      {vk::kDelete, kNone, '.', false, "+."},
      {vk::kDelete, kC, '.', false, "75"},
      {vk::kDelete, kS, '.', false, "76"},
  });
}

TEST(EncodeKey, CharacterRule) {
  // The byte-mode rows sit at the edges of the ranges 32..126 and 128..255. In utf8_mode control
  // characters such as CR pass too, yet 0 still sends nothing because it means no character.
  ExpectCases({
      {0, kNone, 'a', false, "+a"},
      {0, kNone, 31, false, ""},
      {0, kNone, 127, false, ""},
      {0, kNone, 128, false, "+\x80"},
      {0, kNone, 239, false, "+\xEF"},
      {0, kNone, 255, false, "+\xFF"},
      {0, kNone, 256, false, ""},
      {0, kNone, '\r', true, "+\r"},
      {0, kNone, U'я', true, "+\xD1\x8F"},
      {0, kNone, U'€', true, "+\xE2\x82\xAC"},
      {0, kNone, 0, true, ""},
      {vk::kSpace, kNone, ' ', false, "+ "},
  });
}

}  // namespace
}  // namespace terminal::screen
