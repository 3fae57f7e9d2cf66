// The decoder on tables of the byte sequences that terminals send.
#include "terminal/console/tty_input_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "terminal/screen/input/key_table.h"

namespace {

using terminal::console::KeyboardProtocol;
using terminal::console::TtyEvent;
using terminal::console::TtyInputDecoder;
using terminal::console::TtyKey;
using terminal::console::TtyMouse;
using terminal::console::TtyMouseKind;
namespace vk = terminal::screen::vk;
constexpr unsigned kAlt = terminal::screen::kKeyAlt;
constexpr unsigned kCtrl = terminal::screen::kKeyCtrl;
constexpr unsigned kShift = terminal::screen::kKeyShift;

// `bytes` is a C string and becomes a std::string on the way to the decoder, so it ends at its
// first NUL. A NUL byte as input cannot be tested through this table.
struct KeyCase {
  const char* bytes;
  TtyKey key;
};

// Renders events as text so that whole lists compare with one EXPECT_EQ and a failure prints
// readably: {'1', 0, U'1'} becomes "key(49,0,49) ". A mouse event becomes the bare word "mouse",
// so equal strings say nothing about its button or cell; those need field checks, as in the mouse
// tests.
std::string Show(const std::vector<TtyEvent>& events) {
  std::string s;
  for (const auto& e : events) {
    if (const auto* k = std::get_if<TtyKey>(&e))
      s += "key(" + std::to_string(k->vk) + "," + std::to_string(k->flags) + "," +
           std::to_string(unsigned(k->ch)) + ") ";
    else
      s += "mouse ";
  }
  return s;
}

// The events of `bytes` fed at once and fed byte by byte (a sequence split
// across reads) must be the same; a final flush ends both.
std::vector<TtyEvent> DecodeBothWays(const std::string& bytes) {
  TtyInputDecoder whole;
  std::vector<TtyEvent> a = whole.feed(bytes, 0);
  for (auto& e : whole.flush()) a.push_back(e);
  // A fresh decoder, because the first one has kept state from its own run, such as held buttons
  // and the chosen protocol.
  TtyInputDecoder split;
  std::vector<TtyEvent> b;
  // There is no flush between the bytes: it would end a sequence early, and the ESC of "\x1b[A"
  // would come out as the Esc key.
  for (char c : bytes)
    for (auto& e : split.feed(std::string(1, c), 0)) b.push_back(e);
  // Needed for input that is complete only because nothing follows, such as a lone ESC or "\x1b[",
  // which is Alt+[.
  for (auto& e : split.flush()) b.push_back(e);
  EXPECT_EQ(Show(a), Show(b)) << "split differently: " << testing::PrintToString(bytes);
  return a;
}

// Takes input that must give exactly one key. Cases do not affect one another, since
// DecodeBothWays builds new decoders for each.
void ExpectKeys(const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    const auto events = DecodeBothWays(c.bytes);
    // A fatal assertion leaves only this function: the remaining cases of the table are skipped,
    // but the calling test goes on.
    ASSERT_EQ(events.size(), 1u) << testing::PrintToString(c.bytes) << " gave " << Show(events);
    EXPECT_EQ(Show(events), Show({c.key})) << testing::PrintToString(c.bytes);
  }
}

TEST(TtyInputDecoderTest, CharactersAndControlBytes) {
  // The virtual key names the key's place, `ch` the character typed. For я, key_of_char takes
  // U+044F - U+0430 = 31, finds 'Z' in kRussianKeys and returns vk::kA + 25. Tab, Return and
  // Backspace keep their own keys although bytes 9, 13 and 8 are also Ctrl+I, Ctrl+M and Ctrl+H;
  // byte 10 does count as Ctrl+J.
  ExpectKeys({
      {"a", {vk::kA, 0, U'a'}},
      {"A", {vk::kA, kShift, U'A'}},
      {"1", {'1', 0, U'1'}},
      {" ", {vk::kSpace, 0, U' '}},
      {"`", {vk::kOem3, 0, U'`'}},
      {";", {0, 0, U';'}},
      {"\xD1\x8F", {vk::kZ, 0, U'я'}},  // я: the key of Z
      {"\xD0\xAF", {vk::kZ, kShift, U'Я'}},
      {"\xD1\x91", {vk::kOem3, 0, U'ё'}},
      {"\xE2\x82\xAC", {0, 0, U'€'}},
      {"\r", {vk::kReturn, 0, 13}},
      {"\t", {vk::kTab, 0, 9}},
      {"\x7F", {vk::kBack, 0, 8}},
      {"\x08", {vk::kBack, 0, 8}},
      {"\x01", {vk::kA, kCtrl, 1}},
      {"\x03", {'C', kCtrl, 3}},
      {"\x1A", {vk::kZ, kCtrl, 26}},
      {"\x0A", {'J', kCtrl, 10}},
      {"\x1B", {vk::kEscape, 0, 27}},  // alone, once nothing more comes
  });
}

