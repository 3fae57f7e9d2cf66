/*
 * Calls the message functions directly with hand-made events, so no terminal or host is needed.
 * The expected strings also pin down the ESC byte that closes each extended-mode message.
 */
#include "terminal/console/console_messages.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "terminal/screen/input/key_table.h"

namespace terminal::console {
namespace {

namespace vk = screen::vk;

// Plain mode sends a typed character as its code page 866 byte for 32..126,
// 128..175 and 224..241 only: the edges of each range.
TEST(ConsoleMessages, PlainModeSendsOnlyTheLettersAndTheAsciiRange) {
  const struct {
    int byte;
    bool sent;
  } cases[] = {{31, false}, {32, true},   {126, true},  {127, false}, {128, true},
               {175, true}, {176, false}, {205, false}, {223, false}, {224, true},
               {241, true}, {242, false}, {255, false}};
  for (const auto& c : cases) {
    // Each byte goes to Unicode here and back inside key_message, so a case passes only if both
    // conversions agree. Key code 0 keeps the named keys out of the way.
    const char32_t ch = platform::ToUnicode(platform::CodePage::Cp866, std::uint8_t(c.byte));
    const KeyOutcome out = key_message(TtyKey{0, 0, ch}, false);
    EXPECT_EQ(out.action, KeyAction::Send);
    EXPECT_EQ(out.bytes, c.sent ? std::string(1, char(c.byte)) : std::string()) << c.byte;
  }
}

TEST(ConsoleMessages, CtrlAltPAndShiftCtrlAltAreTheConsolesOwn) {
  const unsigned ctrlAlt = screen::kKeyCtrl | screen::kKeyAlt;
  // 16 is the control character of Ctrl+P. The chord has to win over it in both modes.
  EXPECT_EQ(key_message(TtyKey{'P', ctrlAlt, 16}, true).action, KeyAction::PrinterSelection);
  EXPECT_EQ(key_message(TtyKey{'P', ctrlAlt, 16}, false).action, KeyAction::PrinterSelection);
  // The same key with Shift added must toggle the mode, not open the selection.
  EXPECT_EQ(key_message(TtyKey{'P', ctrlAlt | screen::kKeyShift, 16}, true).action,
            KeyAction::ToggleExtended);
  EXPECT_EQ(key_message(TtyKey{vk::kF1, ctrlAlt | screen::kKeyShift, 0}, false).action,
            KeyAction::ToggleExtended);
  // Ctrl+P without Alt is no chord: it goes through the key table as an ordinary message.
  EXPECT_EQ(key_message(TtyKey{'P', screen::kKeyCtrl, 16}, true).bytes, "16\x1b");
}

TEST(ConsoleMessages, MouseMessagesNeedExtendedModeAndReports) {
  // Column 4 and row 2 count from 0, hence "5#3" in the message below.
  const TtyMouse press{TtyMouseKind::Button, kMouseLeft, kMouseLeft, 4, 2, 0};
  EXPECT_EQ(mouse_message(press, false, '1'), "");
  EXPECT_EQ(mouse_message(press, true, 0), "");
  EXPECT_EQ(mouse_message(press, true, '1'), "-11#1#5#3\x1b");
  // Two buttons held send nothing; movement only with reports '2'.
  const TtyMouse both{TtyMouseKind::Button, kMouseRight, kMouseLeft | kMouseRight, 4, 2, 0};
  // The held buttons decide, not the one that changed: left and right together match no single
  // button.
  EXPECT_EQ(mouse_message(both, true, '1'), "");
  const TtyMouse move{TtyMouseKind::Move, 0, 0, 0, 0, 0};
  EXPECT_EQ(mouse_message(move, true, '1'), "");
  EXPECT_EQ(mouse_message(move, true, '2'), "-13#1#1\x1b");
  EXPECT_EQ(resize_message(false), "");
  EXPECT_EQ(resize_message(true), "-9\x1b");
}

}  // namespace
}  // namespace terminal::console
