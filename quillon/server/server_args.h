// The server's command line:
//   quillon-server [--listen ADDRESS:PORT] [--reports FOLDER] [--workers N]
//                  [--queue N] [--render-timeout SECONDS] [options below]
//   quillon-server --help | --version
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
  int workers = 0;  // 0: one per processor
  int queue = 64;
  int renderTimeout = 300;
  int reportsPerWorker = 200;
  int workerMemoryMb = 1024;
  bool coldStart = false;
  int connections = 1024;
  int perAddress = 256;
  int idleTimeout = 10;
  int threads = 2;
  bool help = false;
};

extern const platform::UsageText kServerUsage;

// Nothing, with the reason in `error`, for a wrong command line.
std::optional<ServerArgs> ParseServerArgs(const std::vector<std::string>& args, std::string& error);

}  // namespace quillon
