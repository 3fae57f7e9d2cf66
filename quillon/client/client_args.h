// The client's command line and version check.
//
//   #  server mode                 local mode
//   1  host of the server          print-data file
//   2  port of the server          template file
//   3  report name on the server   preview caption
//   4  "0": print, else preview    the same
//   5  time-out in seconds ("":600) -
//   6  version of the system       the same
//   7  anything but "1"            "1"
//   8  -                           description file to create
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillon {

// The client's version (8.0), also the content of the version file that the
// package installs (quillon/client/CMakeLists.txt).
constexpr char kClientVersion[] = QUILLON_CLIENT_VERSION;
constexpr char kClientVersionFile[] = "QuillonClient.inf";
constexpr int kDefaultServerTimeout = 600;

class ClientArgs {
 public:
  // Nothing when argument 1, 2, 3 or 6 is missing or empty.
  static std::optional<ClientArgs> Parse(const std::vector<std::string>& args);

  const std::string& Arg(std::size_t n) const;  // 1-based; "" when absent
  bool localMode() const { return Arg(7) == "1"; }
  bool print() const { return Arg(4) == "0"; }
  // Argument 5 as a number of seconds; 600 when empty, nothing when it is
  // not a positive number.
  std::optional<int> timeoutSeconds() const;
  // Argument 2 as a port; nothing when it is not one.
  std::optional<int> port() const;

 private:
  std::vector<std::string> args_;
};

// The message for a version file that is missing, or does not hold exactly
// the client's version; nothing when it does.
std::optional<std::string> CheckClientVersion(const std::string& folder,
                                              const std::string& systemVersion);

}  // namespace quillon
