/*
 * Lays text boxes onto a grid of characters and turns the grid into printer bytes. DotMatrixPages
 * fills a blank grid for each page in the order ReadingOrder gives, then trims it; DotMatrixBytes
 * encodes those lines and joins the pages. Where boxes overlap, the later one overwrites the cells
 * of the earlier.
 */
#include "quillon/common/dot_matrix.h"

#include <algorithm>
#include <cmath>

namespace quillon {

std::vector<std::vector<std::string>> DotMatrixPages(const PageDocument& doc) {
  std::vector<std::vector<std::string>> result;
  for (const Page& page : doc.pages) {
    const int columns =
        std::max(1, static_cast<int>(page.width / doc.dpi * kDotMatrixCharsPerInch));
    std::vector<std::u32string> grid(kDotMatrixPageLines, std::u32string(columns, U' '));
    for (const PageText* t : ReadingOrder(page)) {
      const int width =
          std::max(1, static_cast<int>(std::lround(t->width / doc.dpi * kDotMatrixCharsPerInch)));
      int line = static_cast<int>(std::lround(t->y / doc.dpi * kDotMatrixLinesPerInch));
      // Decoded to code points, so that a Cyrillic letter takes one grid cell and the width cut
      // below cannot split it.
      std::u32string text = platform::DecodeUtf8(t->text);
      std::size_t start = 0;
      for (;;) {
        const std::size_t end = text.find(U'\n', start);
        std::u32string part = text.substr(start, end == std::u32string::npos ? end : end - start);
        if (static_cast<int>(part.size()) > width) part.resize(width);
        int col = static_cast<int>(std::lround(t->x / doc.dpi * kDotMatrixCharsPerInch));
        // The cut above keeps this at zero or more. A part of 4 characters in a box 10 wide has a
        // pad of 6: right alignment moves it by 6, centring by 3.
        const int pad = width - static_cast<int>(part.size());
        if (t->align == TextAlign::Right) col += pad;
        if (t->align == TextAlign::Center) col += pad / 2;
        // A line above or below the page lands on its first or last row.
        const int row = std::clamp(line, 0, kDotMatrixPageLines - 1);
        for (std::size_t i = 0; i < part.size(); ++i)
          if (col + static_cast<int>(i) >= 0 && col + static_cast<int>(i) < columns)
            grid[row][col + i] = part[i];
        if (end == std::u32string::npos) break;
        start = end + 1;
        ++line;
      }
    }
    std::vector<std::string> lines;
    for (auto& l : grid) {
      while (!l.empty() && l.back() == U' ') l.pop_back();
      lines.push_back(platform::EncodeUtf8(l));
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    result.push_back(std::move(lines));
  }
  return result;
}

std::string DotMatrixBytes(const PageDocument& doc, platform::CodePage codePage) {
  std::string out;
  const auto pages = DotMatrixPages(doc);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    if (p > 0) out += '\f';
    for (const auto& line : pages[p]) out += platform::FromUtf8(codePage, line) + "\r\n";
  }
  return out;
}

}  // namespace quillon
