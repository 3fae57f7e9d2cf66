// The protocol between the print-form client and server: HTTP/1.1,
//   GET /reports/<name>  ->  200 with the prepared report as PDF
// (Content-Type application/pdf, gzip content coding when the client
// accepts it, the SHA-256 of the PDF in hex in the header below), or a 4xx
// or 5xx status with the reasons as a text/plain body, one per line.
#pragma once

#include <string_view>

namespace quillon {

constexpr char kReportsPath[] = "/reports/";
constexpr char kReportDigestHeader[] = "X-Report-SHA256";
constexpr int kDefaultServerPort = 8080;

// A report name is a plain file name: Latin letters, digits, '_', '-' and
// '.', not starting with '.', at most 128 characters. Anything else never
// reaches the file system.
inline bool IsPlainReportName(std::string_view name) {
  if (name.empty() || name.size() > 128 || name.front() == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

}  // namespace quillon
