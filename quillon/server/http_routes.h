// What the print-form server answers to a request line, in plain C++: a
// report in a format, the health check, or a refusal with its reasons; and
// the escaping of what a client sent before it reaches the log.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon {

// Request heads longer than this are refused (431).
constexpr std::size_t kMaxRequestHead = 16 * 1024;
// Request targets longer than this are refused (414).
constexpr std::size_t kMaxRequestTarget = 2048;
constexpr char kAllowedMethods[] = "GET";
constexpr char kHealthPath[] = "/health";
constexpr char kTextType[] = "text/plain; charset=utf-8";

struct Answer {
  int status = 200;
  std::string contentType;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};
// A text answer: the reasons one per line.
Answer TextAnswer(int status, const std::vector<std::string>& reasons,
                  std::vector<std::pair<std::string, std::string>> headers = {});

struct Route {
  enum class Kind { Report, Health, Refused };
  Kind kind = Kind::Refused;
  std::string report;  // Kind::Report
  int format = 0;      // Kind::Report: an index into kReportFormats
  Answer refusal;      // Kind::Refused
};
// `target` as sent: origin form (/reports/NAME?format=F) or absolute form
// (http://host/reports/NAME).
Route RouteRequest(std::string_view method, std::string_view target);

// Decodes %XX escapes; nothing for a malformed escape or an escaped NUL.
std::optional<std::string> PercentDecode(std::string_view s);
// Whether an Accept-Encoding value accepts gzip.
bool AcceptsGzip(std::string_view acceptEncoding);
// Printable ASCII as it is, '\' as "\\", every other byte as \xHH: no
// line end or terminal control from a client reaches the log.
std::string EscapeForLog(std::string_view s);

}  // namespace quillon
