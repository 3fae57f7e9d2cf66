// Pictures on the renderer's pixels: the parts of background pictures by
// place and transparency, large pictures fitted, aligned, stretched and
// filled, the cursor under a picture and the glyph cache after a
// replacement.
#include "terminal/screen/pictures/picture_painter.h"

#include <gtest/gtest.h>

#include "terminal/screen/pictures/picture_samples.h"
#include "terminal/screen/screen_model.h"
#include "tests/qt_app.h"

namespace terminal::screen {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Pixel (x, y) of the gradient picture: red x, green y.
QImage gradient(int w, int h) {
  // Coordinates must stay below 256 to fit a colour channel; within that, a pixel's colour tells
  // which picture pixel it was copied from.
  QImage i(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) i.setPixel(x, y, qRgb(x, y, 77));
  return i;
}

// The stores take encoded file bytes, not images. BMP is lossless, so the tests can compare exact
// colours after decoding.
Bytes bmp(const QImage& image, const char* format = "BMP") {
  return samples::file_of(image, format);
}
using samples::solid;

// Cells of 10 x 20 pixels, no insets.
class PictureScreen {
 public:
  PictureScreen(int cols, int rows) : model(cols, rows), painter(stores, renderer) {
    // Fonts need a Qt application object, so it has to exist before the QFont below is made.
    tests::QtApp();
    renderer.reset(QFont("Liberation Mono", 10), CellGeometry{10, 20, 0, 0, 0, 0}, cols, rows);
    renderer.set_picture_layer(&painter);
    // Links the stores to the renderer: storing a background picture makes the renderer drop
    // drawings made from the old one.
    stores.on_changed([this] { renderer.pictures_changed(); });
    model.set_renderer(&renderer);
    model.hide_cursor();
    // Draws the whole empty screen once, so cells that a test leaves alone show a known background
    // rather than an undrawn buffer.
    model.invalidate_rect(0, 0, cols - 1, rows - 1);
    model.EndScrOut();
  }
  // A failed ASSERT in a helper returns from the helper only; the test itself goes on with the
  // picture not stored.
  void back(const std::string& name, const QImage& picture) {
    const Bytes b = bmp(picture);
    ASSERT_TRUE(stores.store_back_picture(name, "BMP", b.data(), b.size()));
  }
  // The type is passed apart from the bytes because the store decides by the type, not the
  // content, whether to decode.
  void large(const std::string& name, const Bytes& b, const std::string& type = "BMP") {
    ASSERT_TRUE(stores.store_large_picture(0, name, type, b.data(), b.size()));
  }
  // Only marks the cell and its rectangle as dirty; pixels change at the next draw().
  void set(int x, int y, FCHAR_INFO c) {
    c.Dirty = 1;
    model.set_cell(x, y, c);
    model.add_dirty_rect(x, y, x, y, false);
  }
  // The cells of a block of w x h cells at (x, y), all naming `name`.
  void block(int x, int y, int w, int h, const std::string& name, FCHAR_INFO options) {
    options.Picture = CellText(name);
    options.PictureWidth = std::int16_t(w);
    options.PictureHeight = std::int16_t(h);
    // Parts count from 1, so part (1, 1) lands on cell (x, y) and, in a 4 x 2 block at (0, 0),
    // part (4, 2) on cell (3, 1).
    for (int r = 1; r <= h; ++r)
      for (int c = 1; c <= w; ++c) {
        options.PictureCol = std::int16_t(c);
        options.PictureRow = std::int16_t(r);
        set(x + c - 1, y + r - 1, options);
      }
  }
  void draw() { model.EndScrOut(); }
  // Takes pixels, not cells: cell (1, 1) covers x 10 to 19 and y 20 to 39.
  QRgb at(int px, int py) const { return renderer.back_buffer().pixel(px, py); }

