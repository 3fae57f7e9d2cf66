#include "terminal/screen/cell.h"

#include <gtest/gtest.h>

namespace terminal::screen {
namespace {

TEST(AttrColor, MapsTheSixteenIndicesAndBlackOutside) {
  struct Case {
    int index;
    unsigned r, g, b;
  } cases[] = {{0, 0, 0, 0},       {1, 0, 0, 128}, {4, 128, 0, 0},    {7, 212, 208, 200},
               {8, 128, 128, 128}, {9, 0, 0, 255}, {14, 255, 255, 0}, {15, 255, 255, 255},
               {16, 0, 0, 0},      {-1, 0, 0, 0},  {300, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Rgb rgb = attr_color(c.index);
    EXPECT_EQ(rgb_red(rgb), c.r);
    EXPECT_EQ(rgb_green(rgb), c.g);
    EXPECT_EQ(rgb_blue(rgb), c.b);
  }
}

TEST(Attribute, SplitsForegroundAndBackground) {
  EXPECT_EQ(attr_foreground(0x1E), 14);  // yellow
  EXPECT_EQ(attr_background(0x1E), 1);   // on blue
  EXPECT_EQ(attr_foreground(0x7F), 15);  // white
  EXPECT_EQ(attr_background(0x7F), 7);   // on light grey
  EXPECT_EQ(attr_color(attr_background(0x7F)), make_rgb(212, 208, 200));
  EXPECT_EQ(attr_background(0x0F), 0);
  // Bits above the byte stay in the background index, which is then black.
  EXPECT_EQ(attr_background(0x123), 0x12);
  // 0x123 is 291; less its low 4 bits, 3, it is 288, and 288 / 16 is 18, outside the 16 colours.
  EXPECT_EQ(attr_color(attr_background(0x123)), make_rgb(0, 0, 0));
}

// Values differ from what clear_cell assigns, so a reset field and a kept one can be told apart.
// BackPictureTransparency is 3 because the reset value there is 1.
FCHAR_INFO rich_cell() {
  FCHAR_INFO c;
  c.IsUnicode = 1;
  c.Char = 0x416;
  c.Attr = 0x1E;
  c.PointerShape = -21;
  c.Dirty = 1;
  c.BackPicture = CellText("back.bmp");
  c.BackPictureAttr = 0x22;
  c.BackPicturePlace = 4;
  c.BackPictureTransparency = 3;
  c.LineLeft = c.LineTop = c.LineRight = c.LineBottom = 2;
  c.LineColor = make_rgb(1, 2, 3);
  c.LineFill = 1;
  c.LineFillColor = make_rgb(4, 5, 6);
  c.Picture = CellText("logo.jpg");
  c.PictureStore = 1;
  c.PictureWidth = 3;
  c.PictureHeight = 2;
  c.PictureCol = 2;
  c.PictureRow = 1;
  c.PictureStretch = 1;
  c.PictureTransparency = 2;
  c.PictureFlag = 1;
  c.PictureHAlign = 1;
  c.PictureVAlign = 2;
  c.PictureFit = 1;
  for (int i = 0; i < 4; ++i) {
    c.PictureExtra[i] = 100 + i;
    c.Extra1[i] = std::int16_t(10 + i);
    c.Extra2[i] = std::int16_t(20 + i);
  }
  c.Extra1Text = CellText("42");
  c.Extra2Text = CellText("43");
  return c;
}

// The kept fields still count in same_content, so two cleared cells with different histories can
// compare unequal.
TEST(ClearCell, ResetsTheTextAndDecorationsAndKeepsTheRest) {
  FCHAR_INFO c = rich_cell();
  clear_cell(c);
  EXPECT_EQ(c.IsUnicode, 0);
  EXPECT_EQ(c.Char, 0);
  EXPECT_EQ(c.Attr, 0);
  EXPECT_EQ(c.PointerShape, 0);
  EXPECT_TRUE(c.BackPicture.empty());
  EXPECT_EQ(c.BackPictureTransparency, 1);  // not 0
  // With no negative line styles, a zero sum means that all four sides are zero.
  EXPECT_EQ(c.LineLeft + c.LineTop + c.LineRight + c.LineBottom, 0);
  EXPECT_EQ(c.LineFill, 0);
  EXPECT_TRUE(c.Picture.empty());
  EXPECT_TRUE(c.Extra1Text.empty());
  EXPECT_TRUE(c.Extra2Text.empty());
  // Kept:
  EXPECT_EQ(c.Dirty, 1);
  EXPECT_EQ(c.BackPictureAttr, 0x22);
  EXPECT_EQ(c.BackPicturePlace, 4);
  EXPECT_EQ(c.LineColor, make_rgb(1, 2, 3));
  EXPECT_EQ(c.LineFillColor, make_rgb(4, 5, 6));
  EXPECT_EQ(c.PictureStore, 1);
  EXPECT_EQ(c.PictureWidth, 3);
  EXPECT_EQ(c.PictureFit, 1);
  EXPECT_EQ(c.PictureExtra[3], 103);
  EXPECT_EQ(c.Extra1[0], 10);
  EXPECT_EQ(c.Extra2[3], 23);
}

TEST(CellEquality, IgnoresUnicodeFlagDirtyAndPictureExtraOnly) {
  const FCHAR_INFO base = rich_cell();
  FCHAR_INFO other = base;
  other.IsUnicode = 0;
  other.Dirty = 0;
  other.PictureExtra[2] = -7;
  EXPECT_TRUE(same_content(base, other));
  // The IsUnicode or the PictureExtra change alone would make this false; Dirty plays no part.
  EXPECT_FALSE(same_drawing(base, other));

  // Every other field counts.
  using Change = void (*)(FCHAR_INFO&);
  // Captureless lambdas convert to function pointers, so each row is one edit. Where a row assigns
  // a value, it must differ from the one in rich_cell: LineBottom goes from 2 to 1, Extra1Text
  // from 42 to 41.
  const Change changes[] = {
      [](FCHAR_INFO& c) { c.Char++; },
      [](FCHAR_INFO& c) { c.Attr++; },
      [](FCHAR_INFO& c) { c.PointerShape++; },
      [](FCHAR_INFO& c) { c.BackPicture = CellText("other.bmp"); },
      [](FCHAR_INFO& c) { c.BackPictureAttr++; },
      [](FCHAR_INFO& c) { c.BackPicturePlace++; },
      [](FCHAR_INFO& c) { c.BackPictureTransparency++; },
      [](FCHAR_INFO& c) { c.LineBottom = 1; },
      [](FCHAR_INFO& c) { c.LineColor++; },
      [](FCHAR_INFO& c) { c.LineFill = 0; },
      [](FCHAR_INFO& c) { c.LineFillColor++; },
      [](FCHAR_INFO& c) { c.Picture = CellText(); },
      [](FCHAR_INFO& c) { c.PictureStore = 0; },
      [](FCHAR_INFO& c) { c.PictureRow++; },
      [](FCHAR_INFO& c) { c.PictureFlag = 0; },
      [](FCHAR_INFO& c) { c.PictureVAlign = 0; },
      [](FCHAR_INFO& c) { c.PictureFit = 0; },
      [](FCHAR_INFO& c) { c.Extra1[2]++; },
      [](FCHAR_INFO& c) { c.Extra1Text = CellText("41"); },
      [](FCHAR_INFO& c) { c.Extra2[0]++; },
      [](FCHAR_INFO& c) { c.Extra2Text = CellText(); },
  };
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(i);
    // A fresh copy each time keeps one edit from hiding another.
    FCHAR_INFO changed = base;
    changes[i](changed);
    EXPECT_FALSE(same_content(base, changed));
  }
}

// Equality compares handles, so a and b match because the second constructor finds the pool entry
// of the first. The lookup is by exact text, which keeps the capitalised name apart.
TEST(CellText, InternsEqualTextsToOneHandle) {
  CellText a("picture.bmp"), b(std::string("picture.bmp")), c("Picture.bmp");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(a.str(), "picture.bmp");
  EXPECT_TRUE(CellText("").empty());
  EXPECT_EQ(CellText("").str(), "");
}

}  // namespace
}  // namespace terminal::screen
