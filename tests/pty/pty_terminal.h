// A program running in a pseudo-terminal, as a person's terminal window
// would run it: what the program writes goes into a terminal emulator
// (libvterm) whose cells, colours, cursor and title the test reads back,
// and the emulator's answers (device attributes) go back to the program.
//
//   tests::PtyTerminal t({path, "arg"}, 80, 25);
//   t.Send("\x1b[A");
//   ASSERT_TRUE(t.PumpUntil([&] { return t.RowText(0) == "Hello"; }));
//
// Needs the Debian package libvterm-dev. Throws std::runtime_error when the
// program cannot be started.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <vterm.h>

namespace tests {

struct VtCell {
  std::string text;  // UTF-8; " " for an empty cell
  int fg = -1;       // palette index 0..15; -1 the default colour; -2 another colour
  int bg = -1;
};

class PtyTerminal {
 public:
  PtyTerminal(const std::vector<std::string>& argv, int cols, int rows);
  ~PtyTerminal();  // kills the program when it still runs
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  pid_t pid() const { return pid_; }

  // Bytes typed into the program's terminal.
  void Send(std::string_view bytes);
  // Answer the kitty keyboard query (CSI ? u) as a terminal that speaks the
  // protocol does; off by default, as libvterm does not.
  void AnswerKeyboardQuery(bool on) { answer_keyboard_query_ = on; }

  // Reads the program's output into the emulator until `done` holds
  // (checked after every read and once at the start) or timeout_ms passes.
  bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 30000);
  // Everything the program has written so far.
  const std::string& Output() const { return output_; }

  // New terminal size: the pseudo-terminal's (the program gets SIGWINCH)
  // and the emulator's.
  void Resize(int cols, int rows);

  // The screen as the emulator shows it.
  VtCell Cell(int col, int row) const;
  std::string RowText(int row) const;  // trailing blanks removed
  int CursorCol() const;
  int CursorRow() const;
  bool CursorVisible() const { return cursor_visible_; }
  int CursorShape() const { return cursor_shape_; }  // 1 block, 2 underline, 3 bar
  bool CursorBlink() const { return cursor_blink_; }
  bool AltScreen() const { return alt_screen_; }
  const std::string& Title() const { return title_; }
  const std::string& IconName() const { return icon_name_; }

  // The terminal settings of the pseudo-terminal now.
  termios Settings() const;

  // Waits for the end of the program: its exit status, 128 + signal when a
  // signal ended it, -1 when it still runs after timeout_ms. Output written
  // before the end is read into the emulator.
  int WaitExit(int timeout_ms = 30000);

 private:
  static int OnSetTermProp(VTermProp prop, VTermValue* value, void* user);
  static void OnOutput(const char* s, std::size_t len, void* user);
  bool ReadOnce(int timeout_ms);

  pid_t pid_ = -1;
  int master_ = -1;
  int exit_status_ = -1;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string output_;
  std::string scan_;  // the end of the output, for a query split across reads
  bool answer_keyboard_query_ = false;
  bool cursor_visible_ = true;
  int cursor_shape_ = 1;
  bool cursor_blink_ = false;
  bool alt_screen_ = false;
  std::string title_, icon_name_;
};

}  // namespace tests