TEST(TtyInputDecoderTest, XtermKeySequences) {
  // The modifier parameter is 1 plus a sum of Shift 1, Alt 2 and Ctrl 4: in "1;7D", 7 - 1 = 6 is
  // Ctrl+Alt. The numbers before ~ have gaps, so F5 is 15 but F6 is 17, and F10 is 21 but F11 is
  // 23. "\x1b" stands apart from "a" and "F" because a hex escape swallows the hex digits that
  // follow it.
  ExpectKeys({
      {"\x1b[A", {vk::kUp, 0, 0}},
      {"\x1bOB", {vk::kDown, 0, 0}},
      {"\x1b[C", {vk::kRight, 0, 0}},
      {"\x1b[1;5D", {vk::kLeft, kCtrl, 0}},
      {"\x1b[1;3C", {vk::kRight, kAlt, 0}},
      {"\x1b[1;7D", {vk::kLeft, kCtrl | kAlt, 0}},
      {"\x1b[H", {vk::kHome, 0, 0}},
      {"\x1b[1~", {vk::kHome, 0, 0}},
      {"\x1b[F", {vk::kEnd, 0, 0}},
      {"\x1b[4~", {vk::kEnd, 0, 0}},
      {"\x1b[2~", {vk::kInsert, 0, 0}},
      {"\x1b[3~", {vk::kDelete, 0, 0}},
      {"\x1b[5;2~", {vk::kPrior, kShift, 0}},
      {"\x1b[6~", {vk::kNext, 0, 0}},
      {"\x1bOP", {vk::kF1, 0, 0}},
      {"\x1bOS", {vk::kF1 + 3, 0, 0}},
      {"\x1b[1;5P", {vk::kF1, kCtrl, 0}},
      {"\x1b[1;6P", {vk::kF1, kCtrl | kShift, 0}},
      {"\x1b[13;5~", {vk::kF1 + 2, kCtrl, 0}},
      {"\x1b[15~", {vk::kF1 + 4, 0, 0}},
      {"\x1b[15;6~", {vk::kF1 + 4, kCtrl | kShift, 0}},
      {"\x1b[17~", {vk::kF1 + 5, 0, 0}},
      {"\x1b[21~", {vk::kF1 + 9, 0, 0}},
      {"\x1b[23;2~", {vk::kF1 + 10, kShift, 0}},
      {"\x1b[24~", {vk::kF12, 0, 0}},
      {"\x1b[Z", {vk::kTab, kShift, 9}},
      {"\x1bOM", {vk::kReturn, 0, 13}},
      {"\x1bOq", {0, 0, U'1'}},
      {"\x1b"
       "a",
       {vk::kA, kAlt, U'a'}},
      {"\x1b"
       "F",
       {'F', kAlt | kShift, U'F'}},
      {"\x1b\x7F", {vk::kBack, kAlt, 8}},
      {"\x1b\r", {vk::kReturn, kAlt, 13}},
      {"\x1b\x10", {'P', kCtrl | kAlt, 16}},
      {"\x1b\xD0\xB0", {'F', kAlt, U'а'}},  // Alt with Russian а: the key of F
      {"\x1b[", {0, kAlt, U'['}},
  });
}

