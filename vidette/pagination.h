// Cutting the text into printer pages and picking the rows of one page.
#pragma once

#include <string>
#include <vector>

#include "vidette/text_lines.h"

namespace vidette {

// 0-based indices of a page's first and last line, inclusive. An empty text
// has the single page {0, -1}.
struct PageRange {
  int first = 0;
  int last = -1;
  bool operator==(const PageRange& o) const { return first == o.first && last == o.last; }
};
using PageTable = std::vector<PageRange>;

// (page height - top margin - bottom margin) / line height, all in printer
// pixels; a line height below 1 counts as 1.
int LinesPerPage(int pageHeightPx, int topMarginPx, int bottomMarginPx, int lineHeightPx);

// A page closes before a line that holds the page-break character anywhere,
// or before the line that would make its count of tested lines exceed
// linesPerPage, so a page holds up to linesPerPage + 1 lines. The first and
// the last line of the text are never tested. Never empty.
PageTable Paginate(const TextLines& lines, int linesPerPage, char pageBreak);

// The rows drawn for page pageNumber (1-based): a line that is the page-break
// character alone takes no row; the others lose every page-break character
// and every TAB. A page number outside the table gives no rows.
std::vector<std::string> PageRows(const TextLines& lines, const PageTable& pages, int pageNumber,
                                  char pageBreak);

}  // namespace vidette
