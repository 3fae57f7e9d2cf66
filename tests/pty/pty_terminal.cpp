/*
 * Runs a program on a pseudo-terminal and feeds what it writes to a libvterm screen that tests can
 * inspect. Bytes flow from ReadOnce into the raw output_ log and then into libvterm, which calls
 * back with property changes and with replies that Send returns to the program. Reading happens
 * only inside PumpUntil and its caller WaitExit, so the screen, cursor and title stand still
 * between those calls. exit_status_ stays negative until the child has been reaped.
 */
#include "tests/pty/pty_terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace tests {
namespace {

using Clock = std::chrono::steady_clock;

// The keyboard protocol query and its reply, whose 0 says that no enhancement flags are on.
constexpr char kKeyboardQuery[] = "\x1b[?u";
constexpr char kKeyboardAnswer[] = "\x1b[?0u";

// Gives 0 to 15 for the basic palette, -1 for a default colour and -2 for anything else, such as
// index 200 or an RGB value. Defaults are tested first because they also carry an indexed or RGB
// value.
int PaletteIndex(const VTermColor& c) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx < 16 ? c.indexed.idx : -2;
  return -2;
}

// Encodes one code point: U+0416 takes the second branch and gives D0 (C0 | 10) and 96 (80 | 16),
// in hex.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | c >> 6);
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | c >> 12);
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | c >> 18);
    out += char(0x80 | (c >> 12 & 0x3F));
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace

PtyTerminal::PtyTerminal(const std::vector<std::string>& argv, int cols, int rows) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The size goes in with the fork, so the program sees it from its first query. execv does not
  // search PATH, so argv[0] must be a path; a failed start shows as exit code 127.
  pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    ::setenv("TERM", "xterm-256color", 1);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);

  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &PtyTerminal::OnOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  // Static because libvterm keeps the pointer; all terminals can share the table, as each passes
  // itself as the user pointer.
  static VTermScreenCallbacks callbacks{};
  callbacks.settermprop = &PtyTerminal::OnSetTermProp;
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  // The reset reports the initial cursor properties through OnSetTermProp, so the callbacks must
  // already be set.
  vterm_screen_reset(screen_, 1);
}

PtyTerminal::~PtyTerminal() {
  // Once the child is reaped its pid may belong to another process, so it is signalled only while
  // no status is recorded.
  if (pid_ > 0 && exit_status_ < 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (vt_) vterm_free(vt_);
}

// The master does not block, so a write may be partial or refused with EAGAIN; the loop retries
// until all bytes are taken.
void PtyTerminal::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(std::size_t(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else {
      return;  // the program is gone
    }
  }
}

int PtyTerminal::OnSetTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<PtyTerminal*>(user);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: self->cursor_visible_ = value->boolean; break;
    case VTERM_PROP_CURSORBLINK: self->cursor_blink_ = value->boolean; break;
    case VTERM_PROP_CURSORSHAPE: self->cursor_shape_ = value->number; break;
    case VTERM_PROP_ALTSCREEN: self->alt_screen_ = value->boolean; break;
    case VTERM_PROP_TITLE: self->title_ = value->string ? value->string : ""; break;
    case VTERM_PROP_ICONNAME: self->icon_name_ = value->string ? value->string : ""; break;
    default: break;
  }
  return 1;
}

void PtyTerminal::OnOutput(const char* s, std::size_t len, void* user) {
  static_cast<PtyTerminal*>(user)->Send(std::string_view(s, len));
}

// False means no data in time, an error or the end of the terminal; PumpUntil asks waitpid to tell
// an exit apart.
bool PtyTerminal::ReadOnce(int timeout_ms) {
  pollfd p{master_, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return false;
  char buf[65536];
  const ssize_t n = ::read(master_, buf, sizeof buf);
  if (n <= 0) return false;  // EIO once the program and its terminal are gone
  output_.append(buf, std::size_t(n));
  if (answer_keyboard_query_) {
    scan_.append(buf, std::size_t(n));
    for (std::size_t at; (at = scan_.find(kKeyboardQuery)) != std::string::npos;) {
      Send(kKeyboardAnswer);
      // Drops everything through the query (4 bytes without the terminating zero), so it is
      // answered once.
      scan_.erase(0, at + sizeof kKeyboardQuery - 1);
    }
    // The kept tail lets a query split between two reads, such as ESC [ and then ?u, still be
    // found.
    if (scan_.size() > 8) scan_.erase(0, scan_.size() - 8);
  }
  vterm_input_write(vt_, buf, std::size_t(n));
  return true;
}

bool PtyTerminal::PumpUntil(const std::function<bool()>& done, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    // Waits at most 50 ms at a time, so an exit without further output is noticed well before the
    // deadline.
    if (!ReadOnce(int(std::min<long long>(left.count(), 50))) && exit_status_ < 0) {
      int status;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // Signals are reported the shell's way: SIGKILL (9) gives 137.
        exit_status_ = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
        // Output written just before the exit may still be buffered; it is drained before the
        // condition gets its last check.
        while (ReadOnce(0)) {
        }
        return done();
      }
    }
  }
  return true;
}

// Returns a negative value if the program is still running at the timeout.
int PtyTerminal::WaitExit(int timeout_ms) {
  PumpUntil([&] { return exit_status_ >= 0; }, timeout_ms);
  return exit_status_;
}

void PtyTerminal::Resize(int cols, int rows) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  // The emulator changes size before the program is told, so the redraw is parsed at the new
  // width.
  vterm_set_size(vt_, rows, cols);
  ::ioctl(master_, TIOCSWINSZ, &ws);
}

// A position off the screen gives a default VtCell, while a blank cell on it gives a space. One
// cell may hold a base character with combining marks.
VtCell PtyTerminal::Cell(int col, int row) const {
  VTermScreenCell c{};
  VtCell out;
  if (!vterm_screen_get_cell(screen_, VTermPos{row, col}, &c)) return out;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i) AppendUtf8(out.text, c.chars[i]);
  if (out.text.empty()) out.text = " ";
  out.fg = PaletteIndex(c.fg);
  out.bg = PaletteIndex(c.bg);
  return out;
}

// Trailing blanks are cut. The result is UTF-8, so a byte offset in it equals the column only
// after plain ASCII.
std::string PtyTerminal::RowText(int row) const {
  int rows, cols;
  vterm_get_size(vt_, &rows, &cols);
  std::string text;
  for (int col = 0; col < cols; ++col) text += Cell(col, row).text;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

int PtyTerminal::CursorCol() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col;
}

int PtyTerminal::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row;
}

// Asking the master side shows the modes the program has set on its own side, such as echo or raw
// input.
termios PtyTerminal::Settings() const {
  termios t{};
  ::tcgetattr(master_, &t);
  return t;
}

}  // namespace tests
