// The command line of the printer-selection program:
//   pavane MUTEX|NOSINHRO VERSION SETTINGS~KEY [CAPTION [MODE [DEVICES]]]
// '~' stands for a blank inside the settings key and the caption.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pavane {

// The first argument that switches off the watching of the caller's mutex.
inline constexpr std::string_view kNoSinhro = "NOSINHRO";
// Oldest caller protocol version that the program serves.
inline constexpr double kMinCallerVersion = 3.6;

struct PavaneArgs {
  std::string mutexName;     // empty when watching is off ("NOSINHRO")
  std::string versionText;   // as given
  std::string settingsKey;   // blanks restored, always ends in '\'
  std::string caption;       // blanks restored; empty: keep the built-in caption
  bool printMode = false;    // "2": every setting editable; else printer choice only
  bool fiveDevices = false;  // "2": five output devices; else two

  bool watchesMutex() const { return !mutexName.empty(); }
};

// Fewer than three arguments (program name not counted): nullopt.
std::optional<PavaneArgs> ParsePavaneArgs(const std::vector<std::string>& args);

// The caller's version as a number: '.' is the decimal separator, a second
// '.' ends the number there ("3.10" is 3.1, "3.7.2" is 3.7), a text that is
// not a number gives 0.
double ParseCallerVersion(std::string_view text);

}  // namespace pavane
