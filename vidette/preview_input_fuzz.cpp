// libFuzzer target: what the preview program takes from outside, its command
// line and the print file. The first byte chooses which, and for a file the
// lines per page and the page-break character.
//  - Arguments (NUL-separated): parsed or refused with a reason; a style
//    key, when there is one, ends with '\'.
//  - File: its lines joined with CR LF split into the same lines again; the
//    pages follow each other without gap or overlap, cover every line, hold
//    at most two lines more than a page's count, and their rows carry no
//    page-break character and no TAB.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vidette/pagination.h"
#include "vidette/start_settings.h"
#include "vidette/text_lines.h"

namespace {

void CheckArguments(std::string_view bytes) {
  std::vector<std::string> args;
  for (std::size_t at = 0; at <= bytes.size() && args.size() < 12;) {
    const std::size_t end = std::min(bytes.find('\0', at), bytes.size());
    args.emplace_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  std::string error;
  const auto settings = vidette::ParseStartArguments(args, &error);
  if (!settings) {
    if (error.empty()) __builtin_trap();
    return;
  }
  if (!settings->styleKey.empty() && settings->styleKey.back() != '\\') __builtin_trap();
}

void CheckFile(std::string_view bytes, int linesPerPage, char pageBreak) {
  const vidette::TextLines lines = vidette::SplitTextLines(bytes);
  if (vidette::SplitTextLines(vidette::JoinCrLf(lines)) != lines) __builtin_trap();
  const vidette::PageTable pages = vidette::Paginate(lines, linesPerPage, pageBreak);
  if (pages.empty() || pages.front().first != 0 ||
      pages.back().last != static_cast<int>(lines.size()) - 1)
    __builtin_trap();
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const vidette::PageRange& p = pages[i];
    if (i > 0 && p.first != pages[i - 1].last + 1) __builtin_trap();
    if (!lines.empty() &&
        (p.last < p.first || p.last - p.first + 1 > std::max(linesPerPage, 0) + 2))
      __builtin_trap();
    for (const std::string& row : vidette::PageRows(lines, pages, int(i) + 1, pageBreak))
      if (row.find(pageBreak) != std::string::npos || row.find('\t') != std::string::npos)
        __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
  if (data[0] & 1)
    CheckArguments(rest);
  else
    CheckFile(rest, static_cast<std::int8_t>(data[1]), static_cast<char>(data[2]));
  return 0;
}
