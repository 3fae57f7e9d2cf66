/*
 * Answers the two options from the first argument alone.
 */
#include "platform/info_options.h"

#include <cstdio>
#include <cstring>

namespace platform {

bool AnswerInfoOption(int argc, const char* const* argv, std::string_view program,
                      std::string_view version, std::string_view usage) {
  if (argc < 2 || !argv[1]) return false;
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fwrite(usage.data(), 1, usage.size(), stdout);
    // An empty usage still prints a line break; one that already ends in a line break gets no
    // second.
    if (usage.empty() || usage.back() != '\n') std::fputc('\n', stdout);
    return true;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    // A string_view need not end in a null byte, so its length is passed as the precision.
    std::printf("%.*s %.*s\n", int(program.size()), program.data(), int(version.size()), version.data());
    return true;
  }
  return false;
}

}  // namespace platform
