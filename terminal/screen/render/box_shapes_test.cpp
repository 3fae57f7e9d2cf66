/*
 * Renders shapes with box_mask and checks them in three ways: the runs of set pixels along the
 * cell's edges, the whole cell as text art, and pixel counts or single pixels for shades and
 * blocks. Mask wraps the returned bytes and does the reading. The edge test works out the stroke
 * positions for itself from box_line_width, so a change to where box_mask puts its strokes has to
 * be matched there and in the drawings.
 */
#include "terminal/screen/render/box_shapes.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"

namespace terminal::screen {
namespace {

struct Mask {
  int w, h;
  std::vector<std::uint8_t> px;
  // No range check: x must lie in 0..w-1 and y in 0..h-1. Any non-zero byte counts as set, so
  // partial coverage would read as full.
  bool on(int x, int y) const { return px[std::size_t(y) * w + x] != 0; }
  // The runs of set pixels along one edge, as "start:length" items.
  std::string edge(char side) const {
    std::string out;
    const int n = (side == 'u' || side == 'd') ? w : h;
    int run = -1;
    // Goes one step past the last pixel, where `set` stays false, so that a run reaching the
    // corner is closed too. Columns 1 and 5 set on an edge of 8 pixels give "1:1 5:1 "; an edge
    // with nothing set gives an empty string.
    for (int i = 0; i <= n; ++i) {
      bool set = false;
      if (i < n) {
        switch (side) {
          case 'u': set = on(i, 0); break;
          case 'd': set = on(i, h - 1); break;
          case 'l': set = on(0, i); break;
          case 'r': set = on(w - 1, i); break;
        }
      }
      if (set && run < 0) run = i;
      if (!set && run >= 0) {
        out += std::to_string(run) + ":" + std::to_string(i - run) + " ";
        run = -1;
      }
    }
    return out;
  }
  std::string art() const {
    std::string s;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) s += on(x, y) ? '#' : '.';
      s += '\n';
    }
    return s;
  }
};

Mask MaskOf(char32_t g, int w, int h) { return Mask{w, h, box_mask(g, w, h)}; }

// Every line character of code page 866 with its arms (up, right, down,
// left; 0 none, 1 single, 2 double).
const struct {
  unsigned char byte;
  // "1210" for byte 198 reads: single up, double right, single down, nothing left.
  const char* urdl;
} kLines[] = {
    {179, "1010"}, {180, "1011"}, {181, "1012"}, {182, "2021"}, {183, "0021"}, {184, "0012"},
    {185, "2022"}, {186, "2020"}, {187, "0022"}, {188, "2002"}, {189, "2001"}, {190, "1002"},
    {191, "0011"}, {192, "1100"}, {193, "1101"}, {194, "0111"}, {195, "1110"}, {196, "0101"},
    {197, "1111"}, {198, "1210"}, {199, "2120"}, {200, "2200"}, {201, "0220"}, {202, "2202"},
    {203, "0222"}, {204, "2220"}, {205, "0202"}, {206, "2222"}, {207, "1202"}, {208, "2101"},
    {209, "0212"}, {210, "0121"}, {211, "2100"}, {212, "1200"}, {213, "0210"}, {214, "0120"},
    {215, "2121"}, {216, "1212"}, {217, "1001"}, {218, "0110"},
};

TEST(BoxShapes, ArmsReachTheEdgesWhereTheNeighboursLinesAre) {
  for (auto [w, h] : {std::pair{8, 16}, std::pair{11, 22}, std::pair{20, 41}}) {
    const int lt = box_line_width(w, h);
    for (const auto& line : kLines) {
      const char32_t g = box_glyph(false, line.byte);
      ASSERT_NE(g, 0u) << int(line.byte);
      const Mask m = MaskOf(g, w, h);
      const int u = line.urdl[0] - '0', r = line.urdl[1] - '0', dn = line.urdl[2] - '0',
                l = line.urdl[3] - '0';
      // Double strokes sit d pixels either side of the single line; d is
      // the same along both axes.
      const int cx = (w - lt) / 2, cy = (h - lt) / 2;
      // With cx and cy in the minimum, c - d cannot fall below 0 in a narrow cell. For lt 1 in a
      // cell of 8 x 12, cx is 3, cy is 5 and d is 2: double strokes lie in columns 1 and 5 and
      // rows 3 and 7, as in the drawings of the next test.
      const int d = std::min({lt + std::max(1, lt), cx, cy});
      // Builds the expected text in the form Mask::edge returns, trailing space included, because
      // the strings are compared whole.
      auto edge = [&](int weight, int c) -> std::string {
        if (weight == 0) return "";
        if (weight == 1) return std::to_string(c) + ":" + std::to_string(lt) + " ";
        return std::to_string(c - d) + ":" + std::to_string(lt) + " " + std::to_string(c + d) +
               ":" + std::to_string(lt) + " ";
      };
      SCOPED_TRACE(std::to_string(line.byte) + " at " + std::to_string(w) + "x" +
                   std::to_string(h) + "\n" + m.art());
      EXPECT_EQ(m.edge('u'), edge(u, cx));
      EXPECT_EQ(m.edge('d'), edge(dn, cx));
      EXPECT_EQ(m.edge('l'), edge(l, cy));
      EXPECT_EQ(m.edge('r'), edge(r, cy));
    }
  }
}

