/*
 * Answers --help and --version from the first argument alone, choosing the help language from the
 * locale variables in the environment.
 */
#include "platform/info_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

bool RussianMessages() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // The first non-empty variable decides, even against Russian: LC_ALL=C with LANG=ru_RU.UTF-8
    // gives false.
    if (value && *value) return std::strncmp(value, "ru", 2) == 0;
  }
  return false;
}

std::string_view LocalUsage(const UsageText& usage) {
  return RussianMessages() ? usage.russian : usage.english;
}

bool AnswerInfoOption(int argc, const char* const* argv, std::string_view program,
                      std::string_view version, const UsageText& usage) {
  if (argc < 2 || !argv[1]) return false;
  if (std::strcmp(argv[1], "--help") == 0) {
    const std::string_view text = LocalUsage(usage);
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Adds a line end only where the text lacks one, so empty help still prints a newline.
    if (text.empty() || text.back() != '\n') std::fputc('\n', stdout);
    std::fflush(stdout);
    return true;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    // A string_view need not end in a null byte, so the precision carries its length.
    std::printf("%.*s %.*s\n", int(program.size()), program.data(), int(version.size()),
                version.data());
    std::fflush(stdout);
    return true;
  }
  return false;
}

}  // namespace platform
