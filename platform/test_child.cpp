// platform-test-child: a small program that the platform tests start in a
// separate process. Each command writes what it saw into a file, written
// whole (temporary name, then renamed) so that a test polling for the file
// never reads half of it.
//   args OUT [ARG...]       argv[0] and the ARGs, one a line
//   cwd OUT                 the working directory
//   state OUT               blocked signals, SIGINT disposition, stdin, extra descriptors
//   exit CODE               exits with CODE
//   sleep MS                sleeps, then exits 0
//   stubborn OUT            ignores SIGTERM, writes OUT, sleeps until killed
//   hold NAME OUT GO        takes the mutex NAME, writes the result to OUT, holds it
//                           until the file GO exists ("-": forever), releases
//   try NAME MS OUT         waits MS ms for the mutex NAME, writes the result
//   probe NAME OUT          writes "exists=E held=H" without opening the mutex
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/named_mutex.h"

namespace {

void WriteWhole(const std::string& path, const std::string& text) {
  const std::string temp = path + ".part";
  std::ofstream(temp, std::ios::binary) << text;
  std::rename(temp.c_str(), path.c_str());
}

const char* ResultWord(platform::MutexWait r) {
  switch (r) {
    case platform::MutexWait::Obtained: return "obtained";
    case platform::MutexWait::Abandoned: return "abandoned";
    case platform::MutexWait::Timeout: return "timeout";
    case platform::MutexWait::Failed: return "failed";
  }
  return "?";
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string State() {
  sigset_t blocked;
  sigprocmask(SIG_BLOCK, nullptr, &blocked);
  int count = 0;
  for (int s = 1; s < NSIG; ++s) count += sigismember(&blocked, s) == 1;
  struct sigaction sa {};
  sigaction(SIGINT, nullptr, &sa);
  char in[PATH_MAX] = "";
  ssize_t n = readlink("/proc/self/fd/0", in, sizeof in - 1);
  if (n > 0) in[n] = 0;
  std::string fds;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(d)) {
      int fd = std::atoi(e->d_name);
      if (e->d_name[0] != '.' && fd > 2 && fd != dirfd(d)) fds += std::to_string(fd) + ",";
    }
    closedir(d);
  }
  return "blocked=" + std::to_string(count) +
         " sigint=" + (sa.sa_handler == SIG_DFL ? "default" : "changed") + " stdin=" + in +
         " fds=" + fds;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "args" && argc >= 3) {
    std::string text = std::string(argv[0]) + "\n";
    for (int i = 3; i < argc; ++i) text += std::string(argv[i]) + "\n";
    WriteWhole(argv[2], text);
    return 0;
  }
  if (cmd == "cwd" && argc == 3) {
    char buf[PATH_MAX];
    WriteWhole(argv[2], getcwd(buf, sizeof buf) ? buf : "?");
    return 0;
  }
  if (cmd == "state" && argc == 3) {
    WriteWhole(argv[2], State());
    return 0;
  }
  if (cmd == "exit" && argc == 3) return std::atoi(argv[2]);
  if (cmd == "sleep" && argc == 3) {
    SleepMs(std::atoi(argv[2]));
    return 0;
  }
  if (cmd == "stubborn" && argc == 3) {
    signal(SIGTERM, SIG_IGN);
    WriteWhole(argv[2], "ready");
    for (;;) pause();
  }
  if (cmd == "hold" && argc == 5) {
    platform::NamedMutex m(argv[2]);
    WriteWhole(argv[3], ResultWord(m.Wait(platform::NamedMutex::kInfinite)));
    const std::string go = argv[4];
    while (go == "-" || !Exists(go)) SleepMs(5);
    m.Release();
    return 0;
  }
  if (cmd == "try" && argc == 5) {
    platform::NamedMutex m(argv[2]);
    WriteWhole(argv[4], ResultWord(m.Wait(std::atoi(argv[3]))));
    return 0;
  }
  if (cmd == "probe" && argc == 4) {
    WriteWhole(argv[3], "exists=" + std::to_string(platform::NamedMutex::Exists(argv[2])) +
                            " held=" + std::to_string(platform::NamedMutex::IsHeld(argv[2])));
    return 0;
  }
  std::fprintf(stderr, "platform-test-child: unknown command\n");
  return 2;
}
