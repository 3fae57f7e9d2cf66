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
constexpr std::size_t kMaxLeave = 1024;
char g_leave[kMaxLeave];
std::size_t g_leave_len = 0;
int g_in_fd = -1, g_out_fd = -1;
termios g_saved;
std::atomic<bool> g_raw{false};     // raw mode is on and not yet put back
std::atomic<bool> g_exists{false};  // a TtyMode exists
std::atomic<int> g_terminations{0};
std::atomic<int> g_terminate_signal{0};
int g_pipe[2] = {-1, -1};

constexpr int kTerminating[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
constexpr int kHandled[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH,
                            SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
struct sigaction g_previous[NSIG];

// Async-signal-safe: write(2) and tcsetattr(3) only.
void restore_now() {
  if (!g_raw.exchange(false)) return;
  const int saved_errno = errno;
  std::size_t done = 0;
  while (done < g_leave_len) {
    const ssize_t n = ::write(g_out_fd, g_leave + done, g_leave_len - done);
    if (n > 0) done += std::size_t(n);
    else if (n < 0 && errno == EINTR) continue;
    else break;  // the terminal is gone or blocks: the settings still go back
  }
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
  g_terminate_signal.store(sig);
  note(sig);
}

void on_resize(int sig) { note(sig); }

void on_crash(int sig, siginfo_t* info, void*) {
  restore_now();
  // The previous action (the default, or a sanitizer's report) takes over:
  // a fault happens again when the handler returns, and abort() raises
  // again by itself; a signal that was sent is sent again.
  ::sigaction(sig, &g_previous[sig], nullptr);
  if (info->si_code <= 0 && sig != SIGABRT) ::raise(sig);
}

void restore_at_exit() { restore_now(); }

void install(int sig, void (*handler)(int)) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(sig, &sa, &g_previous[sig]);
}

void install_crash(int sig) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = on_crash;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO;
  ::sigaction(sig, &sa, &g_previous[sig]);
}

void uninstall_and_close() {
  for (int sig : kHandled) ::sigaction(sig, &g_previous[sig], nullptr);
  ::close(g_pipe[0]);
  ::close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
  g_exists = false;
}

void throw_errno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

TtyMode::TtyMode(int in_fd, int out_fd, std::string_view enter, std::string_view leave) {
  if (leave.size() > kMaxLeave) throw std::length_error("terminal leave sequence too long");
  if (g_exists.exchange(true)) throw std::system_error(EBUSY, std::generic_category(), "TtyMode");
  termios raw;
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
  std::memcpy(g_leave, leave.data(), leave.size());
  g_leave_len = leave.size();
  g_terminations = 0;
  g_terminate_signal = 0;

  raw = g_saved;
  ::cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(in_fd, TCSANOW, &raw) != 0) {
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
  for (int sig : kCrashes) install_crash(sig);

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
  while (::read(g_pipe[0], &byte, 1) == 1) {
    if (byte == SIGWINCH) return TtySignal::Resize;
    return TtySignal::Terminate;
  }
  return TtySignal::None;
}

int TtyMode::terminate_signal() const { return g_terminate_signal.load(); }

bool TtyMode::window_size(int fd, int& cols, int& rows) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  cols = ws.ws_col;
  rows = ws.ws_row;
  return true;
}

}  // namespace terminal::console
