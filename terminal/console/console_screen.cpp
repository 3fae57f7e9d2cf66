/*
 * Drawing comes in from the model, passes through the tty screen writer and ends in write(), as do
 * titles and boxes. Two locks are involved: the model's screen lock guards the writer and the box
 * count, and out_ guards the descriptor. Where both are needed, the screen lock is taken first.
 */
#include "terminal/console/console_screen.h"

#include <cerrno>
#include <system_error>

#include "terminal/console/tty_write.h"

namespace terminal::console {

ConsoleScreen::ConsoleScreen(int out_fd, screen::ScreenModel& model, TtyEncoding encoding,
                             std::function<void()> gone)
    : fd_(out_fd),
      model_(model),
      on_gone_(std::move(gone)),
      writer_([this](std::string_view bytes) { write(bytes); }, encoding) {}

void ConsoleScreen::write(std::string_view bytes) {
  std::lock_guard<std::mutex> g(out_);
  if (gone_.load()) throw std::system_error(EIO, std::generic_category(), "the terminal has gone");
  try {
    write_all(fd_, bytes);
  } catch (const std::system_error&) {
    // The exchange lets one caller only report the loss. The callback runs with out_ held, so it
    // must not write here itself.
    if (!gone_.exchange(true) && on_gone_) on_gone_();
    throw;
  }
}

void ConsoleScreen::set_title(std::string_view utf8) {
  std::lock_guard<screen::ScreenLock> lock(model_.screen_lock());
  writer_.set_title(utf8);
}

void ConsoleScreen::begin_box() {
  std::lock_guard<screen::ScreenLock> lock(model_.screen_lock());
  ++boxes_;
}

void ConsoleScreen::end_box() {
  std::lock_guard<screen::ScreenLock> lock(model_.screen_lock());
  // With two boxes up the first end only counts down to 1; the last one redraws.
  if (boxes_ > 0 && --boxes_ > 0) return;
  Invalidate();
  model_.EndScrOut();
}

void ConsoleScreen::redraw_all() {
  std::lock_guard<screen::ScreenLock> lock(model_.screen_lock());
  Invalidate();
}

void ConsoleScreen::Invalidate() {
  // The writer must forget what it drew, since boxes bypassed it.
  writer_.forget();
  model_.add_dirty_rect(0, 0, model_.screen_cols() - 1, model_.screen_rows() - 1, false);
}

void ConsoleScreen::shift_drawn_rows(const screen::RowShift& shift) {
  if (boxes_ == 0) writer_.shift_drawn_rows(shift);
}

void ConsoleScreen::draw_screen_rect(screen::ScreenModel& model, const screen::CellRect& rect) {
  if (boxes_ == 0) writer_.draw_screen_rect(model, rect);
}

void ConsoleScreen::refresh_cursor(screen::ScreenModel& model, const screen::CursorState& cursor,
                                   const screen::CursorState& drawn) {
  if (boxes_ == 0) writer_.refresh_cursor(model, cursor, drawn);
}

}  // namespace terminal::console
