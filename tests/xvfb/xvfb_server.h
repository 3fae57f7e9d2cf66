// A private X server for tests that must see real windows and send real
// keys: Xvfb on a display number it picks itself (-displayfd), with xdotool
// to find windows and type into them.
//
//   tests::XvfbServer x;                 // before any X client starts
//   setenv("DISPLAY", x.display().c_str(), 1);
//   std::string id = tests::WaitForWindow("Выбор принтера");
//   tests::XdoTool("windowfocus --sync " + id + " key Return");
//
// Needs the Debian packages xvfb and xdotool. Throws std::runtime_error when
// the server does not start.
#pragma once

#include <sys/types.h>

#include <string>

namespace tests {

class XvfbServer {
 public:
  explicit XvfbServer(const std::string& screen = "1024x768x24");
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  const std::string& display() const { return display_; }  // ":N"

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Runs an xdotool command line on $DISPLAY; its standard output.
std::string XdoTool(const std::string& args);

// The first visible window with exactly this title, waiting up to 30 s;
// empty when none came.
std::string WaitForWindow(const std::string& title);

// Whether a visible window with exactly this title exists now.
bool WindowShown(const std::string& title);

}  // namespace tests
