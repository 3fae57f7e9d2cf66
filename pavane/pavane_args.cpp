/*
 * Sorts the argument words by position into a PavaneArgs and, as a separate step, reads a version
 * text as a number, giving 0 for a text that is not a plain decimal.
 */
#include "pavane/pavane_args.h"

#include <cctype>
#include <charconv>

#include "print/style/style_layout.h"

namespace pavane {

std::optional<PavaneArgs> ParsePavaneArgs(const std::vector<std::string>& args) {
  if (args.size() < 3) return std::nullopt;
  PavaneArgs a;
  // NOSINHRO leaves the name empty, which is what watchesMutex() tests.
  if (args[0] != kNoSinhro) a.mutexName = args[0];
  a.versionText = args[1];
  a.settingsKey = print::style::SettingsKeyFromArgument(args[2]);
  if (args.size() > 3) a.caption = print::style::TildesToBlanks(args[3]);
  a.printMode = args.size() > 4 && args[4] == "2";
  a.fiveDevices = args.size() > 5 && args[5] == "2";
  return a;
}

double ParseCallerVersion(std::string_view text) {
  // Cut at the second '.'.
  const size_t first = text.find('.');
  if (first != std::string_view::npos) {
    // With "3.7.2" the dots stand at 1 and 3, so the text kept is "3.7".
    const size_t second = text.find('.', first + 1);
    if (second != std::string_view::npos) text = text.substr(0, second);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  // from_chars refuses a leading plus sign, so it goes first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Plain decimal notation only: digits with at most one '.' between them.
  bool digits = false;
  // The scan also keeps out exponents and words such as "inf", which from_chars might otherwise
  // read in part or in full.
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits = true;
    } else if (!(c == '.' || (c == '-' && i == 0))) {
      return 0;
    }
  }
  if (!digits) return 0;
  double value = 0;
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (ec != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

}  // namespace pavane
