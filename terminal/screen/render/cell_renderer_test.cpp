// The back buffer's pixels after drawing: colours, white empty cells, cursor
// bands, frame lines, box lines that meet across the cell margins, the glyph
// cache and scrolling.
#include "terminal/screen/render/cell_renderer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <memory>

#include "terminal/screen/render/box_shapes.h"
#include "terminal/screen/screen_model.h"

#include "tests/qt_app.h"

namespace terminal::screen {
namespace {

QRgb Rgb888(int r, int g, int b) { return qRgb(r, g, b); }

class Screen {
 public:
  Screen(int cols, int rows, int point_size = 10, bool emulation = false)
      : model(cols, rows), font("Courier New", point_size) {
    tests::QtApp();
    geometry = measure_cell(font, emulation);
    renderer.reset(font, geometry, cols, rows);
    model.set_renderer(&renderer);
    model.invalidate_rect(0, 0, cols - 1, rows - 1);
  }
  void Put(int x, int y, const std::string& text, std::uint16_t attr = 7) {
    model.put_string(x, y, reinterpret_cast<const std::uint8_t*>(text.data()),
                     static_cast<int>(text.size()), attr);
    model.invalidate_rect(x, y, x + static_cast<int>(text.size()) - 1, y);
  }
  void Set(int x, int y, const FCHAR_INFO& c) {
    model.set_cell(x, y, c);
    model.invalidate_rect(x, y, x, y);
  }
  // Pixel (px, py) of cell (x, y).
  QRgb At(int x, int y, int px, int py) const {
    return renderer.back_buffer().pixel(x * geometry.width + px, y * geometry.height + py);
  }
  // Pixels of the cell near `colour` (antialiased text has few exact ones).
  int Near(int x, int y, QRgb colour) const {
    int n = 0;
    for (int py = 0; py < geometry.height; ++py)
      for (int px = 0; px < geometry.width; ++px) {
        const QRgb p = At(x, y, px, py);
        n += std::abs(qRed(p) - qRed(colour)) + std::abs(qGreen(p) - qGreen(colour)) +
                 std::abs(qBlue(p) - qBlue(colour)) <
             90;
      }
    return n;
  }
  int Count(int x, int y, QRgb colour) const {
    int n = 0;
    for (int py = 0; py < geometry.height; ++py)
      for (int px = 0; px < geometry.width; ++px) n += At(x, y, px, py) == colour;
    return n;
  }
  QImage CellImage(int x, int y) const {
    return renderer.back_buffer().copy(x * geometry.width, y * geometry.height, geometry.width,
                                       geometry.height);
  }

