/*
 * Splits the text into line ranges, one per printer page, and later extracts the printable rows of
 * one range. Paginate only looks for breaks and counts lines; PageRows does the removing, so its
 * rows can be fewer than the lines in the range.
 */
#include "vidette/pagination.h"

#include <algorithm>

namespace vidette {

int LinesPerPage(int pageHeightPx, int topMarginPx, int bottomMarginPx, int lineHeightPx) {
  return (pageHeightPx - topMarginPx - bottomMarginPx) / std::max(1, lineHeightPx);
}

PageTable Paginate(const TextLines& lines, int linesPerPage, char pageBreak) {
  PageTable pages;
  const int count = static_cast<int>(lines.size());
  int start = 0;
  int n = 0;
  for (int c = 1; c <= count - 2; ++c) {
    ++n;
    const bool hasBreak = lines[c].find(pageBreak) != std::string::npos;
    if (hasBreak || n > linesPerPage) {
      pages.push_back({start, c - 1});
      start = c;
      n = 0;
    }
  }
  pages.push_back({start, count - 1});
  return pages;
}

std::vector<std::string> PageRows(const TextLines& lines, const PageTable& pages, int pageNumber,
                                  char pageBreak) {
  std::vector<std::string> rows;
  if (pageNumber < 1 || pageNumber > static_cast<int>(pages.size())) return rows;
  const PageRange page = pages[pageNumber - 1];
  // Clamping keeps a table made for a longer text from reading past the end.
  const int last = std::min(page.last, static_cast<int>(lines.size()) - 1);
  for (int i = std::max(0, page.first); i <= last; ++i) {
    const std::string& line = lines[i];
    if (line.size() == 1 && line[0] == pageBreak) continue;
    std::string row;
    row.reserve(line.size());
    for (char c : line)
      if (c != pageBreak && c != '\t') row.push_back(c);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace vidette
