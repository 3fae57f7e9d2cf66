/*
 * Drives TerminalInput with a fake session, a fake window and a ScreenModel of 80 by 25 cells.
 * Tests choose the mode by writing the fake session's fields, feed key, mouse or paste calls, then
 * compare the collected bytes and recorded window actions. Marking, the wheel toggle and the last
 * reported cell live on in the input object between steps, so the order of calls within a test
 * matters.
 */
#include "terminal/screen/input/terminal_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace terminal::screen {
namespace {

// Starts in extended mode with mouse reporting off. TerminalInput asks for these values on each
// event, so a field changed in the middle of a test applies from the next call.
class FakeSession : public InputSession {
 public:
  bool extended = true;
  bool utf8 = false;
  int report_mode = 0;
  int default_shape = 0;
  bool started = true;
  std::string sent;

  bool extended_mode() const override { return extended; }
  void set_extended_mode(bool on) override { extended = on; }
  bool utf8_mode() const override { return utf8; }
  int mouse_report_mode() const override { return report_mode; }
  int default_pointer_shape() const override { return default_shape; }
  bool session_started() const override { return started; }
  // Messages are appended, so an expected string shows their number and order as well as their
  // text.
  void send_event(const std::string& bytes) override { sent += bytes; }
  // Returns the bytes and empties the buffer; otherwise the next comparison would also see the
  // earlier messages.
  std::string take() { return std::exchange(sent, {}); }
};

// Records requests and does nothing else: paste_from notes the source but does not call paste_buf,
// so paste requests and pasting itself are tested apart.
class FakeWindow : public InputWindow {
 public:
  int full_screen_toggles = 0, printer_selections = 0, mark_repaints = 0;
  int hint_restarts = 0, hint_stops = 0;
  int pointer = 0;
  bool paste_enabled = true;
  // A list rather than one string, so that no copy can be told from a copy of empty text.
  std::vector<std::u32string> clipboard;
  std::vector<PasteSource> pastes;

  void toggle_full_screen() override { ++full_screen_toggles; }
  void run_printer_selection() override { ++printer_selections; }
  void set_pointer_shape(int shape) override { pointer = shape; }
  void repaint_mark() override { ++mark_repaints; }
  void set_paste_enabled(bool enabled) override { paste_enabled = enabled; }
  void restart_hint_timer() override { ++hint_restarts; }
  void stop_hint_timer() override { ++hint_stops; }
  void set_clipboard_text(const std::u32string& text) override { clipboard.push_back(text); }
  void paste_from(PasteSource source) override { pastes.push_back(source); }
};

class TerminalInputTest : public ::testing::Test {
 protected:
  TerminalInputTest() : screen(80, 25), input(screen, session, window) {
    input.set_cell_size(10, 20);
  }
  // A key as the window delivers it: key-down, then its character unless
  // the key-down took it.
  void Key(int key, unsigned flags, char32_t ch, unsigned char press) {
    // A press of 0 means the key has no character event. In extended mode key_down takes Tab and
    // returns true, so its character is dropped and "9" goes out once, not twice.
    if (!input.key_down(key, flags, ch) && press) input.key_press(press);
  }
  // Text beyond ASCII is given as code page 866 bytes, which is how copying reads cells that are
  // not marked IsUnicode.
  void Put(int x, int y, const std::string& text) {
    screen.put_string(x, y, reinterpret_cast<const std::uint8_t*>(text.data()),
                      static_cast<int>(text.size()), 7);
  }

