// The terminal in raw mode for the length of the program, and put back on
// every way out: the object's end or restore(), exit() (atexit), the
// terminating signals SIGINT, SIGTERM and SIGHUP when the program does not
// end in time by itself (a second one), and a crash (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT, SIGQUIT), after which the signal's previous
// action runs.
//
// Signals reach the program's loop as bytes on a self-pipe: SIGWINCH as a
// resize, SIGINT, SIGTERM and SIGHUP as a request to end. SIGTSTP puts the
// terminal back before the program stops; on SIGCONT it is taken over again
// and the program is told to draw the whole screen anew. Only one TtyMode
// may exist at a time in a process.
#pragma once

#include <string_view>

namespace terminal::console {

enum class TtySignal {
  None,       // nothing pending
  Resize,     // SIGWINCH: ask window_size
  Terminate,  // SIGINT, SIGTERM or SIGHUP: end the program normally
  Continue,   // continued after a stop: the terminal shows nothing of the screen
};

class TtyMode {
 public:
  // Puts the terminal of in_fd into raw mode (no echo, no line editing, no
  // signals from keys, no output translation, 8-bit bytes), then writes
  // `enter` to out_fd; `leave` is written to out_fd before the settings are
  // put back. Throws std::system_error when in_fd is not a terminal or a
  // second TtyMode is made, std::length_error for an enter or leave text
  // over 1 KiB.
  TtyMode(int in_fd, int out_fd, std::string_view enter, std::string_view leave);
  ~TtyMode();
  TtyMode(const TtyMode&) = delete;
  TtyMode& operator=(const TtyMode&) = delete;

  // Writes the leave bytes and puts the saved settings back; once.
  void restore();

  // Readable while a signal is pending; for poll() beside the terminal.
  int signal_fd() const;
  // The next pending signal, without blocking.
  TtySignal take_signal();

  // The terminal's size in cells; false when fd is not a terminal or it
  // reports no size.
  static bool window_size(int fd, int& cols, int& rows);
};

}  // namespace terminal::console
