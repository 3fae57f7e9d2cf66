// The per-user settings store that takes the place of the Windows registry
// under HKEY_CURRENT_USER. One SQLite database per user, shared by all the
// programs of the suite at once (WAL mode, busy timeout, one transaction per
// write).
//
// Key paths are backslash-separated and relative to HKEY_CURRENT_USER, e.g.
// "Software\Vestrel\Morva\ver_5.4\MorvaWindow". Leading/trailing/doubled
// backslashes are ignored. Every value is a string (REG_SZ); the empty value
// name is the key's unnamed default value. Key and value names compare
// without regard to case (full Unicode case folding, Cyrillic included) and
// keep the spelling they were created with; writing an existing value keeps
// its name's spelling. All texts are UTF-8.
//
// One SettingsStore may be used from several threads of a process: every
// call is serialised on the store's own lock.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Raised when the store file cannot be opened, is damaged, or a statement
// fails. what() names the file.
class SettingsStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SettingsStore {
 public:
  // $VESTREL_REGISTRY, else $XDG_CONFIG_HOME/vestrel/registry.sqlite
  // (XDG_CONFIG_HOME defaults to ~/.config).
  static std::string DefaultPath();

  // Opens (creating with mode 0600 in a 0700 folder when absent) the store.
  // Throws SettingsStoreError for a damaged or unreadable file; such a file
  // is never replaced.
  explicit SettingsStore(const std::string& path);
  SettingsStore();  // DefaultPath()
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  const std::string& path() const;

  // Creates the key and its missing parents; no-op when it exists.
  void CreateKey(std::string_view key);
  bool KeyExists(std::string_view key) const;
  // The key's normalised path in the spelling its keys were created with
  // ("software\vestrel" -> "Software\Vestrel"); std::nullopt when absent.
  std::optional<std::string> SpelledKey(std::string_view key) const;
  // Deletes the key with all its subkeys and values. False when absent.
  bool DeleteKey(std::string_view key);

  // Absent (key or value missing) is std::nullopt; an empty string is a
  // present, empty value.
  std::optional<std::string> ReadValue(std::string_view key, std::string_view name) const;
  bool ValueExists(std::string_view key, std::string_view name) const;
  // Creates the key when needed.
  void WriteValue(std::string_view key, std::string_view name, std::string_view value);
  bool DeleteValue(std::string_view key, std::string_view name);

  // Names as stored (original case), sorted case-insensitively.
  std::vector<std::string> ListSubkeys(std::string_view key) const;
  // Value names; the default value is listed as "".
  std::vector<std::string> ListValues(std::string_view key) const;

  // REGEDIT4 text (UTF-8; "REGEDIT4" header, [HKEY_CURRENT_USER\...] sections,
  // "name"="value" and @="value" lines) of a key and its subtree.
  // Values holding control characters (line breaks) are written as hex(1):
  // with their UTF-8 bytes so that the text stays one line per value.
  // Throws SettingsStoreError when the key does not exist.
  std::string ExportRegedit4(std::string_view key) const;
  // Imports REGEDIT4 text, or "Windows Registry Editor Version 5.00" text.
  // The bytes may be UTF-8, UTF-16 with a byte-order mark (as REGEDIT5 files
  // are written) or code page 1251 (REGEDIT4 files written on Windows).
  // Only HKEY_CURRENT_USER paths are accepted; [-KEY] deletes a key,
  // "name"=- deletes a value; dword: and hex(4): values are stored as
  // signed 32-bit decimal text (dword:0000000a -> "10", ffffffff -> "-1",
  // as a 32-bit Windows program reads them), hex(b): as 64-bit decimal,
  // hex(1):/hex(2): and hex: as the text their bytes hold (trailing NULs
  // dropped). REG_MULTI_SZ and binary data that is not text are refused.
  // Throws SettingsStoreError with the line number on malformed input,
  // having written nothing: the whole import is one transaction.
  void ImportRegedit4(std::string_view text);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The key path without empty components: "\Software\\Vestrel\x" gives
// "Software\Vestrel\x"; "" is HKEY_CURRENT_USER itself.
std::string NormalizeKeyPath(std::string_view key);

// Reads the integer text of a registry value: optional blanks (spaces, tabs)
// before and after, an optional sign, decimal digits; with allowHex also
// "0x"/"0X" followed by hexadecimal digits. Empty, other text or a number
// outside the range of long gives std::nullopt.
std::optional<long> ParseRegInteger(std::string_view text, bool allowHex = false);

// INI-style access over a root key of the store: a section is a subkey path
// relative to the root (created on write), an ident is a value name, and an
// empty ident is the section's default value.
class RegIni {
 public:
  RegIni(SettingsStore& store, std::string rootKey);

  const std::string& rootKey() const { return root_; }
  SettingsStore& store() const { return store_; }

  std::string ReadString(std::string_view section, std::string_view ident,
                         std::string_view def) const;
  // Decimal (optional sign). With allowHex, a "0x" prefix reads hexadecimal.
  // Blanks around the number are accepted (ParseRegInteger). Absent value
  // or a text that is not a number gives def.
  long ReadInteger(std::string_view section, std::string_view ident, long def,
                   bool allowHex = false) const;
  void WriteString(std::string_view section, std::string_view ident, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view ident, long value);
  bool ValueExists(std::string_view section, std::string_view ident) const;
  bool SectionExists(std::string_view section) const;
  void DeleteValue(std::string_view section, std::string_view ident);
  void EraseSection(std::string_view section);

  // Root key + "\" + section, normalised.
  std::string KeyOf(std::string_view section) const;

 private:
  SettingsStore& store_;
  std::string root_;
};

}  // namespace platform
