// A renderer for tests and the fuzzer that keeps what it has drawn as cells
// instead of pixels: a back buffer of cells and a window of cells, updated
// exactly as a pixel renderer updates its images. After an EndScrOut the
// window must show the model: every change drawn, every scroll shifted.
#pragma once

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

#include "terminal/screen/screen_model.h"

namespace terminal::screen {

class CellImageRenderer : public ScreenRenderer {
 public:
  CellImageRenderer(int cols, int rows)
      : cols_(cols), rows_(rows), back_(std::size_t(cols) * rows) {
    for (FCHAR_INFO& c : back_) clear_cell(c);
    window_ = back_;
  }

  void shift_drawn_rows(const RowShift& s) override {
    shifts.push_back(s);
    const int w = s.from.x2 - s.from.x1 + 1;
    std::vector<FCHAR_INFO> block;  // the source rows as they were
    for (int y = s.from.y1; y <= s.from.y2; ++y)
      block.insert(block.end(), back_.begin() + std::ptrdiff_t(at(s.from.x1, y)),
                   back_.begin() + std::ptrdiff_t(at(s.from.x1, y)) + w);
    for (int y = s.from.y1; y <= s.from.y2; ++y) {
      const int t = s.down ? y + s.count : y - s.count;
      if (t < 0 || t >= rows_) continue;
      std::copy_n(block.begin() + std::ptrdiff_t(y - s.from.y1) * w, w,
                  back_.begin() + std::ptrdiff_t(at(s.from.x1, t)));
    }
  }

  void draw_screen_rect(ScreenModel& m, const CellRect& r) override {
    rects.push_back(r);
    if (r.x1 < 0 || r.y1 < 0 || r.x2 >= cols_ || r.y2 >= rows_ || r.x1 > r.x2 || r.y1 > r.y2)
      throw std::logic_error("rectangle outside the screen");
    for (int y = r.y1; y <= r.y2; ++y)
      for (int x = r.x1; x <= r.x2; ++x) {
        if (!m.is_dirty(x, y)) continue;
        back_[at(x, y)] = m.cell(x, y);
        m.clear_dirty(x, y);
        ++drawn_cells;
      }
    for (int y = r.y1; y <= r.y2; ++y)
      for (int x = r.x1; x <= r.x2; ++x) window_[at(x, y)] = back_[at(x, y)];
  }

  void refresh_cursor(ScreenModel&, const CursorState& cursor, const CursorState& drawn) override {
    cursors.push_back({cursor, drawn});
  }

  const FCHAR_INFO& window(int x, int y) const { return window_[at(x, y)]; }

  // The first cell where the window differs from the model, or {-1, -1}.
  std::pair<int, int> FirstDifference(const ScreenModel& m) const {
    for (int y = 0; y < rows_; ++y)
      for (int x = 0; x < cols_; ++x)
        if (!same_drawing(window(x, y), m.cell(x, y))) return {x, y};
    return {-1, -1};
  }

  std::vector<RowShift> shifts;
  std::vector<CellRect> rects;
  std::vector<std::pair<CursorState, CursorState>> cursors;
  int drawn_cells = 0;

 private:
  std::size_t at(int x, int y) const { return std::size_t(y) * cols_ + x; }

  int cols_, rows_;
  std::vector<FCHAR_INFO> back_, window_;
};

}  // namespace terminal::screen
