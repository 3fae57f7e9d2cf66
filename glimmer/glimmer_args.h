// The splash program's command line: the watched mutex and the three text
// lines, in which '_' stands for a blank so that a line travels as one word.
#pragma once

#include <string>
#include <vector>

namespace glimmer {

struct GlimmerArgs {
  std::string mutexName;
  std::string lines[3];  // str1, str2, str3; a missing argument is empty
};

// Reads the arguments after the program name; false when there are none.
bool ParseGlimmerArgs(const std::vector<std::string>& words, GlimmerArgs& args);

}  // namespace glimmer
