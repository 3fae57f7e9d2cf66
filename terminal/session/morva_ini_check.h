// Morva.ini read for start-up with a check that it is a configuration file
// at all: a folder, an empty file, binary data, a file above the size bound
// or one without the section [main] is refused with a reason the user can
// act on, instead of a connect failure to ":23".
#pragma once

#include <string>

#include "platform/ini_file.h"

namespace terminal::session {

struct MorvaIni {
  platform::IniFile ini;
  // Empty when the file is usable; otherwise the message for the user
  // (it names the path).
  std::string problem;
};

MorvaIni LoadMorvaIni(const std::string& path);

}  // namespace terminal::session
