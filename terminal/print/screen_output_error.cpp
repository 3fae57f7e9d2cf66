/*
 * Shows a message in the bottom row of the screen model and then restores the row. The screen lock
 * is taken once for writing and once for restoring, and is free during both redraws: they run on
 * the window thread while this thread waits, so holding a lock that the drawing needs would
 * deadlock.
 */
#include "terminal/print/screen_output_error.h"

#include <chrono>
#include <thread>
#include <vector>

namespace terminal {

ScreenOutputError::ScreenOutputError(screen::ScreenModel& screen, std::function<void()> redraw)
    : screen_(screen), redraw_(std::move(redraw)) {}

int ScreenOutputError::Columns() { return screen_.screen_cols(); }

// The text has one byte per character, so its size is also its width in cells.
void ScreenOutputError::FlashBottomRow(const std::string& row866) {
  std::vector<screen::FCHAR_INFO> saved;
  int cols, row;
  {
    // The copy and the message go in together, so the window never draws a
    // half-written row.
    std::lock_guard<screen::ScreenLock> g(screen_.screen_lock());
    cols = screen_.screen_cols();
    row = screen_.screen_rows() - 1;
    saved.reserve(static_cast<std::size_t>(cols));
    for (int x = 0; x < cols; ++x) saved.push_back(screen_.cell(x, row));
    screen_.put_string(0, row, reinterpret_cast<const std::uint8_t*>(row866.data()),
                       static_cast<int>(row866.size()), 7);
    screen_.invalidate_rect(0, row, cols - 1, row);
  }
  if (redraw_) redraw_();
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  {
    std::lock_guard<screen::ScreenLock> g(screen_.screen_lock());
    // Whole cells are put back, so colours return along with the characters.
    for (int x = 0; x < cols; ++x) screen_.set_cell(x, row, saved[static_cast<std::size_t>(x)]);
    screen_.invalidate_rect(0, row, cols - 1, row);
  }
  if (redraw_) redraw_();
}

}  // namespace terminal