TEST(TtyInputDecoderTest, ModifyOtherKeysAndKittyKeys) {
  // The kitty form is code:shifted:base;modifiers;text. In "1103::122;5u" the base field 122 (z)
  // gives the key, and Ctrl makes the character 122 - 97 + 1 = 26. Modifier 129 is 1 + 128, and
  // the 128 is Num Lock. With Ctrl held, `ch` is the control code whatever the case of the letter,
  // so 65 with modifier 8 gives 1.
  ExpectKeys({
      {"\x1b[27;5;97~", {vk::kA, kCtrl, 1}},
      {"\x1b[27;8;65~", {vk::kA, kCtrl | kAlt | kShift, 1}},
      {"\x1b[27;5;13~", {vk::kReturn, kCtrl, 13}},
      {"\x1b[27;2;9~", {vk::kTab, kShift, 9}},
      {"\x1b[27;3;49~", {'1', kAlt, U'1'}},
      {"\x1b[27u", {vk::kEscape, 0, 27}},
      {"\x1b[27;2u", {vk::kEscape, kShift, 27}},
      {"\x1b[97;5u", {vk::kA, kCtrl, 1}},
      {"\x1b[112;7u", {'P', kCtrl | kAlt, 16}},
      {"\x1b[112;8u", {'P', kCtrl | kAlt | kShift, 16}},
      {"\x1b[119;3u", {'W', kAlt, U'w'}},
      {"\x1b[97;2u", {vk::kA, kShift, U'A'}},
      {"\x1b[97:65;2u", {vk::kA, kShift, U'A'}},
      {"\x1b[1103::122;5u", {vk::kZ, kCtrl, 26}},  // Ctrl+я on the Z key
      {"\x1b[1092::97;3u", {vk::kA, kAlt, U'ф'}},  // Alt+ф on the A key
      {"\x1b[97;129u", {vk::kA, 0, U'a'}},         // Num Lock is no modifier
      {"\x1b[13;2u", {vk::kReturn, kShift, 13}},
      {"\x1b[127;5u", {vk::kBack, kCtrl, 8}},
      {"\x1b[57414u", {vk::kReturn, 0, 13}},
      {"\x1b[57400u", {0, 0, U'1'}},
      {"\x1b[57417;5u", {vk::kLeft, kCtrl, 0}},
      {"\x1b[57426u", {vk::kDelete, 0, 0}},
      {"\x1b[97;1;1103u", {vk::kA, 0, U'я'}},  // the text field wins
      // Surrogates and control codes in the shifted, base and text fields
      // are no characters: the key's own character stands.
      {"\x1b[97:55296;2u", {vk::kA, kShift, U'A'}},
      {"\x1b[97::57343u", {vk::kA, 0, U'a'}},
      {"\x1b[97;1;56000u", {vk::kA, 0, U'a'}},
      {"\x1b[97;1;7u", {vk::kA, 0, U'a'}},
  });
}

TEST(TtyInputDecoderTest, ReleasesModifierKeysAndUnknownSequencesSendNothing) {
  // An empty string from Show rules out mouse events too. A surrogate as the key code itself
  // (55296 is 0xD800) drops the key, unlike one in the shifted, base or text field. "\xE2\x82" is
  // the start of € cut short: the flush must drop it, not type it. "\xED\xA0\x80" would encode a
  // surrogate and "\xC0\x80" is an overlong NUL.
  for (const char* bytes :
       {"\x1b[97;5:3u", "\x1b[57441u", "\x1b[57442;5u", "\x1b[200~", "\x1b[?25h", "\x1b[>1;2c",
        "\x1b[I", "\x1b[ q", "\x1b[57147u", "\x1b[55296;5u", "\x1b[27;5;56000~", "\xFF", "\xC3",
        "\xE2\x82", "\xED\xA0\x80", "\xC0\x80", "\x1bOz"})
    EXPECT_EQ(Show(DecodeBothWays(bytes)), "") << testing::PrintToString(bytes);
}

TEST(TtyInputDecoderTest, SeveralKeysInOneRead) {
  TtyInputDecoder d;
  const auto events = d.feed("ab\x1b[A\x1b[1;5P\r", 0);
  EXPECT_EQ(Show(events),
            Show({TtyKey{vk::kA, 0, U'a'}, TtyKey{'B', 0, U'b'}, TtyKey{vk::kUp, 0, 0},
                  TtyKey{vk::kF1, kCtrl, 0}, TtyKey{vk::kReturn, 0, 13}}));
  // The read ends on a complete key, so nothing may be held back and the caller needs no flush.
  EXPECT_FALSE(d.waiting());
}

TEST(TtyInputDecoderTest, ALoneEscapeWaitsUntilFlushed) {
  TtyInputDecoder d;
  EXPECT_TRUE(d.feed("\x1b", 0).empty());
  EXPECT_TRUE(d.waiting());
  EXPECT_EQ(Show(d.flush()), Show({TtyKey{vk::kEscape, 0, 27}}));
  EXPECT_FALSE(d.waiting());
}