TEST(BoxShapes, CornersAndCrossingsJoinAsTheCharactersShow) {
  // The outer strokes meet at column 1, row 3 and the inner ones at column 5, row 7, so one corner
  // nests in the other without touching it.
  EXPECT_EQ(MaskOf(U'╔', 8, 12).art(),
            "........\n"
            "........\n"
            "........\n"
            ".#######\n"
            ".#......\n"
            ".#......\n"
            ".#......\n"
            ".#...###\n"
            ".#...#..\n"
            ".#...#..\n"
            ".#...#..\n"
            ".#...#..\n");
  // The strokes break off where they meet the crossing pair, which leaves rows 4 to 6 and columns
  // 2 to 4 empty.
  EXPECT_EQ(MaskOf(U'╬', 8, 12).art(),
            ".#...#..\n"
            ".#...#..\n"
            ".#...#..\n"
            "##...###\n"
            "........\n"
            "........\n"
            "........\n"
            "##...###\n"
            ".#...#..\n"
            ".#...#..\n"
            ".#...#..\n"
            ".#...#..\n");
  // The single stem in column 3 begins at the upper stroke, and both left strokes end on it.
  EXPECT_EQ(MaskOf(U'╕', 8, 12).art(),
            "........\n"
            "........\n"
            "........\n"
            "####....\n"
            "...#....\n"
            "...#....\n"
            "...#....\n"
            "####....\n"
            "...#....\n"
            "...#....\n"
            "...#....\n"
            "...#....\n");
  // The single arm in row 5 ends at the nearer upright, column 1, and leaves the gap between the
  // uprights open.
  EXPECT_EQ(MaskOf(U'╢', 8, 12).art(),
            ".#...#..\n"
            ".#...#..\n"
            ".#...#..\n"
            ".#...#..\n"
            ".#...#..\n"
            "##...#..\n"
            ".#...#..\n"
            ".#...#..\n"
            ".#...#..\n"
            ".#...#..\n"
            ".#...#..\n"
            ".#...#..\n");
}

TEST(BoxShapes, ShadesAndBlocks) {
  auto coverage = [](char32_t g) {
    const Mask m = MaskOf(g, 8, 16);
    int n = 0;
    for (auto p : m.px) n += p != 0;
    return n;
  };
  // Of the 128 pixels, the shades set a quarter, a half and three quarters, and the full block
  // sets them all.
  EXPECT_EQ(coverage(U'░'), 32);
  EXPECT_EQ(coverage(U'▒'), 64);
  EXPECT_EQ(coverage(U'▓'), 96);
  EXPECT_EQ(coverage(U'█'), 128);
  // The halves split before row 8 and before column 4, so opposite halves meet without a gap or an
  // overlap.
  const Mask lower = MaskOf(U'▄', 8, 16), left = MaskOf(U'▌', 8, 16);
  EXPECT_FALSE(lower.on(3, 7));
  EXPECT_TRUE(lower.on(3, 8));
  EXPECT_TRUE(left.on(3, 15));
  EXPECT_FALSE(left.on(4, 0));
  EXPECT_TRUE(MaskOf(U'▐', 8, 16).on(4, 0));
  EXPECT_TRUE(MaskOf(U'▀', 8, 16).on(0, 7));
  EXPECT_FALSE(MaskOf(U'▀', 8, 16).on(0, 8));
}

TEST(BoxShapes, WhichCellsAreBoxGlyphs) {
  for (int b = 0; b < 256; ++b) {
    const bool expected = b >= 176 && b <= 223;
    EXPECT_EQ(box_glyph(false, b) != 0, expected) << b;
    if (expected) {
      EXPECT_EQ(box_glyph(true, platform::ToUnicode(platform::CodePage::Cp866, b)),
                platform::ToUnicode(platform::CodePage::Cp866, b));
    }
  }
  EXPECT_EQ(box_glyph(true, 0x2550), U'═');
  EXPECT_EQ(box_glyph(true, 0x256C), U'╬');
  EXPECT_EQ(box_glyph(true, 0x2500), U'─');
  EXPECT_EQ(box_glyph(true, 0x256D), 0u);  // rounded corners are drawn by the font
  EXPECT_EQ(box_glyph(true, 'A'), 0u);
  EXPECT_EQ(box_glyph(true, 0xB3), 0u);  // a Unicode cell holds the code point itself
}

TEST(BoxShapes, TinyCellsStillHaveTheirLines) {
  const Mask m = MaskOf(U'╬', 1, 1);
  EXPECT_TRUE(m.on(0, 0));
  const Mask v = MaskOf(U'║', 3, 3);
  // Here cx is 1, which cuts d from 2 to 1: the strokes take the outer columns and the middle one
  // stays free.
  EXPECT_EQ(v.edge('u'), "0:1 2:1 ");
}

}  // namespace
}  // namespace terminal::screen
