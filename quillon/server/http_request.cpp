/*
 * Turns the text of a request head into a method, target and headers, decides which report or
 * error status answers it, and composes response heads. Parsing comes first; RouteRequest then
 * works on the parsed target and decodes the report name before checking it. The functions keep no
 * state and do no input or output, so they can be tested without a socket.
 */
#include "quillon/server/http_request.h"

#include <cctype>

#include "quillon/common/report_protocol.h"

namespace quillon {
namespace {

std::string Lower(std::string s) {
  // tolower is undefined for negative values, which a plain char above 127 may have, hence the
  // cast to unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

const char* StatusText(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

}  // namespace

std::optional<HttpRequest> ParseRequestHead(std::string_view head) {
  HttpRequest r;
  std::size_t end = head.find("\r\n");
  const std::string_view line = head.substr(0, end);
  const std::size_t s1 = line.find(' ');
  const std::size_t s2 = s1 == std::string_view::npos ? s1 : line.find(' ', s1 + 1);
  // The text after the second space must start with the protocol, so a target with a raw space is
  // refused: "GET /a b HTTP/1.1" leaves "b HTTP/1.1".
  if (s2 == std::string_view::npos || line.substr(s2 + 1).rfind("HTTP/1.", 0) != 0) return std::nullopt;
  r.method = std::string(line.substr(0, s1));
  r.target = std::string(line.substr(s1 + 1, s2 - s1 - 1));
  if (r.method.empty() || r.target.empty()) return std::nullopt;
  while (end != std::string_view::npos) {
    const std::size_t start = end + 2;
    end = head.find("\r\n", start);
    const std::string_view h = head.substr(start, end == std::string_view::npos ? end : end - start);
    // Reached at a blank line and also when the head stops right after a line end, where start
    // equals the head's size.
    if (h.empty()) break;
    const std::size_t colon = h.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    // Names are stored in lower case for lookups such as AcceptsGzip; a repeated name keeps its
    // last value.
    r.headers[Lower(std::string(h.substr(0, colon)))] = std::string(Trim(h.substr(colon + 1)));
  }
  return r;
}

std::optional<std::string> PercentDecode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Both digits must lie inside the string: "%6" has size 2, so i + 2 is not below it and the
    // escape is refused.
    if (i + 2 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(s[i + 2])))
      return std::nullopt;
    const char c = static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
    if (c == '\0') return std::nullopt;
    out += c;
    // Skips the two digits; the loop's own step passes the '%'.
    i += 2;
  }
  return out;
}

ReportRoute RouteRequest(const HttpRequest& request) {
  if (request.method != "GET") return {405, "Поддерживается только запрос GET", {}};
  std::string_view path = request.target;
  // The query is cut off before decoding, so an escaped "%3F" stays part of the name instead of
  // starting a query.
  path = path.substr(0, path.find('?'));
  if (path.rfind(kReportsPath, 0) != 0) return {404, "Нет такого адреса: " + std::string(path), {}};
  const auto name = PercentDecode(path.substr(std::string_view(kReportsPath).size()));
  // The check sees the decoded name, so "%2e%2e%2fetc" is judged as "../etc" and gets 400.
  if (!name || !IsPlainReportName(*name))
    return {400, "Имя отчёта должно быть простым именем файла (латинские буквы, цифры, _ - .)", {}};
  return {200, {}, *name};
}

bool AcceptsGzip(const HttpRequest& request) {
  const auto it = request.headers.find("accept-encoding");
  return it != request.headers.end() && Lower(it->second).find("gzip") != std::string::npos;
}

// `length` counts the body bytes as sent, after any compression. The extra headers come out in the
// map's key order.
std::string ResponseHead(int status, const std::string& contentType, std::size_t length,
                         const std::map<std::string, std::string>& extra) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) + "\r\n";
  head += "Content-Type: " + contentType + "\r\nContent-Length: " + std::to_string(length) +
          "\r\nConnection: close\r\nServer: quillon-server\r\n";
  for (const auto& [name, value] : extra) head += name + ": " + value + "\r\n";
  return head + "\r\n";
}

}  // namespace quillon
