// Between the server and its render workers (quillon-server --render-worker):
// the server writes one job a line on the worker's standard input, the
// worker answers one line a job on descriptor 3 and leaves the report in the
// job's folder. Fields are separated by tabs; reasons by kReasonSeparator.
//   job:    FOLDER  REPORT  FORMAT  GZIP(0|1)  DATA-FILE  TEMPLATE-FILE
//   result: STATUS  RETIRING(0|1)  SHA256-HEX  ENCODING(-|gzip)  REASONS
// A retiring worker takes no further job and ends after the line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillon {

constexpr char kRenderWorkerOption[] = "--render-worker";
constexpr int kWorkerResultFd = 3;
constexpr char kReasonSeparator = '\x1f';
constexpr char kAnswerFile[] = "answer";

inline std::vector<std::string> SplitFields(std::string_view line, char separator = '\t') {
  std::vector<std::string> fields;
  for (;;) {
    const std::size_t at = line.find(separator);
    fields.emplace_back(line.substr(0, at));
    if (at == std::string_view::npos) return fields;
    line.remove_prefix(at + 1);
  }
}

}  // namespace quillon
