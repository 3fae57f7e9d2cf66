/*
 * Reads the list item by item into a local sequence and hands it over only when the whole text has
 * passed, so a bad item late in the list leaves the caller with the form feed.
 */
#include "terminal/print/eject_sequence.h"

#include <cctype>

namespace terminal::print {

bool ParseEjectSequence(std::string_view text, EjectSequence& out) {
  out = EjectSequence{};
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return true;

  EjectSequence parsed;
  parsed.count = 0;
  for (;;) {
    const auto comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    while (!item.empty() && isBlank(item.front())) item.remove_prefix(1);
    while (!item.empty() && isBlank(item.back())) item.remove_suffix(1);
    // Nine digits at most keep the value below 2^32, and the count is checked before the write at
    // that index.
    if (item.empty() || item.size() > 9 || parsed.count == EjectSequence::kMaxBytes) return false;
    unsigned long value = 0;
    for (char c : item) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    parsed.bytes[parsed.count++] = static_cast<unsigned char>(value & 0xFF);
    if (comma == std::string_view::npos) break;
    // After a trailing comma the rest is empty, so the next round rejects it.
    text.remove_prefix(comma + 1);
  }
  out = parsed;
  return true;
}

}  // namespace terminal::print
