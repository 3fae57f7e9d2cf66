// Pictures in a full redraw of a 200 x 60 screen: every cell showing a part
// of a background picture (drawn through the glyph cache, and with the
// cache emptied before every frame, as after a picture changed), and a
// large picture over half the screen.
#include <benchmark/benchmark.h>

#include <QFont>

#include "terminal/screen/pictures/picture_painter.h"
#include "terminal/screen/pictures/picture_samples.h"
#include "terminal/screen/screen_model.h"

namespace terminal::screen {
namespace {

constexpr int kCols = 200, kRows = 60;

// A picture with some detail: red x, green y.
QImage gradient(int w, int h) {
  QImage i(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) i.setPixel(x, y, qRgb(x % 256, y % 256, 90));
  return i;
}

struct Screen {
  Screen() : model(kCols, kRows), painter(stores, renderer) {
    const QFont font("Liberation Mono", 10);
    renderer.reset(font, measure_cell(font, false), kCols, kRows);
    renderer.set_picture_layer(&painter);
    stores.on_changed([this] { renderer.pictures_changed(); });
    model.set_renderer(&renderer);
  }
  void store_back(const std::string& name, const QImage& image) {
    const samples::Bytes b = samples::file_of(image, "BMP");
    stores.store_back_picture(name, "BMP", b.data(), b.size());
  }
  void store_large(const std::string& name, const QImage& image) {
    const samples::Bytes b = samples::file_of(image, "BMP");
    stores.store_large_picture(0, name, "BMP", b.data(), b.size());
  }
  void Frame() {
    model.invalidate_rect(0, 0, kCols - 1, kRows - 1);
    model.EndScrOut();
  }
  ScreenModel model;
  CellRenderer renderer;
  PictureStores stores;
  PicturePainter painter;
};

// Every cell names the background picture; places and transparency vary
// with the cell, characters on every other cell.
void FillBackPictures(Screen& s) {
  s.store_back("wall", gradient(120, 90));
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kCols; ++x) {
      FCHAR_INFO c;
      c.BackPicture = CellText("wall");
      c.BackPicturePlace = std::int16_t((x + y) % 9);
      c.BackPictureTransparency = std::int16_t(x % 2);
      c.BackPictureAttr = 0x17;
      c.Char = (x + y) % 2 ? std::uint16_t('A' + x % 26) : 0;
      c.Attr = 0x1E;
      s.model.set_cell(x, y, c);
    }
}

void BM_BackPicturesCached(benchmark::State& state) {
  Screen s;
  FillBackPictures(s);
  s.Frame();
  for (auto _ : state) s.Frame();
}
BENCHMARK(BM_BackPicturesCached)->Unit(benchmark::kMillisecond);

void BM_BackPicturesDrawn(benchmark::State& state) {
  Screen s;
  FillBackPictures(s);
  s.Frame();
  for (auto _ : state) {
    s.renderer.pictures_changed();  // every cell drawn anew
    s.Frame();
  }
}
BENCHMARK(BM_BackPicturesDrawn)->Unit(benchmark::kMillisecond);

// A logo of 1000 x 600 pixels over a block of 100 x 60 cells, fitted and
// centred, with transparency; text on the other half.
void BM_LargePictureHalfScreen(benchmark::State& state) {
  Screen s;
  s.store_large("logo", gradient(1000, 600));
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kCols; ++x) {
      FCHAR_INFO c;
      c.Attr = 0x17;
      c.Char = std::uint16_t('a' + (x + y) % 26);
      if (x < 100) {
        c.Picture = CellText("logo");
        c.PictureWidth = 100;
        c.PictureHeight = kRows;
        c.PictureCol = std::int16_t(x + 1);
        c.PictureRow = std::int16_t(y + 1);
        c.PictureFit = 1;
        c.PictureHAlign = 1;
        c.PictureVAlign = 1;
        c.PictureTransparency = 2;
        c.Char = ' ';
      }
      s.model.set_cell(x, y, c);
    }
  s.Frame();
  for (auto _ : state) s.Frame();
}
BENCHMARK(BM_LargePictureHalfScreen)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace terminal::screen
