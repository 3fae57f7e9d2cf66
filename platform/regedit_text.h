// The text format of registry export files ("REGEDIT4" and "Windows Registry
// Editor Version 5.00"): parsing into a list of store operations and writing
// the lines of an export. Used by SettingsStore's import and export.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::regedit {

struct Operation {
  enum class Kind { CreateKey, DeleteKey, SetValue, DeleteValue };
  Kind kind;
  std::string key;   // path relative to HKEY_CURRENT_USER, UTF-8
  std::string name;  // value name; "" is the default value
  std::string data;  // value text, UTF-8
};

// Detects the encoding of a file (UTF-16 with byte-order mark, UTF-8,
// otherwise code page 1251), converts it and parses it. Throws
// SettingsStoreError "строка N: ..." on the first malformed line.
std::vector<Operation> Parse(std::string_view fileBytes);

// Lines of an export (UTF-8, "\n" line ends).
std::string Header();                            // "REGEDIT4" and a blank line
std::string SectionLine(std::string_view path);  // "[HKEY_CURRENT_USER\path]"
std::string ValueLine(std::string_view name, std::string_view data);

}  // namespace platform::regedit
