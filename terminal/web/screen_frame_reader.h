// The page's side of the screen frames in C++: applies frames to a grid of
// cells as the page does, for the tests and the benchmarks that compare
// what a browser would show with the screen model.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "terminal/screen/screen_renderer.h"

namespace terminal::web {

struct PageCell {
  char32_t ch = 0;
  std::uint16_t attr = 7;
  std::uint8_t lines[4] = {0, 0, 0, 0};  // left, top, right, bottom
  std::uint32_t lineColor = 0;
  std::uint32_t picture = 0, back = 0;
  friend bool operator==(const PageCell& a, const PageCell& b) {
    return a.ch == b.ch && a.attr == b.attr && a.lines[0] == b.lines[0] &&
           a.lines[1] == b.lines[1] && a.lines[2] == b.lines[2] && a.lines[3] == b.lines[3] &&
           a.lineColor == b.lineColor && a.picture == b.picture && a.back == b.back;
  }
};

class ScreenFrameReader {
 public:
  // Applies one frame; false (and the grid unchanged from the failing
  // operation on) for a malformed one.
  bool Apply(std::string_view frame);

  int cols() const { return cols_; }
  int rows() const { return rows_; }
  const PageCell& cell(int x, int y) const { return cells_[std::size_t(y) * cols_ + x]; }
  const terminal::screen::CursorState& cursor() const { return cursor_; }
  std::uint32_t sequence() const { return sequence_; }
  int frames() const { return frames_; }

 private:
  PageCell& at(int x, int y) { return cells_[std::size_t(y) * cols_ + x]; }
  void Shift(const terminal::screen::RowShift& s);

  int cols_ = 0, rows_ = 0;
  std::vector<PageCell> cells_;
  terminal::screen::CursorState cursor_;
  std::uint32_t sequence_ = 0;
  int frames_ = 0;
};

}  // namespace terminal::web
