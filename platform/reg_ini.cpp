/*
 * Gives INI-style access, by section and ident, to values in a settings store below one root key.
 * Each read or write builds its key with KeyOf and passes it to the store, so sections are subkeys
 * of the root. Integers are written as decimal text and parsed again on reading, where a missing
 * value or one that does not parse yields the caller's default.
 */
#include <charconv>
#include <limits>

#include "platform/settings_store.h"

namespace platform {

std::optional<long> ParseRegInteger(std::string_view text, bool allowHex) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  // More than two characters are required, so a bare "0x" is read as decimal and rejected at the
  // x.
  if (allowHex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // from_chars takes no sign or prefix of its own here: both are gone.
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  // Sign and magnitude are kept apart because the magnitude of the smallest long is one more than
  // the largest long.
  unsigned long magnitude = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  // Parsing must reach the end of the text, so "12a" is refused and not read as 12.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  constexpr unsigned long kMax = std::numeric_limits<long>::max();
  if (!negative) {
    if (magnitude > kMax) return std::nullopt;
    return static_cast<long>(magnitude);
  }
  if (magnitude > kMax + 1) return std::nullopt;
  // The smallest long is returned by name, since its magnitude does not fit in a long to be
  // negated.
  return magnitude == kMax + 1 ? std::numeric_limits<long>::min() : -static_cast<long>(magnitude);
}

RegIni::RegIni(SettingsStore& store, std::string rootKey)
    : store_(store), root_(std::move(rootKey)) {}

std::string RegIni::KeyOf(std::string_view section) const {
  return NormalizeKeyPath(root_ + "\\" + std::string(section));
}

std::string RegIni::ReadString(std::string_view section, std::string_view ident,
                               std::string_view def) const {
  auto value = store_.ReadValue(KeyOf(section), ident);
  return value ? *value : std::string(def);
}

long RegIni::ReadInteger(std::string_view section, std::string_view ident, long def,
                         bool allowHex) const {
  auto value = store_.ReadValue(KeyOf(section), ident);
  if (!value) return def;
  return ParseRegInteger(*value, allowHex).value_or(def);
}

void RegIni::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
  store_.WriteValue(KeyOf(section), ident, value);
}

void RegIni::WriteInteger(std::string_view section, std::string_view ident, long value) {
  store_.WriteValue(KeyOf(section), ident, std::to_string(value));
}

bool RegIni::ValueExists(std::string_view section, std::string_view ident) const {
  return store_.ValueExists(KeyOf(section), ident);
}

bool RegIni::SectionExists(std::string_view section) const {
  return store_.KeyExists(KeyOf(section));
}

void RegIni::DeleteValue(std::string_view section, std::string_view ident) {
  store_.DeleteValue(KeyOf(section), ident);
}

void RegIni::EraseSection(std::string_view section) { store_.DeleteKey(KeyOf(section)); }

}  // namespace platform
