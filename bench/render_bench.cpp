// Drawing the screen: a full redraw of a 200 x 60 screen with every cell
// dirty, once with few character-attribute pairs (160) and once with a new
// set of 12000 pairs in every frame. Text cells are tinted masks, so the two
// should cost the same.
#include <benchmark/benchmark.h>

#include <QFont>
#include <memory>

#include "terminal/screen/render/cell_renderer.h"
#include "terminal/screen/screen_model.h"

namespace terminal::screen {
namespace {

constexpr int kCols = 200, kRows = 60;

struct Screen {
  Screen() : model(kCols, kRows) {
    const QFont font("Courier New", 10);
    renderer.reset(font, measure_cell(font, false), kCols, kRows);
    model.set_renderer(&renderer);
  }
  // Cell i shows the character-attribute pair number (i + shift) of the
  // 224 x 256 pairs of 8-bit characters 32..255 and attributes, written as
  // the host's text is.
  void Fill(int shift) {
    for (int i = 0; i < kCols * kRows; ++i) {
      const int pair = (i + shift) % (224 * 256);
      const std::uint8_t ch = static_cast<std::uint8_t>(32 + pair % 224);
      model.put_string(i % kCols, i / kCols, &ch, 1, static_cast<std::uint16_t>(pair / 224));
    }
  }
  void Frame() {
    model.invalidate_rect(0, 0, kCols - 1, kRows - 1);
    model.EndScrOut();
  }
  ScreenModel model;
  CellRenderer renderer;
};

void BM_FullRedrawFewPairs(benchmark::State& state) {
  Screen s;
  // 40 characters in 4 attributes: 160 different cells.
  for (int i = 0; i < kCols * kRows; ++i) {
    const std::uint8_t ch = static_cast<std::uint8_t>('A' + i % 40);
    s.model.put_string(i % kCols, i / kCols, &ch, 1,
                       static_cast<std::uint16_t>(0x17 + (i / kCols) % 4));
  }
  s.Frame();
  for (auto _ : state) s.Frame();
  state.counters["cells/s"] =
      benchmark::Counter(double(state.iterations()) * kCols * kRows, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullRedrawFewPairs)->Unit(benchmark::kMillisecond);

void BM_FullRedrawNewPairs(benchmark::State& state) {
  Screen s;
  s.Fill(0);
  s.Frame();  // every glyph's mask built once
  int shift = 0;
  for (auto _ : state) {
    state.PauseTiming();
    shift += kCols * kRows;
    s.Fill(shift);
    state.ResumeTiming();
    s.Frame();
  }
  state.counters["cells/s"] =
      benchmark::Counter(double(state.iterations()) * kCols * kRows, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullRedrawNewPairs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace terminal::screen