  ScreenModel model;
  CellRenderer renderer;
  PictureStores stores;
  // Declared after the stores and the renderer, since it keeps references to both and must be
  // destroyed before them.
  PicturePainter painter;
};

// The background index is the high hex digit of the attribute: 0x10 gives navy, 0x40 maroon.
FCHAR_INFO back_cell(const std::string& name, int place, int transparency,
                     std::uint16_t attr = 0x10) {
  FCHAR_INFO c;
  c.BackPicture = CellText(name);
  c.BackPicturePlace = std::int16_t(place);
  c.BackPictureTransparency = std::int16_t(transparency);
  c.BackPictureAttr = attr;  // background index 1: navy
  return c;
}

const QRgb kNavy = qRgb(0, 0, 128);

struct PlaceCase {
  int place;
  QPoint from;  // the picture pixel at the cell's top-left
};

class BackPicturePlaces : public ::testing::TestWithParam<PlaceCase> {};

// A 100 x 40 picture behind a 10 x 20 cell: w = 90, h = 20.
TEST_P(BackPicturePlaces, ShowTheirPartOfThePicture) {
  const PlaceCase& c = GetParam();
  PictureScreen s(4, 2);
  s.back("grad", gradient(100, 40));
  s.set(1, 1, back_cell("grad", c.place, 0));
  s.draw();
  // Checks the first and last pixel of cell (1, 1), which shows that the part is copied unscaled.
  // Place 6 starts at (90, 20) and so ends at (99, 39), the picture's last pixel.
  EXPECT_EQ(s.at(10, 20), qRgb(c.from.x(), c.from.y(), 77));
  EXPECT_EQ(s.at(19, 39), qRgb(c.from.x() + 9, c.from.y() + 19, 77));
}

// The far offsets are picture size less cell size, 100 - 10 = 90 and 40 - 20 = 20, and the centre
// is half of each. Test names may not hold a minus sign, so 3 is added: place -3 is reported as
// place0 and place 0 as place3.
INSTANTIATE_TEST_SUITE_P(
    Places, BackPicturePlaces,
    ::testing::Values(PlaceCase{0, {45, 10}}, PlaceCase{1, {0, 10}}, PlaceCase{2, {0, 0}},
                      PlaceCase{3, {45, 0}}, PlaceCase{4, {90, 0}}, PlaceCase{5, {90, 10}},
                      PlaceCase{6, {90, 20}}, PlaceCase{7, {45, 20}}, PlaceCase{8, {0, 20}},
                      // Places outside 0..8 show the centre.
                      PlaceCase{9, {45, 10}}, PlaceCase{-3, {45, 10}}),
    [](const auto& info) { return "place" + std::to_string(info.param.place + 3); });

// The picture is 10 pixels high in a cell of 20, so its top row lands on pixel row 20 - 10 = 10
// and the rows above keep the cell's background.
TEST(BackPicture, PlaceSevenShowsALowPictureAtTheCellBottom) {
  PictureScreen s(2, 1);
  s.back("low", gradient(10, 10));
  s.set(0, 0, back_cell("low", 7, 0));
  s.draw();
  EXPECT_EQ(s.at(3, 9), kNavy);
  EXPECT_EQ(s.at(3, 10), qRgb(3, 0, 77));
  EXPECT_EQ(s.at(3, 19), qRgb(3, 9, 77));
}

TEST(BackPicture, TransparencyLeavesOutTheCornerColour) {
  // White picture with a red top-left quarter; each corner value keys one
  // corner's colour.
  QImage p = solid(20, 40, qRgb(255, 255, 255));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 10; ++x) p.setPixel(x, y, qRgb(255, 0, 0));
  struct Case {
    int transparency;
    QRgb red_part, white_part;
  };
  // Corners 1 and 3 are white and corner 2 is red, so the keyed half turns navy and the other
  // stays. Value 5 names no corner and takes nothing out.
  for (const Case& c :
       {Case{0, qRgb(255, 0, 0), qRgb(255, 255, 255)}, Case{1, qRgb(255, 0, 0), kNavy},
        Case{2, kNavy, qRgb(255, 255, 255)}, Case{3, qRgb(255, 0, 0), kNavy},
        Case{5, qRgb(255, 0, 0), qRgb(255, 255, 255)}}) {
    SCOPED_TRACE(c.transparency);
    PictureScreen s(2, 2);
    s.back("p", p);
    s.set(0, 0, back_cell("p", 2, c.transparency));  // the top-left part: red
    // Place 6 starts at (20 - 10, 40 - 20) = (10, 20), so screen pixel (15, 30) shows picture
    // pixel (15, 30), in the white part.
    s.set(1, 1, back_cell("p", 6, c.transparency));  // the bottom-right part: white
    s.draw();
    EXPECT_EQ(s.at(5, 10), c.red_part);
    EXPECT_EQ(s.at(15, 30), c.white_part);
  }
}

TEST(BackPicture, AMissingPictureShowsTheBackgroundColour) {
  PictureScreen s(1, 1);
  s.set(0, 0, back_cell("nowhere", 0, 0, 0x40));
  s.draw();
  EXPECT_EQ(s.at(5, 5), qRgb(128, 0, 0));
}

