// --help and --version for every program a person can type. Only a first
// argument that is exactly one of the two counts, so no real argument (a
// file name, a settings key, a mutex name) is ever taken for them. They are
// answered before anything else: without a terminal, a display, a settings
// store or any file the program needs for its work.
#pragma once

#include <string_view>

namespace platform {

// A program's help in the two languages it speaks.
struct UsageText {
  std::string_view russian;
  std::string_view english;
};

// True when messages are to be Russian: the locale for messages (the first
// of LC_ALL, LC_MESSAGES, LANG that is set and not empty) starts with "ru".
bool RussianMessages();

// The text of `usage` in the language of RussianMessages().
std::string_view LocalUsage(const UsageText& usage);

// When argv[1] is exactly "--help" or "--version": prints LocalUsage(usage)
// or "`program` `version`" on standard output and returns true (the program
// then ends with status 0). False otherwise, and nothing is printed.
bool AnswerInfoOption(int argc, const char* const* argv, std::string_view program,
                      std::string_view version, const UsageText& usage);

}  // namespace platform
