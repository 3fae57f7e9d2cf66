// A private Wayland compositor for tests of real windows under Wayland:
// weston with its headless back end, in a runtime folder of its own (mode
// 0700, removed at the end) with a socket name of its own, so that several
// test runs on one machine never meet.
//
//   tests::WestonServer weston;
//   setenv("XDG_RUNTIME_DIR", weston.runtime_dir().c_str(), 1);
//   setenv("WAYLAND_DISPLAY", weston.socket().c_str(), 1);
//   setenv("QT_QPA_PLATFORM", "wayland", 1);
//
// Needs the Debian packages weston and qtwayland5. Throws
// std::runtime_error when the compositor does not start.
#pragma once

#include <sys/types.h>

#include <string>

namespace tests {

class WestonServer {
 public:
  WestonServer();
  ~WestonServer();
  WestonServer(const WestonServer&) = delete;
  WestonServer& operator=(const WestonServer&) = delete;

  const std::string& runtime_dir() const { return runtime_dir_; }
  const std::string& socket() const { return socket_; }

 private:
  pid_t pid_ = -1;
  std::string runtime_dir_;
  std::string socket_;
};

}  // namespace tests