// Both cells have equal content, so a cached drawing of the first would fit the second. The first
// must really be drawn red, or the green check would prove nothing about the cache.
TEST(BackPicture, AReplacedPictureIsNotDrawnFromTheCache) {
  PictureScreen s(2, 1);
  s.back("p", solid(10, 20, qRgb(255, 0, 0)));
  s.set(0, 0, back_cell("p", 0, 0));
  s.draw();
  ASSERT_EQ(s.at(5, 5), qRgb(255, 0, 0));
  s.back("p", solid(10, 20, qRgb(0, 255, 0)));
  s.set(1, 0, back_cell("p", 0, 0));  // the same cell content, drawn anew
  s.draw();
  EXPECT_EQ(s.at(15, 5), qRgb(0, 255, 0));
}

// --- large pictures: a 400 x 300 picture in a block of 20 x 10 cells ---------------

struct LargeCase {
  // The name becomes the test's suffix. Alignment 0 is left or top, 1 the middle, 2 right or
  // bottom.
  const char* name;
  int stretch, fit, halign, valign;
  // Block pixels: inside the picture, and white (outside D).
  std::vector<QPoint> picture, white;
};

class LargePictures : public ::testing::TestWithParam<LargeCase> {};

TEST_P(LargePictures, ArePlacedInTheirBlock) {
  const LargeCase& c = GetParam();
  PictureScreen s(20, 10);
  s.large("logo", bmp(solid(400, 300, qRgb(0, 200, 0))));
  FCHAR_INFO o;
  o.PictureStretch = std::uint8_t(c.stretch);
  o.PictureFit = std::uint8_t(c.fit);
  o.PictureHAlign = std::uint8_t(c.halign);
  o.PictureVAlign = std::uint8_t(c.valign);
  s.block(0, 0, 20, 10, "logo", o);
  s.draw();
  for (QPoint p : c.picture)
    EXPECT_EQ(s.at(p.x(), p.y()), qRgb(0, 200, 0)) << p.x() << "," << p.y();
  for (QPoint p : c.white)
    EXPECT_EQ(s.at(p.x(), p.y()), qRgb(255, 255, 255)) << p.x() << "," << p.y();
}

