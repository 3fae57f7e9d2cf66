/*
 * Parsing and formatting take the separator as an argument, so a text reads the same whatever the
 * process locale; NormalizeNumberText chains the two.
 */
#include "quillon/common/number_text.h"

#include <charconv>
#include <clocale>

namespace quillon {

char SystemDecimalSeparator() {
  const std::lconv* lc = std::localeconv();
  return lc && lc->decimal_point && lc->decimal_point[0] ? lc->decimal_point[0] : '.';
}

std::optional<double> ParseLocaleNumber(std::string_view text, char decimal) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  // Only the locale's separator counts; from_chars wants '.'.
  std::string s(text);
  if (decimal != '.') {
    // With ',' as separator "1.5" is refused, while "1,5" becomes "1.5" for the parser.
    if (s.find('.') != std::string::npos) return std::nullopt;
    for (char& c : s)
      if (c == decimal) c = '.';
  }
  const char* first = s.data();
  // from_chars takes a leading minus but no plus.
  if (*first == '+') ++first;
  double value = 0;
  const auto [end, ec] =
      std::from_chars(first, s.data() + s.size(), value, std::chars_format::general);
  // The end check refuses leftovers: "1,2,3" turns into "1.2.3" and parsing stops at the second
  // point. "1e999" fails as out of range.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

std::string FormatGeneral(double value, char decimal) {
  char buf[64];
  const auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  std::string s(buf, ec == std::errc() ? end : buf);
  for (char& c : s)
    if (c == '.') c = decimal;
  return s;
}

std::string NormalizeNumberText(const std::string& text, char decimal) {
  if (text.empty()) return text;
  const auto value = ParseLocaleNumber(text, decimal);
  // With ',' the text "007,50" comes back as "7,5".
  return value ? FormatGeneral(*value, decimal) : text;
}

}  // namespace quillon
