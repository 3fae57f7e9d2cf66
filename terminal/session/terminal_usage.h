// The --help text of the two terminals, which take the same command line
// and find Morva.ini alike.
#pragma once

#include <string>
#include <string_view>

#include "platform/info_options.h"

namespace terminal::session {

class TerminalUsage {
 public:
  // program: the command ("morvex"); russianWhat, englishWhat: one line or
  // two on what the program is.
  TerminalUsage(std::string_view program, std::string_view russianWhat,
                std::string_view englishWhat);

  platform::UsageText text() const { return {russian_, english_}; }

 private:
  std::string russian_, english_;
};

}  // namespace terminal::session
