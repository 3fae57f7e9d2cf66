/*
 * Starts an Xvfb that picks its own display number and reports it through a pipe, which the
 * constructor reads before it returns. The window helpers run xdotool in a shell and hand back its
 * output. They use the caller's DISPLAY, which the constructor does not set.
 */
#include "tests/xvfb/xvfb_server.h"

#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace tests {

XvfbServer::XvfbServer(const std::string& screen) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  // While the parent held this write end, the read below would never see end of file if Xvfb died
  // silently.
  close(fds[1]);
  // Xvfb writes the display number and a newline once it accepts clients.
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  // No digits means the pipe closed early, as when execlp fails. The child is reaped here because
  // a throwing constructor runs no destructor.
  if (number.empty()) {
    waitpid(pid_, nullptr, 0);
    throw std::runtime_error("Xvfb did not start");
  }
  display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

std::string XdoTool(const std::string& args) {
  std::string out;
  if (FILE* p = popen(("xdotool " + args + " 2>/dev/null").c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

// Blocks until a match appears or 30 s pass, then returns the first id: "12\n34\n" gives "12", no
// match gives "".
std::string WaitForWindow(const std::string& title) {
  std::string ids;
  if (FILE* p = popen(
          ("timeout 30 xdotool search --sync --onlyvisible --name '^" + title + "$' 2>/dev/null")
              .c_str(),
          "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) ids += buf;
    pclose(p);
  }
  return ids.substr(0, ids.find('\n'));
}

bool WindowShown(const std::string& title) {
  return !XdoTool("search --onlyvisible --name '^" + title + "$'").empty();
}

}  // namespace tests
