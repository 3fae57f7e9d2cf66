// --help and --version for programs whose arguments are positional (a file
// name, a settings key): only a first argument that is exactly one of the
// two counts, so no real argument is ever taken for them.
#pragma once

#include <string_view>

namespace platform {

// When argv[1] is exactly "--help" or "--version": prints `usage` or
// "`program` `version`" on standard output and returns true (the program
// then ends with status 0). False otherwise, and nothing is printed.
bool AnswerInfoOption(int argc, const char* const* argv, std::string_view program,
                      std::string_view version, std::string_view usage);

}  // namespace platform
