/*
 * Checks the character-printer layout and the HTML and RTF exports on small pages built by OnePage
 * and Text. The resolution of 100 dpi keeps the expected values easy to work out by hand: 100
 * pixels are 72 points.
 */
#include <gtest/gtest.h>

#include "quillon/common/dot_matrix.h"
#include "quillon/common/page_exports.h"

namespace quillon {
namespace {

// A page at 100 pixels an inch: one character cell is 10 x 16.67 pixels.
PageDocument OnePage(std::vector<PageText> texts, int pages = 1) {
  PageDocument doc;
  doc.dpi = 100;
  // 8.27 x 11.69 inches, an A4 sheet.
  for (int p = 0; p < pages; ++p) doc.pages.push_back({827, 1169, texts});
  return doc;
}

PageText Text(double x, double y, double width, const std::string& text,
              TextAlign align = TextAlign::Left) {
  PageText t;
  t.x = x;
  t.y = y;
  t.width = width;
  // Gives TextLines a limit of 8 pixels for boxes sharing a line.
  t.height = 16;
  t.text = text;
  t.align = align;
  return t;
}

TEST(DotMatrix, TextBoxesLandOnTheirCharacterCells) {
  const auto pages = DotMatrixPages(OnePage({
      Text(0, 0, 200, "Заголовок"),                   // line 0, column 0
      Text(100, 50, 100, "12,50", TextAlign::Right),  // line 3, columns 10..19: ends at 19
      Text(300, 50, 100, "mid", TextAlign::Center),   // line 3, columns 30..39: starts at 33
      Text(0, 100, 50, "cut off here"),               // line 6, five characters wide
      Text(0, 150, 300, "two\nlines"),                // lines 9 and 10
      Text(0, 5000, 100, "bottom"),                   // below the grid: on its last line
  }));
  ASSERT_EQ(pages.size(), 1u);
  const auto& lines = pages[0];
  // A fatal check, since the lines are indexed up to 65 below.
  ASSERT_EQ(lines.size(), 66u);
  EXPECT_EQ(lines[0], "Заголовок");
  EXPECT_EQ(lines[1], "");
  // The right-aligned text fills columns 15 to 19; 13 blanks cover 20 to 32, and "mid" starts at
  // 33.
  EXPECT_EQ(lines[3], std::string(15, ' ') + "12,50" + std::string(13, ' ') + "mid");
  EXPECT_EQ(lines[6], "cut o");
  EXPECT_EQ(lines[9], "two");
  EXPECT_EQ(lines[10], "lines");
  EXPECT_EQ(lines[65], "bottom");
}

TEST(DotMatrix, BytesAreCp866WithFormFeedsBetweenPages) {
  const std::string bytes = DotMatrixBytes(OnePage({Text(0, 0, 100, "Итог")}, 2));
  // A page ends after its last used line, and the form feed stands between pages, with none after
  // the last.
  EXPECT_EQ(bytes, "\x88\xe2\xae\xa3\r\n\f\x88\xe2\xae\xa3\r\n");
}

TEST(PageExports, HtmlEscapesAndPositionsInPoints) {
  const std::string html = HtmlOfPages(OnePage({Text(100, 200, 100, "a<b & \"c\"")}), "T<1>");
  EXPECT_NE(html.find("<title>T&lt;1&gt;</title>"), std::string::npos);
  EXPECT_NE(html.find("left:72.0pt;top:144.0pt;width:72.0pt"), std::string::npos) << html;
  EXPECT_NE(html.find(">a&lt;b &amp; &quot;c&quot;</div>"), std::string::npos);
}

TEST(PageExports, RtfHasATableRowPerLineAndASectionPerPage) {
  const std::string rtf = RtfOfPages(
      OnePage({Text(0, 0, 100, "{Я}"), Text(200, 2, 100, "b"), Text(0, 50, 100, "c")}, 2));
  EXPECT_NE(rtf.find("\\{\\u1071?\\}\\cell"), std::string::npos) << rtf;
  size_t rows = 0;
  for (size_t at = rtf.find("\\row"); at != std::string::npos; at = rtf.find("\\row", at + 1))
    ++rows;
  EXPECT_EQ(rows, 4u);  // two lines on each of two pages
  // The line feed in the search text keeps \sectd from matching.
  EXPECT_NE(rtf.find("\\sect\n"), std::string::npos);
}

}  // namespace
}  // namespace quillon
