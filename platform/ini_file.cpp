/*
 * Parses INI text into sections and entries held in file order, then answers lookups from that
 * memory alone. Load reads the file under the size bound and hands it to Parse, which brings the
 * text to UTF-8 before splitting it into lines. Names are stored both as written and case-folded,
 * and lookups fold their argument the same way and compare the folded forms. The typed readers
 * build on Find, which keeps an absent key apart from an empty value.
 */
#include "ini_file.h"

#include <sstream>

#include "bounded_read.h"
#include "codepage.h"

namespace platform {
namespace {

// Returns a view into the caller's text, which has to outlive it; a line of blanks gives an empty
// view.
std::string_view Trim(std::string_view s) {
  const char* ws = " \t\r\n";
  const auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

std::string_view Unquote(std::string_view v) {
  // The size check keeps a lone quote from counting as both ends. One pair goes at most, and
  // blanks inside it stay.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// Cuts a UTF-8 text to at most maxChars characters.
std::string CutChars(std::string s, std::size_t maxChars) {
  if (maxChars == 0) return s;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character, so only the others count. The cut falls
    // where the first surplus character starts: "Привет" with 3 is cut at byte 6, never inside a
    // letter.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (chars == maxChars) {
        s.resize(i);
        break;
      }
      ++chars;
    }
  }
  return s;
}

}  // namespace

IniFile IniFile::Load(const std::string& path) {
  std::string content;
  if (ReadFileBounded(path, content) != ReadStatus::Ok) return IniFile();
  return Parse(content);
}

IniFile IniFile::Parse(std::string_view content) {
  std::string text(content);
  // The mark is removed before the lines are read; otherwise the first line would not begin with
  // '[' and its section would be lost.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  // A file that is not valid UTF-8 was written by a Windows program in 1251.
  if (!IsValidUtf8(text)) text = ToUtf8(CodePage::Cp1251, text);

  IniFile ini;
  ini.loaded_ = true;
  // Points into ini.sections_, whose growth may move the elements, so it is set anew after each
  // push_back.
  Section* current = nullptr;
  std::istringstream lines(text);
  std::string raw;
  while (std::getline(lines, raw)) {
    std::string_view line = Trim(raw);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const auto close = line.find(']');
      // For "[Main]" the bracket is at 5 and four characters are taken; without a closing bracket
      // the rest of the line is the name.
      std::string name(
          Trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1)));
      std::string folded = FoldCaseUtf8(name);
      current = nullptr;
      for (Section& s : ini.sections_)
        if (s.folded == folded) current = &s;  // a repeated section adds to the first
      if (!current) {
        ini.sections_.push_back({name, folded, {}});
        current = &ini.sections_.back();
      }
      continue;
    }
    // Entries ahead of the first section header belong nowhere and are dropped.
    if (!current) continue;
    // Splits at the first '=', so later ones remain part of the value.
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string key(Trim(line.substr(0, eq)));
    std::string folded = FoldCaseUtf8(key);
    bool seen = false;
    // Compares with everything the section holds so far, including entries from an earlier part of
    // a repeated section, so the first value stands.
    for (const Entry& e : current->entries) seen = seen || e.folded == folded;
    if (!seen)
      current->entries.push_back({key, folded, std::string(Unquote(Trim(line.substr(eq + 1))))});
  }
  return ini;
}

const IniFile::Section* IniFile::FindSection(std::string_view section) const {
  const std::string folded = FoldCaseUtf8(section);
  for (const Section& s : sections_)
    if (s.folded == folded) return &s;
  return nullptr;
}

bool IniFile::HasSection(std::string_view section) const { return FindSection(section) != nullptr; }

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (!s) return std::nullopt;
  const std::string folded = FoldCaseUtf8(key);
  for (const Entry& e : s->entries)
    if (e.folded == folded) return e.value;
  return std::nullopt;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
  std::vector<std::string> keys;
  if (const Section* s = FindSection(section))
    for (const Entry& e : s->entries) keys.push_back(e.key);
  return keys;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view def, std::size_t maxChars) const {
  auto v = Find(section, key);
  // The cut applies to the default as well as to a stored value.
  return CutChars(v ? *v : std::string(def), maxChars);
}

std::string IniFile::ReadAnsi(std::string_view section, std::string_view key, std::string_view def,
                              std::size_t maxBytes) const {
  // Converts first and cuts afterwards: in 1251 each character is one byte, so a byte limit cannot
  // split one.
  std::string bytes = FromUtf8(CodePage::Cp1251, ReadString(section, key, def));
  if (maxBytes && bytes.size() > maxBytes) bytes.resize(maxBytes);
  return bytes;
}

long IniFile::ReadInteger(std::string_view section, std::string_view key, long def) const {
  auto v = Find(section, key);
  if (!v) return def;
  const std::string& s = *v;
  std::size_t i = 0;
  bool negative = false;
  // Either sign is stepped over, but only '-' negates.
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  long value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    // Stops taking digits once the value has twelve, which keeps a 64-bit long from overflowing;
    // 1234567890123 reads as 123456789012.
    if (value < 100000000000L) value = value * 10 + (s[i] - '0');
  }
  return negative ? -value : value;
}

}  // namespace platform