  ScreenModel model;
  QFont font;
  CellGeometry geometry;
  CellRenderer renderer;
};

const QRgb kWhite = Rgb888(255, 255, 255);
const QRgb kGrey = Rgb888(212, 208, 200);
const QRgb kBlack = Rgb888(0, 0, 0);

TEST(CellGeometry, EmulationDecidesTheInsets) {
  tests::QtApp();
  const QFont font("Courier New", 10);
  const CellGeometry on = measure_cell(font, true), off = measure_cell(font, false);
  EXPECT_EQ(off.height, on.height + 4);
  EXPECT_EQ(off.width, on.width);
  EXPECT_EQ(off.top, 2);
  EXPECT_EQ(off.bottom, 2);
  EXPECT_EQ(on.top + on.bottom + on.left + on.right + off.left + off.right, 0);
  EXPECT_GT(on.width, 4);
  EXPECT_GT(on.height, on.width);
}

TEST(CellRenderer, AttributeColoursAndEmptyCells) {
  Screen s(4, 1);
  s.Put(0, 0, "W", 0x1E);
  s.Put(1, 0, "W", 0x7F);
  s.model.EndScrOut();
  EXPECT_EQ(s.At(0, 0, 0, 0), Rgb888(0, 0, 128));
  EXPECT_GT(s.Near(0, 0, Rgb888(255, 255, 0)), 5);  // yellow letter on blue
  EXPECT_EQ(s.At(1, 0, 0, 0), kGrey);
  EXPECT_GT(s.Near(1, 0, kWhite), 5);  // white letter on 212, 208, 200
  const int all = s.geometry.width * s.geometry.height;
  EXPECT_EQ(s.Count(2, 0, kWhite), all);  // Char 0: white
  EXPECT_EQ(s.Count(3, 0, kWhite), all);
  s.Put(2, 0, " ", 0x10);
  s.model.EndScrOut();
  EXPECT_EQ(s.Count(2, 0, Rgb888(0, 0, 128)), all);
}

TEST(CellRenderer, CursorBands) {
  struct Case {
    int size;
    bool visible;
    int band;  // rows, counted up from the text box's bottom
  };
  Screen probe(2, 1);
  const int h = probe.geometry.height;
  const Case cases[] = {
      {1, true, 1}, {50, true, h / 2}, {80, true, h - 2}, {30, true, h / 2}, {50, false, 0}};
  for (const Case& c : cases) {
    Screen s(2, 1);
    s.Put(0, 0, " ", 0x07);
    s.model.goto_xy_cur(0, 0);
    if (c.visible)
      s.model.show_cursor(c.size);
    else
      s.model.hide_cursor();
    s.model.EndScrOut();
    const int bottom = s.geometry.text_bottom();
    for (int py = 0; py < h; ++py) {
      const bool in_band = py < bottom && py >= bottom - c.band;
      EXPECT_EQ(s.At(0, 0, s.geometry.width / 2, py), in_band ? kGrey : kBlack)
          << "size " << c.size << " row " << py;
    }
  }
}

TEST(CellRenderer, CursorMovesAndLeavesTheCellClean) {
  Screen s(3, 1);
  s.Put(0, 0, "   ");
  s.model.show_cursor(80);
  s.model.goto_xy_cur(0, 0);
  s.model.EndScrOut();
  const QImage with_cursor = s.CellImage(0, 0);
  s.model.goto_xy_cur(2, 0);
  s.model.EndScrOut();
  EXPECT_EQ(s.CellImage(2, 0), with_cursor);
  EXPECT_EQ(s.CellImage(0, 0), s.CellImage(1, 0));
  EXPECT_NE(s.CellImage(0, 0), with_cursor);
}

TEST(CellRenderer, FrameLinesAndFill) {
  Screen s(3, 1);
  const QRgb red = Rgb888(255, 0, 0), green = Rgb888(0, 255, 0);
  FCHAR_INFO c;
  c.Char = ' ';
  c.Attr = 0x00;
  c.LineLeft = 1;
  c.LineTop = 2;
  c.LineBottom = 1;
  c.LineColor = make_rgb(255, 0, 0);
  c.LineFill = 1;
  c.LineFillColor = make_rgb(0, 255, 0);
  s.Set(0, 0, c);
  FCHAR_INFO right = c;
  right.LineLeft = right.LineTop = right.LineBottom = 0;
  right.LineRight = 2;
  right.LineFill = 0;
  s.Set(1, 0, right);
  s.model.EndScrOut();
  const CellGeometry& g = s.geometry;
  const int w = g.width, h = g.height;
  for (int px = 0; px < w; ++px) {
    EXPECT_EQ(s.At(0, 0, px, 0), red) << px;              // style 2 top, at the cell edge
    EXPECT_EQ(s.At(0, 0, px, 1), px == 0 ? red : green);  // top margin filled
    EXPECT_EQ(s.At(0, 0, px, g.text_bottom()), red);      // style 1 bottom, below the text box
    EXPECT_EQ(s.At(0, 0, px, h - 1), green);              // bottom margin filled
  }
  for (int py = 1; py < g.text_bottom(); ++py) EXPECT_EQ(s.At(0, 0, 0, py), red) << py;
  EXPECT_EQ(s.At(0, 0, w / 2, h / 2), kBlack);
  for (int py = 0; py < h; ++py) {
    EXPECT_EQ(s.At(1, 0, w - 1, py), red) << py;  // style 2 right
    EXPECT_EQ(s.At(1, 0, w - 2, py), kBlack);
  }
}

// A double frame drawn with code page 866 lines: the strokes run on without
// a gap from cell to cell, across the margins of emulation off.
TEST(CellRenderer, BoxLinesMeetAcrossTheMarginsAtTwoFontSizes) {
  for (int points : {10, 16}) {
    Screen s(3, 3, points, false);
    s.Put(0, 0, "\xC9\xCD\xBB");
    s.Put(0, 1, "\xBA\x20\xBA");
    s.Put(0, 2, "\xC8\xCD\xBC");
    s.model.EndScrOut();
    const CellGeometry& g = s.geometry;
    const int lt = box_line_width(g.width, g.height);
    const int cx = (g.width - lt) / 2, cy = (g.height - lt) / 2;
    const int d = std::min({lt + std::max(1, lt), cx, cy});
    const QImage& img = s.renderer.back_buffer();
    SCOPED_TRACE(points);
    // Outer strokes: left, right, top, bottom of the frame.
    const int left = cx - d, right = 2 * g.width + cx + d, top = cy - d,
              bottom = 2 * g.height + cy + d;
    for (int y = top; y <= bottom; ++y) {
      ASSERT_EQ(img.pixel(left, y), kGrey) << "left stroke, row " << y;
      ASSERT_EQ(img.pixel(right, y), kGrey) << "right stroke, row " << y;
    }
    for (int x = left; x <= right; ++x) {
      ASSERT_EQ(img.pixel(x, top), kGrey) << "top stroke, column " << x;
      ASSERT_EQ(img.pixel(x, bottom), kGrey) << "bottom stroke, column " << x;
    }
    // Inside the frame nothing but black.
    for (int y = top + 2 * d + lt; y < bottom - 2 * d; ++y)
      for (int x = left + 2 * d + lt; x < right - 2 * d; ++x)
        ASSERT_EQ(img.pixel(x, y), kBlack) << x << "," << y;
  }
}

TEST(CellRenderer, EqualFramedCellsComeFromTheCacheAndTextNeedsNone) {
  Screen s(10, 3);
  s.Put(0, 0, "ababababab");
  s.model.EndScrOut();
  // Cells that show only a character are tinted masks: nothing is stored.
  EXPECT_EQ(s.renderer.glyph_cache().last_slot(), 0);
  auto framed = [](char ch) {
    FCHAR_INFO c;
    c.Char = static_cast<std::uint8_t>(ch);
    c.Attr = 0x1E;
    c.LineBottom = 1;
    c.LineColor = make_rgb(255, 0, 0);
    return c;
  };
  for (int x = 0; x < 10; ++x) s.Set(x, 1, framed(x % 2 ? 'b' : 'a'));
  s.model.EndScrOut();
  // 'a' and 'b' with their line, stored once each.
  EXPECT_EQ(s.renderer.glyph_cache().last_slot(), 2);
  s.Set(0, 2, framed('b'));
  s.Set(1, 2, framed('a'));
  s.Put(2, 2, "ba");
  s.model.EndScrOut();
  EXPECT_EQ(s.renderer.glyph_cache().last_slot(), 2);
  EXPECT_EQ(s.CellImage(0, 2), s.CellImage(1, 1));
  EXPECT_EQ(s.CellImage(1, 2), s.CellImage(0, 1));
  EXPECT_EQ(s.CellImage(2, 2), s.CellImage(1, 0));
  EXPECT_EQ(s.CellImage(3, 2), s.CellImage(0, 0));
}

// A cell that shows only a character is drawn as its tinted mask; its pixels
// are those of the whole-cell drawing (paint_cell) that pictures and frame
// lines take: every byte, Unicode letters and box shapes, in colour pairs
// that cover black backgrounds past index 15, with and without insets.
TEST(CellRenderer, TintedMasksDrawWhatTheWholeCellDrawingDraws) {
  const std::uint16_t attrs[] = {0x07, 0x1E, 0x7F, 0xF0, 0x4A, 0x100 | 0x0C};
  const std::uint16_t unicode[] = {'A', 0x416, 0x2550, 0x256C, 0x2588, 0x2591, 0x4E00, 0};
  for (bool emulation : {false, true}) {
    SCOPED_TRACE(emulation);
    const int rows = int(std::size(attrs)) * 2;
    Screen s(256, rows, 10, emulation);
    for (int a = 0; a < int(std::size(attrs)); ++a) {
      for (int ch = 0; ch < 256; ++ch) {
        const std::uint8_t byte = static_cast<std::uint8_t>(ch);
        s.model.put_string(ch, 2 * a, &byte, 1, attrs[a]);
      }
      for (int i = 0; i < int(std::size(unicode)); ++i) {
        FCHAR_INFO c;
        c.IsUnicode = 1;
        c.Char = unicode[i];
        c.Attr = attrs[a];
        s.model.set_cell(i, 2 * a + 1, c);
      }
    }
    s.model.invalidate_rect(0, 0, 255, rows - 1);
    s.model.EndScrOut();
    QImage whole(s.geometry.width, s.geometry.height, QImage::Format_RGB32);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < (y % 2 ? int(std::size(unicode)) : 256); ++x) {
        const FCHAR_INFO c = s.model.cell(x, y);
        s.renderer.paint_cell(c, reinterpret_cast<std::uint32_t*>(whole.bits()),
                              whole.bytesPerLine() / 4);
        ASSERT_EQ(s.CellImage(x, y), whole)
            << "character " << c.Char << (c.IsUnicode ? " (Unicode)" : "") << ", attribute "
            << c.Attr;
      }
  }
}

TEST(CellRenderer, CellsWithALargePictureAreDrawnButNotCached) {
  Screen s(2, 1);
  FCHAR_INFO c;
  c.Char = 'x';
  c.Attr = 7;
  c.Picture = CellText("plan.jpg");
  c.PictureWidth = c.PictureHeight = c.PictureCol = c.PictureRow = 1;
  s.Set(0, 0, c);
  s.model.EndScrOut();
  EXPECT_EQ(s.renderer.glyph_cache().last_slot(), 0);
  EXPECT_EQ(s.At(0, 0, 0, 0), kBlack);
}

// Paints every region it is given red.
class RedPictures : public PictureLayer {
 public:
  void draw_back_picture(const FCHAR_INFO&, QImage& image, const QRect& r) override {
    QPainter(&image).fillRect(r, Qt::blue);
  }
  void register_large_picture(const FCHAR_INFO&, int x, int y) override { cells.push_back({x, y}); }
  void draw_large_pictures(QImage& image, const CellRect& region) override {
    if (cells.empty()) return;
    QPainter(&image).fillRect(QRect(region.x1 * w, region.y1 * h, (region.x2 - region.x1 + 1) * w,
                                    (region.y2 - region.y1 + 1) * h),
                              Qt::red);
    cells.clear();
  }
  int w = 1, h = 1;
  std::vector<std::pair<int, int>> cells;
};

// The picture layer paints into the back buffer even while someone holds a
// copy of it (the window's paint, a test), and cells drawn afterwards land
// in the same image.
TEST(CellRenderer, PicturesAndLaterCellsLandInTheBackBufferWhileItIsShared) {
  Screen s(3, 1);
  RedPictures layer;
  layer.w = s.geometry.width;
  layer.h = s.geometry.height;
  s.renderer.set_picture_layer(&layer);
  FCHAR_INFO c;
  c.Char = 'x';
  c.Attr = 7;
  c.Picture = CellText("plan.jpg");
  c.PictureWidth = c.PictureHeight = c.PictureCol = c.PictureRow = 1;
  s.Set(0, 0, c);
  const QImage held = s.renderer.back_buffer();
  s.model.EndScrOut();
  ASSERT_EQ(layer.cells, (std::vector<std::pair<int, int>>{}));
  EXPECT_EQ(s.At(0, 0, 0, 0), Rgb888(255, 0, 0));
  s.Put(2, 0, " ", 0x10);
  s.model.EndScrOut();
  EXPECT_EQ(s.At(2, 0, 0, 0), Rgb888(0, 0, 128));
  EXPECT_EQ(held.size(), s.renderer.back_buffer().size());
}

TEST(CellRenderer, SlotsAreReusedAfter4095StoresAndStillDrawRight) {
  Screen s(64, 64);
  auto cell = [](int i) {
    FCHAR_INFO c;
    c.Char = static_cast<std::uint16_t>(0x4E00 + i);
    c.IsUnicode = 1;
    c.Attr = 0x07;
    c.LineTop = 2;  // a frame line: the cell is drawn whole and cached
    return c;
  };
  for (int i = 0; i < 64 * 64; ++i) s.model.set_cell(i % 64, i / 64, cell(i));
  s.model.invalidate_rect(0, 0, 63, 63);
  s.model.EndScrOut();
  // The 4096th cell went to slot 1; the cursor's refresh then drew cell
  // (0, 0) again, a miss now, into slot 2.
  const GlyphCache& cache = s.renderer.glyph_cache();
  EXPECT_EQ(cache.slot_cell(1).Char, 0x4E00 + 4095);
  EXPECT_EQ(cache.slot_cell(2).Char, 0x4E00);
  EXPECT_EQ(cache.last_slot(), 2);
  EXPECT_EQ(cache.slot_cell(3).Char, 0x4E00 + 2);

  Screen one(1, 1);
  one.Set(0, 0, cell(0));
  one.model.EndScrOut();
  EXPECT_EQ(s.CellImage(0, 0), one.CellImage(0, 0));
}

TEST(CellRenderer, ScrollsShiftThePixels) {
  Screen s(5, 3);
  s.Put(0, 1, "Ab", 0x1E);
  s.Put(0, 2, "Cd", 0x2F);
  s.model.EndScrOut();
  const QImage row1 = s.CellImage(0, 1), row2 = s.CellImage(1, 2);
  s.model.roll_up_screen(0, 1, 4, 2, 7, 1);
  s.model.EndScrOut();
  EXPECT_EQ(s.CellImage(0, 0), row1);
  EXPECT_EQ(s.CellImage(1, 1), row2);
  EXPECT_EQ(s.At(0, 2, 0, 0), kBlack);  // the vacated row: blanks in attribute 7
}

}  // namespace
}  // namespace terminal::screen
