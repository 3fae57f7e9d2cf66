/*
 * Checks page cutting and row extraction with tables of small texts, then the millimetre and point
 * conversions that feed LinesPerPage. PageRows is tested on tables that Paginate made, so a fault
 * in cutting can show up in both groups.
 */
#include "vidette/pagination.h"

#include <gtest/gtest.h>

#include "vidette/printer_metrics.h"

namespace vidette {
namespace {

constexpr char kEsc = 27;

// Each line has its own text and no break character, so only the line count can close a page.
TextLines Numbered(int count) {
  TextLines lines;
  for (int i = 0; i < count; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

struct PaginateCase {
  const char* name;
  TextLines lines;
  int linesPerPage;
  PageTable pages;
};

TEST(Paginate, TableOfCases) {
  const std::string esc(1, kEsc);
  const PaginateCase cases[] = {
      {"empty file is one empty page", {}, 5, {{0, -1}}},
      {"one line", {"a"}, 5, {{0, 0}}},
      {"two lines whatever L", {"a", "b"}, 0, {{0, 1}}},
      {"break in first line starts no page", {esc + "a", "b", "c"}, 5, {{0, 2}}},
      {"break in last line starts no page", {"a", "b", "c" + esc}, 5, {{0, 2}}},
      {"break-only line starts a page", {"a", esc, "b", "c"}, 5, {{0, 0}, {1, 3}}},
      {"break inside a line", {"a", "b", "x" + esc + "y", "c"}, 5, {{0, 1}, {2, 3}}},
      {"L + 1 lines a page", Numbered(9), 2, {{0, 2}, {3, 5}, {6, 8}}},
      {"last page may hold one more", Numbered(10), 2, {{0, 2}, {3, 5}, {6, 9}}},
      {"L of zero: one line a page", Numbered(4), 0, {{0, 0}, {1, 1}, {2, 3}}},
      {"negative L behaves like zero", Numbered(3), -7, {{0, 0}, {1, 2}}},
      {"break resets the count", {"a", "b", esc, "c", "d", "e", "f"}, 2, {{0, 1}, {2, 4}, {5, 6}}},
      {"consecutive breaks", {"a", esc, esc, "b"}, 9, {{0, 0}, {1, 1}, {2, 3}}},
      {"TAB is no break", {"a", "\t", "b"}, 9, {{0, 2}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Paginate(c.lines, c.linesPerPage, kEsc), c.pages) << c.name;
}

// With form feed as the break, the line holding character 27 is ordinary text and stays inside the
// second page.
TEST(Paginate, FormFeedAsBreakCharacter) {
  const TextLines lines{"a", "\f", "b", "\x1b", "c"};
  EXPECT_EQ(Paginate(lines, 9, '\f'), (PageTable{{0, 0}, {1, 4}}));
}

struct RowsCase {
  const char* name;
  TextLines lines;
  int page;
  std::vector<std::string> rows;
};

TEST(PageRows, TableOfCases) {
  const std::string esc(1, kEsc);
  const RowsCase cases[] = {
      {"empty page", {}, 1, {}},
      {"break-only line takes no row", {"a", esc, "b"}, 2, {"b"}},
      {"break removed inside a line", {"a", "x" + esc + "y"}, 1, {"a", "xy"}},
      {"TABs removed, not expanded", {"\ta\tb\t"}, 1, {"ab"}},
      {"break at the end of the last line", {"a", "b" + esc}, 1, {"a", "b"}},
      {"empty line keeps its row", {"a", "", "b"}, 1, {"a", "", "b"}},
      {"page out of range", {"a"}, 2, {}},
      {"page zero", {"a"}, 0, {}},
      {"8-bit bytes kept", {"\x80\x9f\xe0"}, 1, {"\x80\x9f\xe0"}},
  };
  for (const auto& c : cases) {
    // The limit of 50 is far above these texts, so pages here come from break characters alone.
    const PageTable pages = Paginate(c.lines, 50, kEsc);
    EXPECT_EQ(PageRows(c.lines, pages, c.page, kEsc), c.rows) << c.name;
  }
}

// The second page is the range {2, 4}, three lines, yet it gives two rows: the break line vanishes
// and "c" moves up to the top.
TEST(PageRows, BreakOnlyLineOpeningAPageDrawsFromTheFirstRow) {
  const TextLines lines{"a", "b", "\x1b", "c", "d"};
  const PageTable pages = Paginate(lines, 50, kEsc);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(PageRows(lines, pages, 1, kEsc), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(PageRows(lines, pages, 2, kEsc), (std::vector<std::string>{"c", "d"}));
}

// 2400 / 203 and 3300 / 279 are both about 11.8 and are cut to 11, not rounded. The margins follow
// from that: 10 * 11 = 110 and 15 * 11 = 165. The page then holds 3025 / 42 = 72 lines.
TEST(PrinterMetrics, IntegerPixelsPerMillimetre) {
  const DeviceCaps caps{2400, 3300, 203, 279, 300, 300};
  const PrinterMetrics m = ComputeMetrics(caps, {10, 10, 15}, 42);
  EXPECT_EQ(m.pxPerMmX, 11);
  EXPECT_EQ(m.pxPerMmY, 11);
  EXPECT_EQ(m.leftPx, 110);
  EXPECT_EQ(m.topPx, 110);
  EXPECT_EQ(m.bottomPx, 165);
  EXPECT_EQ(m.lineHeightPx, 42);
  EXPECT_EQ(LinesPerPage(3300, m.topPx, m.bottomPx, m.lineHeightPx), (3300 - 110 - 165) / 42);
}

// A size of 0 mm gives 0 pixels per millimetre and so no margins, while the line height is raised
// to 1. Points are rounded, unlike the millimetres: 10 * 1200 / 72 = 166.7 becomes 167.
TEST(PrinterMetrics, DeviceWithoutSizeOrLineHeightDoesNotDivideByZero) {
  const PrinterMetrics m = ComputeMetrics({100, 100, 0, 0, 72, 72}, {10, 10, 10}, 0);
  EXPECT_EQ(m.pxPerMmX, 0);
  EXPECT_EQ(m.leftPx, 0);
  EXPECT_EQ(m.lineHeightPx, 1);
  EXPECT_EQ(LinesPerPage(100, 0, 0, 0), 100);
  EXPECT_EQ(PointsToPixels(10, 1200), 167);
  EXPECT_EQ(PointsToPixels(12, 96), 16);
}

}  // namespace
}  // namespace vidette
