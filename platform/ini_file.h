// Reader of Windows INI files with the semantics of the Windows
// private-profile functions (GetPrivateProfileString / ...Int):
//  - section and key names compare without regard to case (Cyrillic too);
//  - the first occurrence of a section or key wins;
//  - names and values are trimmed of blanks and tabs; a value enclosed in one
//    pair of matching double or single quotes loses the quotes;
//  - ';' starts a comment only at the beginning of a line;
//  - a text value is cut to the length the caller gives;
//  - an integer is the leading decimal digits after an optional sign
//    ("12abc" is 12), the default when the key is absent, 0 when the value
//    has no leading digits.
// A file in UTF-8 (with or without BOM) and one in code page 1251 both read
// right: the reader detects which it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class IniFile {
 public:
  IniFile() = default;
  // Reads the file; a missing or unreadable file, and one larger than
  // kMaxConfigFileBytes (bounded_read.h), gives an empty IniFile (every
  // read yields its default), as with the Windows functions.
  static IniFile Load(const std::string& path);
  static IniFile Parse(std::string_view content);

  bool Loaded() const { return loaded_; }

  // Value as UTF-8, cut to maxChars characters (0: no cut).
  std::string ReadString(std::string_view section, std::string_view key, std::string_view def,
                         std::size_t maxChars = 0) const;
  // Value as the code page 1251 bytes the Windows program would have held,
  // cut to maxBytes bytes (0: no cut). Used where the text goes onto the wire.
  std::string ReadAnsi(std::string_view section, std::string_view key, std::string_view def,
                       std::size_t maxBytes = 0) const;
  long ReadInteger(std::string_view section, std::string_view key, long def) const;

  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  bool HasSection(std::string_view section) const;
  // Keys of a section in file order (first occurrences only), as UTF-8.
  std::vector<std::string> Keys(std::string_view section) const;

 private:
  struct Entry {
    std::string key;     // UTF-8, as written
    std::string folded;  // case-folded key
    std::string value;   // UTF-8, trimmed
  };
  struct Section {
    std::string name;
    std::string folded;
    std::vector<Entry> entries;
  };
  const Section* FindSection(std::string_view section) const;

  std::vector<Section> sections_;
  bool loaded_ = false;
};

}  // namespace platform
