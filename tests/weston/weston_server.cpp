/*
 * Forks a headless weston into a fresh runtime folder and polls for its socket, so the constructor
 * returns only once that socket exists. The child's output goes to weston.log in the same folder.
 * The destructor ends and reaps the child before it deletes the folder.
 */
#include "tests/weston/weston_server.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace tests {

WestonServer::WestonServer() {
  std::string pattern = (std::filesystem::temp_directory_path() / "halden-weston.XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern then holds the real folder name.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  runtime_dir_ = pattern;
  socket_ = "halden-wayland-" + std::to_string(getpid());
  const std::string log = runtime_dir_ + "/weston.log";
  pid_ = fork();
  if (pid_ == 0) {
    setenv("XDG_RUNTIME_DIR", runtime_dir_.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("DISPLAY");
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    const std::string socket = "--socket=" + socket_;
    execlp("weston", "weston", "--backend=headless-backend.so", socket.c_str(), "--width=1280",
           "--height=800", "--idle-time=0", "--no-config", static_cast<char*>(nullptr));
    // Reached only when execlp fails; _exit skips the exit handlers copied from the test process.
    _exit(127);
  }
  // The compositor takes clients once its socket exists; a loaded machine
  // may take a while to get there.
  const std::string path = runtime_dir_ + "/" + socket_;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  struct stat st {};
  while (stat(path.c_str(), &st) != 0) {
    // With WNOHANG, waitpid gives 0 while weston runs; its pid means it ended early, which spares
    // the full 60 s wait.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_ || std::chrono::steady_clock::now() > end) {
      pid_ = -1;
      std::filesystem::remove_all(runtime_dir_);
      throw std::runtime_error("weston did not start (is the package weston installed?)");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

WestonServer::~WestonServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  // The error_code overload reports a failed removal without throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(runtime_dir_, ignored);
}

}  // namespace tests
