// The server's command line:
//   quillon-server [--listen ADDRESS:PORT] [--reports FOLDER]
//   quillon-server --help
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/info_options.h"

namespace quillon {

struct ServerArgs {
  std::string address = "127.0.0.1";
  int port = 8080;
  std::string reports = ".";
  bool help = false;
};

extern const platform::UsageText kServerUsage;

// Nothing, with the reason in `error`, for a wrong command line.
std::optional<ServerArgs> ParseServerArgs(const std::vector<std::string>& args, std::string& error);

}  // namespace quillon
