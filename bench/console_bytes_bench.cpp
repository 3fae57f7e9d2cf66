// Bytes the console terminal writes to its terminal per EndScrOut and per
// changed cell, for the changes a host makes: one cell, a text run, a new
// full screen, a line fed at the bottom (the whole screen scrolls), a
// scroll of part of the width. The goal for one changed cell: a few dozen
// bytes, never a repaint of the screen (80 x 25 cells are over 2000 bytes).
#include <benchmark/benchmark.h>

#include <string>

#include "terminal/console/tty_screen_writer.h"
#include "terminal/screen/screen_model.h"

namespace terminal::console {
namespace {

constexpr int kCols = 80, kRows = 25;

struct Console {
  Console()
      : model(kCols, kRows, screen::ScreenFlavour::Console),
        writer([this](std::string_view b) { bytes += b.size(); }) {
    model.set_renderer(&writer);
    model.clear_screen(kRows - 1, 7);
    for (int y = 0; y < kRows; ++y) Put(0, y, Line(y), 7);
    model.show_cursor(2);
    model.EndScrOut();
    bytes = 0;
  }
  static std::string Line(int n) {
    std::string line = "Line " + std::to_string(n) + ": ";
    while (int(line.size()) < kCols) line += char('a' + (line.size() + n) % 26);
    return line;
  }
  void Put(int x, int y, const std::string& text, std::uint16_t attr) {
    model.put_string(x, y, reinterpret_cast<const std::uint8_t*>(text.data()), int(text.size()),
                     attr);
    model.add_dirty_rect(x, y, x + int(text.size()) - 1, y, false);
  }
  screen::ScreenModel model;
  TtyScreenWriter writer;
  std::uint64_t bytes = 0;
};

void Report(benchmark::State& state, const Console& c, double cells_per_end) {
  const double ends = double(state.iterations());
  state.counters["bytes_per_end"] = double(c.bytes) / ends;
  state.counters["bytes_per_changed_cell"] = double(c.bytes) / (ends * cells_per_end);
}

void BM_OneCell(benchmark::State& state) {
  Console c;
  int i = 0;
  for (auto _ : state) {
    const int x = i * 7 % kCols, y = i * 3 % kRows;
    const char shown = char(c.model.cell(x, y).Char);
    c.Put(x, y, std::string(1, shown == 'A' ? 'B' : 'A'), 7);  // always a change
    c.model.EndScrOut();
    ++i;
  }
  Report(state, c, 1);
}
BENCHMARK(BM_OneCell);

void BM_TextRun(benchmark::State& state) {
  Console c;
  int i = 0;
  for (auto _ : state) {
    c.Put(0, i % kRows, Console::Line(i + 1000), std::uint16_t(0x1E));
    c.model.EndScrOut();
    ++i;
  }
  Report(state, c, kCols);
}
BENCHMARK(BM_TextRun);

void BM_NewScreen(benchmark::State& state) {
  Console c;
  int i = 0;
  for (auto _ : state) {
    for (int y = 0; y < kRows; ++y)
      c.Put(0, y, Console::Line(i * kRows + y + 100), std::uint16_t(7 + (y & 1) * 0x10));
    c.model.EndScrOut();
    ++i;
  }
  Report(state, c, kCols * kRows);
}
BENCHMARK(BM_NewScreen);

void BM_LineFedAtTheBottom(benchmark::State& state) {
  Console c;
  int i = 0;
  for (auto _ : state) {
    c.model.roll_up_screen(0, 1, kCols - 1, kRows - 1, 7, 1);
    c.Put(0, kRows - 1, Console::Line(i + 50), 7);
    c.model.EndScrOut();
    ++i;
  }
  Report(state, c, kCols);  // the new line; the moved rows are not changes
}
BENCHMARK(BM_LineFedAtTheBottom);

void BM_HalfWidthScroll(benchmark::State& state) {
  Console c;
  int i = 0;
  for (auto _ : state) {
    c.model.roll_up_screen(0, 1, kCols / 2 - 1, kRows - 1, 7, 1);
    c.Put(0, kRows - 1, Console::Line(i + 70).substr(0, kCols / 2), 7);
    c.model.EndScrOut();
    ++i;
  }
  Report(state, c, kCols / 2 * kRows);  // every cell of the left half moved
}
BENCHMARK(BM_HalfWidthScroll);

}  // namespace
}  // namespace terminal::console

BENCHMARK_MAIN();
