// The HTTP/1.1 side of the print-form server, in plain C++: reading a
// request head, choosing the answer to a request for a report, and writing
// response heads.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// Request heads longer than this are refused.
constexpr std::size_t kMaxRequestHead = 16 * 1024;

struct HttpRequest {
  std::string method;
  std::string target;                          // as sent
  std::map<std::string, std::string> headers;  // lower-case names
};

// The head up to the blank line; nothing when it is malformed.
std::optional<HttpRequest> ParseRequestHead(std::string_view head);
// Decodes %XX escapes; nothing for a malformed escape or an escaped NUL.
std::optional<std::string> PercentDecode(std::string_view s);

// What a request asks for: a report by name, or an error status with its
// reason (Russian, one line).
struct ReportRoute {
  int status = 200;
  std::string reason;
  std::string report;  // with status 200
};
ReportRoute RouteRequest(const HttpRequest& request);

bool AcceptsGzip(const HttpRequest& request);

// "HTTP/1.1 <status> <text>" and the headers, ending with the blank line.
std::string ResponseHead(int status, const std::string& contentType, std::size_t length,
                         const std::map<std::string, std::string>& extra = {});

}  // namespace quillon
