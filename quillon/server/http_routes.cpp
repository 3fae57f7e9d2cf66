/*
 * Decides what a request line gets: checks run from the method through the target's length, form
 * and path to the report name and format, and the first one that fails ends in a refusal already
 * made into a text answer. An absolute target is cut down to its path and query before those are
 * looked at. The helpers for escapes, query values and log text work on their arguments alone and
 * keep no state between calls.
 */
#include "quillon/server/http_routes.h"

#include <cctype>
#include <cstdio>

#include "quillon/common/report_protocol.h"

namespace quillon {
namespace {

// Only `s` is lowered, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// The kind is left at Route's default, Refused.
Route Refuse(int status, const std::string& reason,
             std::vector<std::pair<std::string, std::string>> headers = {}) {
  Route r;
  r.refusal = TextAnswer(status, {reason}, std::move(headers));
  return r;
}

// The value of `key` in a query string, undecoded; nothing when absent.
std::optional<std::string_view> QueryValue(std::string_view query, std::string_view key) {
  // The first pair with the key wins: in "x=1&format=rtf" the first round drops four bytes and the
  // second finds "rtf". A key without '=' counts as present with an empty value.
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t eq = pair.find('=');
    if (pair.substr(0, eq) == key)
      return eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

}  // namespace

Answer TextAnswer(int status, const std::vector<std::string>& reasons,
                  std::vector<std::pair<std::string, std::string>> headers) {
  Answer a;
  a.status = status;
  a.contentType = kTextType;
  for (const std::string& r : reasons) a.body += r + "\n";
  a.headers = std::move(headers);
  return a;
}

std::optional<std::string> PercentDecode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Both digits must lie inside the string: "a%4" has i = 1 and size 3, so it is refused.
    // Testing the digits first also keeps std::stoi from throwing.
    if (i + 2 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(s[i + 2])))
      return std::nullopt;
    const char c = static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
    if (c == '\0') return std::nullopt;
    out += c;
    i += 2;
  }
  return out;
}

std::string EscapeForLog(std::string_view s) {
  std::string out;
  for (const char c : s) {
    // Unsigned, or bytes from 0x80 up could be negative and print as more than two hex digits.
    const auto b = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (b >= 0x20 && b < 0x7f) {
      out += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

bool AcceptsGzip(std::string_view acceptEncoding) {
  for (std::size_t i = 0; i + 4 <= acceptEncoding.size(); ++i)
    if (StartsWithNoCase(acceptEncoding.substr(i), "gzip")) return true;
  return false;
}

Route RouteRequest(std::string_view method, std::string_view target) {
  if (method != "GET")
    return Refuse(405, "Поддерживается только запрос GET", {{"Allow", kAllowedMethods}});
  if (target.size() > kMaxRequestTarget)
    return Refuse(414, "Адрес запроса длиннее " + std::to_string(kMaxRequestTarget) + " байт");
  if (StartsWithNoCase(target, "http://")) {  // absolute form: the authority is ours
    const std::size_t slash = target.find('/', 7);
    target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
  }
  if (target.empty() || target.front() != '/') return Refuse(400, "Неверный адрес запроса");
  const std::size_t question = target.find('?');
  const std::string_view path = target.substr(0, question);
  const std::string_view query =
      question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
  Route r;
  if (path == kHealthPath) {
    r.kind = Route::Kind::Health;
    return r;
  }
  if (path.rfind(kReportsPath, 0) != 0)
    return Refuse(404, "Нет такого адреса: " + EscapeForLog(path));
  // Decoded before the name check, so "%2e%2e%2fetc" is judged as "../etc".
  const auto name = PercentDecode(path.substr(std::string_view(kReportsPath).size()));
  if (!name || !IsPlainReportName(*name))
    return Refuse(400,
                  "Имя отчёта должно быть простым именем файла (латинские буквы, цифры, _ - .)");
  r.kind = Route::Kind::Report;
  r.report = *name;
  if (const auto format = QueryValue(query, kFormatQuery)) {
    // -1 marks a format that was asked for but not found; without the parameter the format stays
    // 0.
    r.format = -1;
    for (int i = 0; i < kReportFormatCount; ++i)
      if (*format == kReportFormats[i].name) r.format = i;
    if (r.format < 0)
      return Refuse(400, "Неизвестный формат \"" + EscapeForLog(*format) +
                             "\": нужен pdf, html, xlsx или rtf");
  }
  return r;
}

}  // namespace quillon