TEST(TtyInputDecoderTest, OverlongAndBrokenSequencesAreDroppedAndDecodingGoesOn) {
  TtyInputDecoder d;
  std::string junk = "\x1b[" + std::string(200, '1') + "A";
  auto events = d.feed(junk + "x", 0);
  // Part of the junk may still be waiting, so the flush has to come before the last event is
  // looked at.
  for (auto& e : d.flush()) events.push_back(e);
  // Guards the back() below, which is undefined on an empty vector. What the junk itself turns
  // into is left open; only the x after it is fixed.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(Show({events.back()}), Show({TtyKey{'X', 0, U'x'}}));
  // A control byte inside a sequence ends it: "\x1b[1" vanishes, byte 1 is still Ctrl+A, and y is
  // read as plain text.
  EXPECT_EQ(Show(d.feed("\x1b[1\x01y", 0)), Show({TtyKey{vk::kA, kCtrl, 1}, TtyKey{'Y', 0, U'y'}}));
}

TEST(TtyInputDecoderTest, RandomBytesNeverBreakTheDecoder) {
  // The seed is fixed and the output of mt19937 is set by the standard, so a failure repeats with
  // the same bytes.
  std::mt19937 random(15);
  TtyInputDecoder d;
  // Mostly bytes that sequences are built from, so that random strings often get deep into the
  // parser, plus the two bytes of я and the lead byte of a three-byte character.
  const char alphabet[] = "\x1b[O;:<?~uMm0123456789aZ\x7f\r\xd1\x8f\xe2";
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    const int len = int(random() % 24);
    // The - 1 leaves out the terminating NUL of the literal.
    for (int i = 0; i < len; ++i) bytes += alphabet[random() % (sizeof alphabet - 1)];
    d.feed(bytes, round);
    // Flushing only in some rounds lets unfinished sequences run on into the next round's bytes.
    if (round % 7 == 0) d.flush();
  }
  d.flush();
  EXPECT_FALSE(d.waiting());
  // After the flush a plain letter must decode alone, with nothing left over from the noise.
  EXPECT_EQ(Show(d.feed("q", 0)), Show({TtyKey{'Q', 0, U'q'}}));
}

// --- mouse -------------------------------------------------------------------

struct MouseCase {
  const char* bytes;
  TtyMouse mouse;
};

// The first number adds up the button (0 left, 1 middle, 2 right, 3 none), Shift 4, Alt 8, Ctrl
// 16, motion 32 and wheel 64: 20 is the left button with Ctrl+Shift, 35 is motion with no button.
// M ends a press, m a release. Cells count from 1 on the wire and from 0 in the event; 0 stays 0,
// and a huge column is cut to 999999. Rows depend on order: the third expects the left button
// still held from the first.
TEST(TtyInputDecoderTest, SgrMouseReports) {
  using K = TtyMouseKind;
  using terminal::console::kMouseLeft;
  using terminal::console::kMouseMiddle;
  using terminal::console::kMouseRight;
  // One decoder for the whole table: the held buttons carry over.
  const MouseCase cases[] = {
      {"\x1b[<0;5;3M", {K::Button, kMouseLeft, kMouseLeft, 4, 2, 0}},
      {"\x1b[<32;6;3M", {K::Move, 0, kMouseLeft, 5, 2, 0}},
      {"\x1b[<2;6;3M", {K::Button, kMouseRight, kMouseLeft | kMouseRight, 5, 2, 0}},
      {"\x1b[<0;6;3m", {K::Button, kMouseLeft, kMouseRight, 5, 2, 0}},
      {"\x1b[<2;6;3m", {K::Button, kMouseRight, 0, 5, 2, 0}},
      {"\x1b[<1;80;25M", {K::Button, kMouseMiddle, kMouseMiddle, 79, 24, 0}},
      {"\x1b[<1;80;25m", {K::Button, kMouseMiddle, 0, 79, 24, 0}},
      {"\x1b[<35;10;11M", {K::Move, 0, 0, 9, 10, 0}},
      {"\x1b[<64;2;2M", {K::WheelUp, 0, 0, 1, 1, 0}},
      {"\x1b[<65;2;2M", {K::WheelDown, 0, 0, 1, 1, 0}},
      {"\x1b[<20;1;1M", {K::Button, kMouseLeft, kMouseLeft, 0, 0, kCtrl | kShift}},
      {"\x1b[<8;1;1m", {K::Button, kMouseLeft, 0, 0, 0, kAlt}},
      {"\x1b[<0;0;0m", {K::Button, kMouseLeft, 0, 0, 0, 0}},
      {"\x1b[<0;99999999;2m", {K::Button, kMouseLeft, 0, 999999, 1, 0}},
  };
  TtyInputDecoder d;
  long long t = 0;
  for (const MouseCase& c : cases) {
    t += 10000;  // far apart: no double clicks here
    const auto events = d.feed(c.bytes, t);
    ASSERT_EQ(events.size(), 1u) << testing::PrintToString(c.bytes);
    const auto* m = std::get_if<TtyMouse>(&events[0]);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(int(m->kind), int(c.mouse.kind)) << testing::PrintToString(c.bytes);
    EXPECT_EQ(m->button, c.mouse.button) << testing::PrintToString(c.bytes);
    EXPECT_EQ(m->buttons, c.mouse.buttons) << testing::PrintToString(c.bytes);
    EXPECT_EQ(m->col, c.mouse.col) << testing::PrintToString(c.bytes);
    EXPECT_EQ(m->row, c.mouse.row) << testing::PrintToString(c.bytes);
    EXPECT_EQ(m->flags, c.mouse.flags) << testing::PrintToString(c.bytes);
  }
  EXPECT_TRUE(d.feed("\x1b[<66;1;1M\x1b[<67;1;1M", t).empty());  // sideways wheel
}