  ScreenModel screen;
  FakeSession session;
  FakeWindow window;
  // Declared last because it keeps references to the three members above: it is built after them
  // and destroyed before them.
  TerminalInput input;
};

TEST_F(TerminalInputTest, KeysInExtendedMode) {
  // Both calls behind a key may send, and the rows prove that just one does. Enter sends 13 from
  // key_down, and its character 13 is below 32, so key_press drops it; a plain 'a' sends nothing
  // from key_down and goes out from key_press. In utf8_mode the roles swap: key_down sends я and
  // key_press stays silent.
  struct Case {
    int key;
    unsigned flags;
    char32_t ch;
    unsigned char press;
    bool utf8;
    std::string sent;
  } cases[] = {
      {vk::kReturn, 0, '\r', 13, false, "13\x1b"},
      {vk::kEscape, 0, 27, 27, false, "-1\x1b"},
      {vk::kBack, 0, 8, 8, false, "8\x1b"},
      {'A', kKeyCtrl, 1, 1, false, "1\x1b"},
      {'A', 0, 'a', 'a', false, "+a\x1b"},
      {'Z', 0, U'я', 255, false, "+\xEF\x1b"},  // я: 1251 255 -> 866 239
      {'Z', 0, U'я', 255, true, "+\xD1\x8F\x1b"},
      {'W', kKeyAlt, 'w', 0, false, ""},
      {vk::kF1 + 4, kKeyCtrl | kKeyShift, 0, 0, false, "108\x1b"},
      {vk::kLeft, kKeyCtrl | kKeyAlt, 0, 0, false, "78\x1b"},
      {vk::kTab, 0, '\t', 9, false, "9\x1b"},
      {vk::kTab, kKeyShift, 0, 9, false, "142\x1b"},
      {vk::kTab, kKeyCtrl, 0, 0, false, "141\x1b"},
      {vk::kDelete, 0, '.', 0, true, "+.\x1b"},
      {vk::kDelete, 0, 0, 0, false, "76\x1b"},
      {'1', 0, '1', '1', false, "+1\x1b"},
      {'1', 0, '1', '1', true, "+1\x1b"},
  };
  for (const Case& c : cases) {
    session.utf8 = c.utf8;
    Key(c.key, c.flags, c.ch, c.press);
    EXPECT_EQ(session.take(), c.sent) << "key " << c.key << " flags " << c.flags;
  }
}

TEST_F(TerminalInputTest, KeysInPlainMode) {
  session.extended = false;
  struct Case {
    int key;
    unsigned flags;
    unsigned char press;
    std::string sent;
  } cases[] = {
      {vk::kUp, 0, 0, "\x1b[A"},
      {vk::kDown, 0, 0, "\x1b[B"},
      {vk::kRight, 0, 0, "\x1b[C"},
      {vk::kLeft, 0, 0, "\x1b[D"},
      {vk::kDelete, 0, 0, "\x7f"},
      {0, 0, 168, "\xF0"},  // Ё
      {'A', 0, 'a', "a"},
      {vk::kReturn, 0, 13, "\r"},
      {vk::kBack, 0, 8, "\b"},
      {vk::kEscape, 0, 27, "\x1b"},
      {'C', kKeyCtrl, 3, "\x03"},
      {'I', kKeyCtrl, 9, "\t"},
      // Tab and Shift+Tab move the focus among the window's hidden edits and
      // reach the host only in extended mode.
      {vk::kTab, 0, 9, ""},
      {vk::kTab, kKeyShift, 9, ""},
      {vk::kF1, 0, 0, ""},
  };
  for (const Case& c : cases) {
    // ch is 0 because key_down does not read it in plain mode.
    Key(c.key, c.flags, 0, c.press);
    EXPECT_EQ(session.take(), c.sent) << "key " << c.key;
  }
}

TEST_F(TerminalInputTest, CtrlAltShiftSwitchesTheModeAndSendsNothing) {
  // The flags alone trigger the switch, whatever the key: Shift turns extended mode off here and
  // 'A' turns it on again.
  Key(vk::kShift, kKeyCtrl | kKeyAlt | kKeyShift, 0, 0);
  EXPECT_FALSE(session.extended);
  Key('A', kKeyCtrl | kKeyAlt | kKeyShift, 0, 0);
  EXPECT_TRUE(session.extended);
  EXPECT_EQ(session.take(), "");
}

TEST_F(TerminalInputTest, WindowKeys) {
  // These keys are handled before the mode is looked at, so each count ends at 2, one per mode.
  // Enter's character 13 must be dropped as well, or plain mode would send a CR.
  for (bool extended : {true, false}) {
    session.extended = extended;
    Key(vk::kReturn, kKeyCtrl | kKeyAlt, '\r', 13);
    Key('P', kKeyCtrl | kKeyAlt, 0, 0);
  }
  EXPECT_EQ(window.full_screen_toggles, 2);
  EXPECT_EQ(window.printer_selections, 2);
  EXPECT_EQ(session.take(), "");
}

TEST_F(TerminalInputTest, MarkAndCopyABlock) {
  Put(0, 1, "..xxx...");
  Put(0, 2, "..yyy...");
  input.copy_buf();
  EXPECT_EQ(window.pointer, kPointerCross);
  EXPECT_FALSE(window.paste_enabled);
  // The release cell is not part of the copy: from (2, 1) to (5, 3) marks columns 2..4 and rows
  // 1..2, which is "xxx" and "yyy".
  input.mouse_down(2 * 10 + 3, 1 * 20 + 5, MouseButton::Left);  // cell (2, 1)
  input.mouse_move(5 * 10 + 1, 3 * 20 + 1);                     // to cell (5, 3)
  input.mouse_up(5 * 10 + 1, 3 * 20 + 1);
  Key('Q', 0, 'q', 'q');  // ignored while marking
  EXPECT_EQ(session.take(), "");
  // While marking, key_down returns false, so it is the character 13 in key_press that ends the
  // mode and copies.
  Key(vk::kReturn, 0, '\r', 13);
  ASSERT_EQ(window.clipboard.size(), 1u);
  EXPECT_EQ(window.clipboard[0], U"xxx\nyyy");
  EXPECT_FALSE(input.mark_mode());
  EXPECT_TRUE(window.paste_enabled);
  EXPECT_EQ(session.take(), "");
}

TEST_F(TerminalInputTest, CopiedTextFollowsTheCodePages) {
  Put(0, 0, "\x8F\xE0\xA8\xA2\xA5\xE2\xC4");  // Привет and a box line
  // Columns 0..6 hold the seven bytes above; this Unicode cell in column 7 is copied unchanged in
  // both modes.
  screen.set_cell(7, 0, [] {
    FCHAR_INFO c;
    c.IsUnicode = 1;
    c.Char = 0x20AC;
    return c;
  }());
  // The byte C4 shows the difference: outside utf8_mode DosToWin turns the box line into '-', in
  // utf8_mode it stays ─. The mark covers columns 0..9 of row 0, and the blanks after the euro
  // sign are trimmed.
  for (bool utf8 : {false, true}) {
    session.utf8 = utf8;
    input.copy_buf();
    input.mouse_down(0, 0, MouseButton::Left);
    input.mouse_move(10 * 10, 20);
    Key(vk::kReturn, 0, '\r', 13);
  }
  ASSERT_EQ(window.clipboard.size(), 2u);
  EXPECT_EQ(window.clipboard[0], U"Привет-€");
  EXPECT_EQ(window.clipboard[1], U"Привет─€");
}

// Copied text as Linux programs keep it: LF between the rows, no blanks at
// the end of a row; blanks inside a row and empty rows stay.
TEST_F(TerminalInputTest, CopiedRowsEndInLfWithoutTrailingBlanks) {
  Put(0, 0, "a b   ");
  Put(0, 2, "  c");
  input.copy_buf();
  input.mouse_down(0, 0, MouseButton::Left);
  // Marks eight columns of rows 0..2. Trimming stops at a line feed, so the untouched row 1
  // shrinks to an empty line instead of vanishing, and the leading blanks of row 2 stay.
  input.mouse_move(8 * 10, 3 * 20);
  Key(vk::kReturn, 0, '\r', 13);
  ASSERT_EQ(window.clipboard.size(), 1u);
  EXPECT_EQ(window.clipboard[0], U"a b\n\n  c");
}

// Shift+Insert and Ctrl+Shift+V paste the clipboard and the middle button
// the marked text (the primary selection) only where the host gets nothing
// for them: in plain mode. In extended mode they are the host's keys and
// button.
TEST_F(TerminalInputTest, PasteKeysAndTheMiddleButtonWhereTheHostHasNoUseForThem) {
  struct Case {
    bool extended;
    int key;  // 0: the middle button
    unsigned flags;
    unsigned char press;
    std::vector<PasteSource> pastes;
    std::string sent;
  } cases[] = {
      {false, vk::kInsert, kKeyShift, 0, {PasteSource::Clipboard}, ""},
      {false, 'V', kKeyCtrl | kKeyShift, 22, {PasteSource::Clipboard}, ""},
      {false, 'V', kKeyCtrl, 22, {}, "\x16"},
      {false, vk::kInsert, 0, 0, {}, ""},
      {false, 0, 0, 0, {PasteSource::Selection}, ""},
      {true, vk::kInsert, kKeyShift, 0, {}, "81\x1b"},
      {true, 'V', kKeyCtrl | kKeyShift, 22, {}, "22\x1b"},
      {true, 0, 0, 0, {}, "-11#2#1#1\x1b"},
  };
  for (const Case& c : cases) {
    session.extended = c.extended;
    // The fake keeps adding to this list, so it is emptied for each row.
    window.pastes.clear();
    if (c.key == 0) {
      input.mouse_down(0, 0, MouseButton::Middle);
      // The release sends nothing because report_mode is 0, so the extended row expects the press
      // message alone.
      input.mouse_up(0, 0);
    } else {
      // With Ctrl+Shift+V in plain mode, key_down returns true and the character 22 is dropped;
      // with Ctrl+V it goes to the host as \x16.
      Key(c.key, c.flags, 0, c.press);
    }
    EXPECT_EQ(window.pastes, c.pastes) << c.extended << " " << c.key << " " << c.flags;
    EXPECT_EQ(session.take(), c.sent) << c.extended << " " << c.key << " " << c.flags;
  }
  // While marking, keys and buttons mark.
  session.extended = false;
  window.pastes.clear();
  input.copy_buf();
  // The session is in plain mode, where this key and the middle button would otherwise paste, so
  // the empty list is due to marking.
  Key(vk::kInsert, kKeyShift, 0, 0);
  input.mouse_down(0, 0, MouseButton::Middle);
  EXPECT_TRUE(window.pastes.empty());
}

TEST_F(TerminalInputTest, EscLeavesMarkModeWithoutCopying) {
  input.copy_buf();
  input.mouse_down(0, 0, MouseButton::Left);
  // The mark holds three cells, columns 0..2 of row 0, so Enter would have copied something; it is
  // Esc that leaves the clipboard untouched.
  input.mouse_move(30, 20);
  Key(vk::kEscape, 0, 27, 27);
  EXPECT_FALSE(input.mark_mode());
  EXPECT_TRUE(window.clipboard.empty());
  EXPECT_EQ(session.take(), "");
}

TEST_F(TerminalInputTest, Paste) {
  // Here the CR itself is dropped by key_press and the line end goes out as the Enter code 13. In
  // utf8_mode below, the character rule lets CR through, so "+\r" comes before the 13.
  input.paste_buf(U"a\rb");
  EXPECT_EQ(session.take(),
            "+a\x1b"
            "13\x1b"
            "+b\x1b");
  session.utf8 = true;
  input.paste_buf(U"a\rb");
  EXPECT_EQ(session.take(),
            "+a\x1b"
            "+\r\x1b"
            "13\x1b"
            "+b\x1b");
  session.utf8 = false;
  // The tab becomes a space; the letters go from Unicode through code page 1251 to 866, so я is
  // 255 and then EF.
  input.paste_buf(U"я\tЁ");
  EXPECT_EQ(session.take(),
            "+\xEF\x1b"
            "+ \x1b"
            "+\xF0\x1b");
  input.paste_buf(U"x\ny");  // a Linux line end counts as CR LF
  EXPECT_EQ(session.take(),
            "+x\x1b"
            "13\x1b"
            "+y\x1b");
  session.extended = false;
  // In plain mode the lone LF goes out as CR and then LF, both from key_press; the Enter key-down
  // between them sends nothing.
  input.paste_buf(U"ls\n");
  EXPECT_EQ(session.take(), "ls\r\n");
}

TEST_F(TerminalInputTest, MouseButtonsAndWheel) {
  // Cells are reported from 1: 35 / 10 + 1 = 4 and 47 / 20 + 1 = 3. A press is sent even with
  // report_mode 0, a release is not.
  input.mouse_down(35, 47, MouseButton::Left);
  EXPECT_EQ(session.take(), "-11#1#4#3\x1b");
  input.mouse_up(35, 47);
  EXPECT_EQ(session.take(), "");  // mouse_report_mode 0
  session.report_mode = 1;
  input.mouse_down(35, 47, MouseButton::Right);
  input.mouse_up(35, 47);
  EXPECT_EQ(session.take(),
            "-11#R#4#3\x1b"
            "-11#0#4#3\x1b");
  input.mouse_down(0, 0, MouseButton::Middle);
  input.mouse_up(0, 0);
  EXPECT_EQ(session.take(),
            "-11#2#1#1\x1b"
            "-11#0#1#1\x1b");

  // A double click: press, release, double click (its press is ignored),
  // release (ignored too).
  input.mouse_down(15, 25, MouseButton::Left);
  input.mouse_up(15, 25);
  // Drops the messages of the first click, so the check below sees the double click alone.
  session.take();
  // Takes no position: the report uses the last press, (15, 25), which is cell 2#2.
  input.double_click();
  input.mouse_down(15, 25, MouseButton::Left);
  // This release also clears the double-click flag; without it, later presses would be ignored.
  input.mouse_up(15, 25);
  EXPECT_EQ(session.take(), "-12#2#2\x1b");

  // Every second notch is sent, beginning with the first, so four notches give two messages.
  for (int i = 0; i < 4; ++i) input.wheel(true);
  EXPECT_EQ(session.take(),
            "100\x1b"
            "100\x1b");
  // Both directions share one toggle: the down notch is sent and the up notch after it is skipped.
  input.wheel(false);
  input.wheel(true);
  EXPECT_EQ(session.take(), "101\x1b");
  session.report_mode = 0;
  input.wheel(true);
  EXPECT_EQ(session.take(), "");
  session.extended = false;
  // In plain mode only the middle button has an action, so the left one neither sends nor pastes.
  input.mouse_down(35, 47, MouseButton::Left);
  EXPECT_EQ(session.take(), "");
}

TEST_F(TerminalInputTest, HoverAndPointerShapes) {
  FCHAR_INFO hand;
  hand.Char = 'h';
  hand.PointerShape = -21;
  screen.set_cell(3, 2, hand);
  session.default_shape = -4;
  // The character '2', not the number 2: cell changes are sent as -13 for this value alone.
  session.report_mode = '2';

  input.mouse_move(35, 45);  // cell (3, 2)
  EXPECT_EQ(window.pointer, -21);
  EXPECT_EQ(window.hint_restarts, 1);
  EXPECT_EQ(session.take(), "-13#4#3\x1b");
  // The pixel differs but the cell does not, so mouse_move returns before the hint timer and the
  // report.
  input.mouse_move(36, 46);  // same cell: nothing new
  EXPECT_EQ(session.take(), "");
  // The hint reports the position stored by the first move, as the second stayed within the cell.
  input.hint_timer();
  EXPECT_EQ(session.take(), "-14#4#3\x1b");
  // Leaving the cell after a hint sends -15 first, then the new cell. Cell (0, 0) has no shape of
  // its own, so the pointer returns to the default.
  input.mouse_move(5, 5);
  EXPECT_EQ(window.pointer, -4);
  EXPECT_EQ(session.take(),
            "-15\x1b"
            "-13#1#1\x1b");
  // Column 80 is one past the last, 79, so the move ends before anything is stored or sent.
  input.mouse_move(80 * 10 + 5, 5);  // off the screen
  EXPECT_EQ(session.take(), "");

  session.report_mode = 1;
  // With report_mode 1 a new cell restarts the hint timer but sends no -13, and no -15 either,
  // since no hint is outstanding.
  input.mouse_move(100, 100);
  EXPECT_EQ(session.take(), "");
  session.started = false;
  const int restarts = window.hint_restarts;
  // Cell (20, 10) is on the screen and new, so the unchanged count can only come from the session
  // not being started.
  input.mouse_move(200, 200);
  EXPECT_EQ(window.hint_restarts, restarts);
}

TEST_F(TerminalInputTest, ProjectListSendsOnlyInExtendedMode) {
  // The menu command sends the same code as Ctrl+Tab, 141.
  input.pj_list();
  EXPECT_EQ(session.take(), "141\x1b");
  session.extended = false;
  input.pj_list();
  EXPECT_EQ(session.take(), "");
}

}  // namespace
}  // namespace terminal::screen
