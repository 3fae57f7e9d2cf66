/*
 * Turns the command line into StartSettings and finds the text file to open. Absent arguments read
 * as empty strings, so a short command line is accepted; only a bad page-break code makes the
 * parse fail.
 */
#include "vidette/start_settings.h"

#include <sys/stat.h>

#include <cctype>

#include "print/companion_programs.h"
#include "print/style/style_layout.h"

namespace vidette {

std::string StyleKeyFromArgument(const std::string& arg) {
  const std::string key = print::style::TildesToBlanks(arg);
  // Tested after the tildes became blanks, so "~" gives no key, while "~~" is two blanks and goes
  // on to become one.
  if (key.empty() || key == " ") return {};
  return print::style::SettingsKeyFromArgument(arg);
}

namespace {

std::optional<int> ParseCharCode(const std::string& text) {
  // Three digits at most keep the value below 1000, so the sum cannot overflow. "012" gives 12,
  // but "0012" is refused.
  if (text.empty() || text.size() > 3) return std::nullopt;
  int value = 0;
  for (char c : text) {
    // isdigit is undefined for negative values, which bytes above 127 can be in a plain char.
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > 255) return std::nullopt;
  return value;
}

}  // namespace

std::optional<StartSettings> ParseStartArguments(const std::vector<std::string>& args,
                                                 std::string* error) {
  auto arg = [&args](std::size_t i) { return i < args.size() ? args[i] : std::string(); };
  StartSettings s;
  s.textFile = arg(0);
  s.styleKey = StyleKeyFromArgument(arg(1));
  s.protocolVersion = arg(2);
  const std::string watch = arg(3);
  if (watch != print::kNoWatchMutex) s.watchMutex = watch;
  s.title = arg(4);
  s.silent = arg(5) == "1";
  // The file is kept only on an exact "0"; an absent argument or another word leaves keepFile
  // false.
  s.keepFile = arg(6) == "0";
  const std::string pageBreak = arg(7);
  if (!pageBreak.empty()) {
    const auto code = ParseCharCode(pageBreak);
    if (!code) {
      if (error)
        *error = "Неверный код символа конца страницы: \"" + pageBreak +
                 "\" (ожидается число от 0 до 255)";
      return std::nullopt;
    }
    s.pageBreak = static_cast<char>(*code);
  }
  return s;
}

namespace {

bool IsFile(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::optional<std::string> ResolveTextFile(const std::string& arg, const std::string& workingDir) {
  if (IsFile(arg)) return arg;
  // Both separators count, so "C:\TEMP\prev.txt" is looked up as "prev.txt" in the working
  // directory.
  const std::size_t slash = arg.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? arg : arg.substr(slash + 1);
  if (name.empty()) return std::nullopt;
  const std::string inWorkingDir = workingDir + "/" + name;
  if (IsFile(inWorkingDir)) return inWorkingDir;
  return std::nullopt;
}

}  // namespace vidette
