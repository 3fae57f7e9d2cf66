#include "terminal/screen/input/key_table.h"

#include <cstring>

#include "platform/codepage.h"

namespace terminal::screen {
namespace {

// One key of the table; nullptr: nothing from that column. A '+' entry is
// the character message of the byte that follows it.
struct KeyRow {
  int vk;
  const char* plain;
  const char* shift;
  const char* ctrl;
  const char* alt;
};

// "+" and the byte 240 (Ё in code page 866); "+" and the byte 24.
constexpr char kPlusYo[] = "+\xF0";
constexpr char kPlusCan[] = "+\x18";

constexpr KeyRow kKeys[] = {
    {vk::kBack, "8", nullptr, "76", kPlusYo},        {vk::kTab, "9", "142", "141", "143"},
    {vk::kReturn, "13", nullptr, "10", kPlusYo},     {vk::kEscape, "-1", "-1", "-1", kPlusCan},
    {vk::kPrior, "83", nullptr, "72", "136"},        {vk::kNext, "84", nullptr, "73", "137"},
    {vk::kEnd, "85", nullptr, "74", "138"},          {vk::kHome, "82", nullptr, "71", "135"},
    {vk::kLeft, "102", nullptr, "78", "130"},        {vk::kUp, "100", nullptr, "79", "132"},
    {vk::kRight, "103", nullptr, "77", "131"},       {vk::kDown, "101", nullptr, "80", "133"},
    {vk::kInsert, "81", nullptr, "70", "134"},       {vk::kDelete, "76", "76", "75", "139"},
    {vk::kOem3, nullptr, nullptr, kPlusYo, kPlusYo},
};

// Alt with the letters A..Z; W has no code.
constexpr const char* kAltLetters[26] = {
    "37", "52", "50", "39", "28",  "40", "41", "276", "32", "278",   "279", "280", "54",
    "53", "33", "34", "27", "267", "38", "29", "31",  "51", nullptr, "49",  "30",  "277",
};

// F1..F12: plain 88..99, Shift 104..115, Ctrl 58..69, Alt 116..125 then
// 128 and 129.
std::string function_key(int n, unsigned flags) {
  int code = 88 + n;
  if (flags & kKeyCtrl)
    code = 58 + n;
  else if (flags & kKeyAlt)
    code = n < 10 ? 116 + n : 128 + (n - 10);
  // Tested last and outside the chain, so Shift wins: Ctrl+Shift+F1 gives 104, not 58.
  if (flags & kKeyShift) code = 104 + n;
  return std::to_string(code);
}

const KeyRow* find_row(int key) {
  for (const KeyRow& row : kKeys)
    if (row.vk == key) return &row;
  return nullptr;
}

}  // namespace

std::string host_message(const std::string& text) { return text + kMessageEnd; }

std::string encode_char(char32_t ch, bool utf8_mode) {
  if (ch == 0) return {};
  std::string out = "+";
  if (utf8_mode) {
    platform::AppendUtf8(out, ch);
  } else {
    // Byte mode refuses control codes and 127, and a value above 255 would lose bits in the cast.
    if (!((ch >= 32 && ch <= 126) || (ch >= 128 && ch <= 255))) return {};
    out += static_cast<char>(ch);
  }
  return out + kMessageEnd;
}

std::string encode_key(int key, unsigned flags, char32_t ch, bool utf8_mode) {
  const bool ctrl = flags & kKeyCtrl, alt = flags & kKeyAlt, shift = flags & kKeyShift;

  if (key >= vk::kF1 && key <= vk::kF12) return host_message(function_key(key - vk::kF1, flags));

  if (key >= vk::kA && key <= vk::kZ) {
    const int n = key - vk::kA;
    // Ctrl+A gives 1 and Ctrl+Z 26.
    if (ctrl) return host_message(std::to_string(n + 1));
    // Alt+W has a null entry, so it falls through to ch.
    if (alt && kAltLetters[n]) return host_message(kAltLetters[n]);
    return encode_char(ch, utf8_mode);
  }

  if (const KeyRow* row = find_row(key)) {
    const char* text = ctrl ? row->ctrl : alt ? row->alt : nullptr;
    // Ctrl+Shift+Tab becomes 142 here, while Ctrl+Shift+Left has no Shift entry and stays 78.
    if (shift && row->shift) text = row->shift;
    // Delete sends a full stop when the key produced that character, unless a modifier already
    // picked a text. kOem3 has no plain text, so unmodified it ends in encode_char.
    if (!text) text = (key == vk::kDelete && ch == '.') ? "+." : row->plain;
    if (text) return host_message(text);
  }
  return encode_char(ch, utf8_mode);
}

}  // namespace terminal::screen