// The block is 200 x 200 pixels. Fitting 400 x 300 halves it to 200 x 150 and leaves 50 rows free:
// all below for top, 25 on each side for the middle, all above for bottom.
INSTANTIATE_TEST_SUITE_P(
    Options, LargePictures,
    ::testing::Values(
        // Fit: 200 x 150 at the top.
        LargeCase{"fit", 0, 1, 0, 0, {{0, 0}, {199, 149}}, {{0, 150}, {199, 199}}},
        // Centred vertically: from 25 pixels down.
        LargeCase{"fit_centred", 0, 1, 0, 1, {{0, 25}, {199, 174}}, {{0, 24}, {0, 175}}},
        LargeCase{"fit_bottom", 0, 1, 0, 2, {{0, 50}, {199, 199}}, {{0, 49}}},
        // Stretch: the whole block.
        LargeCase{"stretch", 1, 1, 0, 0, {{0, 0}, {199, 199}, {100, 190}}, {}},
        // No fit: cut to the block.
        LargeCase{"cut", 0, 0, 2, 2, {{0, 0}, {199, 199}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The picture keeps its 50 x 40 size: right alignment starts it at x = 200 - 50 = 150, and
// centring at y = (200 - 40) / 2 = 80, so its last row is 119.
TEST(LargePicture, APictureSmallerThanTheBlockIsAlignedAndFilled) {
  PictureScreen s(20, 10);
  s.large("dot", bmp(solid(50, 40, qRgb(200, 0, 0))));
  FCHAR_INFO o;
  o.PictureHAlign = 2;
  o.PictureVAlign = 1;
  o.Attr = 0x10;
  s.block(0, 0, 20, 10, "dot", o);
  s.draw();
  EXPECT_EQ(s.at(150, 80), qRgb(200, 0, 0));  // right edge at 200, from y = 80
  EXPECT_EQ(s.at(199, 119), qRgb(200, 0, 0));
  EXPECT_EQ(s.at(149, 100), qRgb(255, 255, 255));
  EXPECT_EQ(s.at(150, 79), qRgb(255, 255, 255));
}

// The bytes are a valid PNG, but the store does not load that type and keeps a null image. The
// name is still found, so the block is filled, unlike with an unknown name.
TEST(LargePicture, AnEmptyPictureDrawsOnlyItsBackgroundFill) {
  PictureScreen s(4, 2);
  const Bytes png = bmp(solid(8, 8, qRgb(0, 255, 0)), "PNG");
  s.large("png", png, "PNG");
  FCHAR_INFO o;
  o.Attr = 0x40;  // background maroon
  s.block(0, 0, 4, 2, "png", o);
  s.draw();
  EXPECT_EQ(s.at(0, 0), qRgb(128, 0, 0));
  EXPECT_EQ(s.at(39, 39), qRgb(128, 0, 0));
}

// The picture matches the 40 x 40 block. Its top-left corner is white, so the white border gives
// way to maroon while the blue square, pixels 10 to 29, stays.
TEST(LargePicture, TransparencyShowsTheFill) {
  PictureScreen s(4, 2);
  QImage p = solid(40, 40, qRgb(255, 255, 255));
  for (int y = 10; y < 30; ++y)
    for (int x = 10; x < 30; ++x) p.setPixel(x, y, qRgb(0, 0, 255));
  s.large("ring", bmp(p));
  FCHAR_INFO o;
  o.PictureTransparency = 2;
  o.PictureFit = 0;
  o.Attr = 0x40;
  s.block(0, 0, 4, 2, "ring", o);
  s.draw();
  EXPECT_EQ(s.at(2, 2), qRgb(128, 0, 0));
  EXPECT_EQ(s.at(20, 20), qRgb(0, 0, 255));
}

// Part (2, 1) on cell (1, 0) puts the block's corner at cell (0, 0). Pixels 5 and 25 lie in the
// block too, but their cells were not registered and keep the first drawing.
TEST(LargePicture, OnlyDirtyCellsOfTheBlockAreDrawn) {
  PictureScreen s(4, 2);
  s.large("g", bmp(solid(40, 40, qRgb(0, 200, 0))));
  FCHAR_INFO o;
  o.Picture = CellText("g");
  o.PictureWidth = 4;
  o.PictureHeight = 2;
  o.PictureCol = 2;
  o.PictureRow = 1;
  s.set(1, 0, o);  // one part only
  s.draw();
  EXPECT_EQ(s.at(15, 5), qRgb(0, 200, 0));
  EXPECT_EQ(s.at(5, 5), qRgb(255, 255, 255));
  EXPECT_EQ(s.at(25, 5), qRgb(255, 255, 255));
}

TEST(LargePicture, CoversTheCursor) {
  PictureScreen s(4, 2);
  s.large("g", bmp(solid(40, 40, qRgb(0, 200, 0))));
  s.block(0, 0, 4, 2, "g", FCHAR_INFO{});
  s.model.goto_xy_cur(1, 1);
  s.model.show_cursor(80);
  s.draw();
  // Scans the full height of cell (1, 1), since a cursor may take up only some of its rows.
  for (int py = 20; py < 40; ++py) EXPECT_EQ(s.at(15, py), qRgb(0, 200, 0)) << py;
}

// The lookup returns null here, so no fill or picture is drawn over the cells. The space leaves no
// glyph pixels to disturb the check.
TEST(LargePicture, AnUnknownNameLeavesTheCellsDrawing) {
  PictureScreen s(2, 1);
  FCHAR_INFO o;
  o.Attr = 0x40;
  o.Char = ' ';
  s.block(0, 0, 2, 1, "none", o);
  s.draw();
  EXPECT_EQ(s.at(5, 5), qRgb(128, 0, 0));
}

// Stretched in full, the picture would be 327670 x 655340 pixels, about 859 GB at 4 bytes each, so
// the test can pass only if the work is bounded by the visible cells.
TEST(LargePicture, AHugeBlockAllocatesNothingOfItsSize) {
  PictureScreen s(2, 1);
  s.large("g", bmp(solid(40, 40, qRgb(0, 200, 0))));
  FCHAR_INFO o;
  o.PictureStretch = 1;
  o.Picture = CellText("g");
  o.PictureWidth = 32767;
  o.PictureHeight = 32767;
  o.PictureCol = 1;
  o.PictureRow = 1;
  s.set(0, 0, o);
  s.draw();
  EXPECT_EQ(s.at(5, 5), qRgb(0, 200, 0));
}

}  // namespace
}  // namespace terminal::screen
