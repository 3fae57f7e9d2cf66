#include "terminal/console/tty_mode.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "terminal/console/tty_write.h"

namespace terminal::console {
namespace {

// Process-wide state that the signal handlers read: written before the
// handlers are installed, so they see it whole.
constexpr std::size_t kMaxSequence = 1024;
char g_enter[kMaxSequence], g_leave[kMaxSequence];
std::size_t g_enter_len = 0, g_leave_len = 0;
int g_in_fd = -1, g_out_fd = -1;
termios g_saved, g_raw_settings;
std::atomic<bool> g_stopped{false};  // put back for a stop, to be taken over on SIGCONT
std::atomic<bool> g_raw{false};      // raw mode is on and not yet put back
std::atomic<bool> g_exists{false};   // a TtyMode exists
std::atomic<int> g_terminations{0};
int g_pipe[2] = {-1, -1};

constexpr int kTerminating[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
constexpr int kHandled[] = {SIGINT,  SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT,
                            SIGSEGV, SIGBUS,  SIGFPE, SIGILL,   SIGABRT, SIGQUIT};
struct sigaction g_previous[NSIG];

// Async-signal-safe from here on: write(2), tcsetattr(3), sigaction(2),
// raise(3) only.
void write_raw(const char* bytes, std::size_t len) {
  std::size_t done = 0;
  while (done < len) {
    const ssize_t n = ::write(g_out_fd, bytes + done, len - done);
    if (n > 0)
      done += std::size_t(n);
    else if (n < 0 && errno == EINTR)
      continue;
    else
      break;  // the terminal is gone or blocks: the settings still go back
  }
}

void restore_now() {
  if (!g_raw.exchange(false)) return;
  const int saved_errno = errno;
  write_raw(g_leave, g_leave_len);
  ::tcsetattr(g_in_fd, TCSANOW, &g_saved);
  errno = saved_errno;
}

void note(int sig) {
  const int saved_errno = errno;
  const unsigned char byte = static_cast<unsigned char>(sig);
  [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
  errno = saved_errno;
}

void on_terminate(int sig) {
  if (g_terminations.fetch_add(1) > 0) {
    // The program did not end after the first request: end it now.
    restore_now();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    return;
  }
  note(sig);
}

void on_resize(int sig) { note(sig); }

void on_stop(int) {
  if (g_raw.load()) {
    g_stopped = true;
    restore_now();
  }
  // SIGSTOP, since a stop signal's default action is dropped for a process
  // group without a parent in the session.
  ::raise(SIGSTOP);
}

void on_continue(int sig) {
  if (!g_stopped.exchange(false)) return;
  const int saved_errno = errno;
  ::tcsetattr(g_in_fd, TCSANOW, &g_raw_settings);
  write_raw(g_enter, g_enter_len);
  g_raw = true;
  errno = saved_errno;
  note(sig);
}

void on_crash(int sig, siginfo_t* info, void*) {
  restore_now();
  // The previous action (the default, or a sanitizer's report) takes over:
  // a fault happens again when the handler returns, and abort() raises
  // again by itself; a signal that was sent is sent again.
  ::sigaction(sig, &g_previous[sig], nullptr);
  if (info->si_code <= 0 && sig != SIGABRT) ::raise(sig);
}

void restore_at_exit() { restore_now(); }

// Installs `handler`, or for a crash signal on_crash, keeping the previous
// action for the way back.
void install(int sig, void (*handler)(int)) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  if (handler) {
    sa.sa_handler = handler;
    sa.sa_flags = SA_RESTART;
  } else {
    sa.sa_sigaction = on_crash;
    sa.sa_flags = SA_SIGINFO;
  }
  ::sigaction(sig, &sa, &g_previous[sig]);
}

void uninstall_and_close() {
  for (int sig : kHandled) ::sigaction(sig, &g_previous[sig], nullptr);
  ::close(g_pipe[0]);
  ::close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
  g_exists = false;
}

void throw_errno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

TtyMode::TtyMode(int in_fd, int out_fd, std::string_view enter, std::string_view leave) {
  if (enter.size() > kMaxSequence || leave.size() > kMaxSequence)
    throw std::length_error("terminal enter or leave sequence too long");
  if (g_exists.exchange(true)) throw std::system_error(EBUSY, std::generic_category(), "TtyMode");
  if (::tcgetattr(in_fd, &g_saved) != 0) {
    g_exists = false;
    throw_errno("tcgetattr");
  }
  if (::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    g_exists = false;
    throw_errno("pipe2");
  }
  g_in_fd = in_fd;
  g_out_fd = out_fd;
  std::memcpy(g_enter, enter.data(), enter.size());
  g_enter_len = enter.size();
  std::memcpy(g_leave, leave.data(), leave.size());
  g_leave_len = leave.size();
  g_stopped = false;
  g_terminations = 0;

  g_raw_settings = g_saved;
  ::cfmakeraw(&g_raw_settings);
  g_raw_settings.c_cc[VMIN] = 1;
  g_raw_settings.c_cc[VTIME] = 0;
  if (::tcsetattr(in_fd, TCSANOW, &g_raw_settings) != 0) {
    const int e = errno;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_exists = false;
    throw std::system_error(e, std::generic_category(), "tcsetattr");
  }
  g_raw = true;

  static bool at_exit_registered = false;
  if (!at_exit_registered) at_exit_registered = std::atexit(restore_at_exit) == 0;
  for (int sig : kTerminating) install(sig, on_terminate);
  install(SIGWINCH, on_resize);
  install(SIGTSTP, on_stop);
  install(SIGCONT, on_continue);
  for (int sig : kCrashes) install(sig, nullptr);

  try {
    write_all(out_fd, enter);
  } catch (...) {
    restore_now();
    uninstall_and_close();
    throw;
  }
}

TtyMode::~TtyMode() {
  restore();
  uninstall_and_close();
}

void TtyMode::restore() { restore_now(); }

int TtyMode::signal_fd() const { return g_pipe[0]; }

TtySignal TtyMode::take_signal() {
  unsigned char byte;
  if (::read(g_pipe[0], &byte, 1) != 1) return TtySignal::None;
  if (byte == SIGWINCH) return TtySignal::Resize;
  if (byte == SIGCONT) return TtySignal::Continue;
  return TtySignal::Terminate;
}

bool TtyMode::window_size(int fd, int& cols, int& rows) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  cols = ws.ws_col;
  rows = ws.ws_row;
  return true;
}

}  // namespace terminal::console