TEST(TtyInputDecoderTest, ASecondPressOnTheSameCellSoonAfterIsADoubleClick) {
  struct Press {
    long long ms;
    const char* bytes;
    bool double_click;
  };
  // With the default limit of 500 ms, the press at 1000 comes 800 ms after the one before. Those
  // at 200, 1100 and 1200 are only 100 ms late and fail for the reason beside them.
  const Press presses[] = {
      {0, "\x1b[<0;5;5M", false},    {100, "\x1b[<0;5;5M", true},  // double click
      {200, "\x1b[<0;5;5M", false},                                // a third press starts anew
      {1000, "\x1b[<0;5;5M", false},                               // too late
      {1100, "\x1b[<0;6;5M", false},                               // another cell
      {1200, "\x1b[<2;6;5M", false},                               // another button
      {1300, "\x1b[<2;6;5M", true},
  };
  TtyInputDecoder d;
  for (const Press& p : presses) {
    const auto events = d.feed(p.bytes, p.ms);
    // The double click replaces the Button event, so there is still one event per press.
    ASSERT_EQ(events.size(), 1u);
    const auto& m = std::get<TtyMouse>(events[0]);
    EXPECT_EQ(m.kind == TtyMouseKind::DoubleClick, p.double_click) << "press at " << p.ms;
    // Releases the button on the same cell by turning the final M into m, as a real click would,
    // so that the next press does not find it held.
    d.feed(std::string(p.bytes).replace(std::string(p.bytes).size() - 1, 1, "m"), p.ms + 10);
  }
}

// --- keyboard protocol ---------------------------------------------------------

TEST(TtyInputDecoderTest, AnAnswerToTheKeyboardQueryChoosesTheKittyProtocol) {
  TtyInputDecoder d;
  EXPECT_EQ(d.protocol(), KeyboardProtocol::Asking);
  // The device-attributes answer arrives second and must not override the choice already made by
  // the keyboard answer.
  EXPECT_TRUE(d.feed("\x1b[?0u\x1b[?62;22c", 0).empty());
  EXPECT_EQ(d.protocol(), KeyboardProtocol::Kitty);
  // 5 is 1 + 4 in the kitty protocol's flags: disambiguated keys and alternate key codes, the
  // latter carrying the base-layout key.
  EXPECT_EQ(d.take_reply(), "\x1b[>5u");
  EXPECT_EQ(d.take_reply(), "");
}

TEST(TtyInputDecoderTest, OnlyDeviceAttributesChooseModifyOtherKeys) {
  TtyInputDecoder d;
  // Here the device-attributes answer comes without a keyboard answer before it, which settles
  // that the terminal lacks the kitty protocol.
  EXPECT_TRUE(d.feed("\x1b[?1;2c", 0).empty());
  EXPECT_EQ(d.protocol(), KeyboardProtocol::ModifyOtherKeys);
  EXPECT_EQ(d.take_reply(), "\x1b[>4;2m");
  d.feed("\x1b[?0u", 0);  // a late answer changes nothing
  EXPECT_EQ(d.protocol(), KeyboardProtocol::ModifyOtherKeys);
  EXPECT_EQ(d.take_reply(), "");
}

TEST(TtyInputDecoderTest, CodePage866Input) {
  TtyInputDecoder d(TtyInputDecoder::Options{false, 500});
  // In code page 866 each byte is a whole character, 0xEF я and 0x80 А, so both keys come without
  // a flush. Read as UTF-8, 0xEF would open a three-byte character and wait.
  EXPECT_EQ(Show(d.feed("\xEF\x80", 0)),
            Show({TtyKey{vk::kZ, 0, U'я'}, TtyKey{'F', kShift, U'А'}}));
}

}  // namespace
