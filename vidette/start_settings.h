// The preview program's command line: eight positional arguments, fixed for
// the whole run.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vidette {

struct StartSettings {
  std::string textFile;         // argument 1
  std::string styleKey;         // argument 2, blanks restored, ends with '\' (or empty)
  std::string protocolVersion;  // argument 3, passed on to the printer-selection program
  std::string watchMutex;       // argument 4; empty when nothing is watched
  std::string title;            // argument 5
  bool silent = false;          // argument 6 == "1"
  bool keepFile = false;        // argument 7 == "0"
  char pageBreak = 27;          // argument 8, ESC when empty
};

// Parses the arguments after the program name. A page-break argument that is
// not a decimal character code 0..255 gives nullopt and a reason in *error.
std::optional<StartSettings> ParseStartArguments(const std::vector<std::string>& args,
                                                 std::string* error);

// Argument 2 as the program receives it ("Software\A~B") -> the key
// ("Software\A B\"); nothing or a single blank is no key.
std::string StyleKeyFromArgument(const std::string& arg);

// The text file to open: argument 1 when it exists, else its file name in
// the current directory; nullopt when neither exists.
std::optional<std::string> ResolveTextFile(const std::string& arg, const std::string& workingDir);

}  // namespace vidette
