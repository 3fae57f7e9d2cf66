// The protocol between the print-form client and server: HTTP/1.1,
//   GET /reports/<name>[?format=pdf|html|xlsx|rtf]  ->  200 with the
// prepared report in that format (PDF when none is asked for; gzip content
// coding for the text formats when the client accepts it; the SHA-256 of the
// report in hex in the header below), or a 4xx or 5xx status with the
// reasons as a text/plain body, one per line. 4xx answers are final; 5xx
// answers (503 busy, 504 too slow, 500 a failed run) may be tried again.
#pragma once

#include <string_view>

namespace quillon {

constexpr char kReportsPath[] = "/reports/";
constexpr char kReportDigestHeader[] = "X-Report-SHA256";
constexpr int kDefaultServerPort = 8080;
constexpr char kFormatQuery[] = "format";

// The formats a report is prepared in, in the order of the client's export
// kinds (PDF, HTML, XLSX, RTF).
struct ReportFormat {
  const char* name;  // the value of the format query
  const char* contentType;
  const char* suffix;
  bool compressible;  // whether gzip pays (PDF and XLSX are compressed already)
};
inline constexpr ReportFormat kReportFormats[] = {
    {"pdf", "application/pdf", ".pdf", false},
    {"html", "text/html; charset=utf-8", ".html", true},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", ".xlsx", false},
    {"rtf", "application/rtf", ".rtf", true},
};
inline constexpr int kReportFormatCount = sizeof kReportFormats / sizeof kReportFormats[0];

// A report name is a plain file name: Latin letters, digits, '_', '-' and
// '.', not starting with '.', at most 128 characters. Anything else never
// reaches the file system.
inline bool IsPlainReportName(std::string_view name) {
  if (name.empty() || name.size() > 128 || name.front() == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

}  // namespace quillon
