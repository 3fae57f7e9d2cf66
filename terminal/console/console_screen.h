// The terminal as the console terminal's screen: the cell model drawn
// through the tty screen writer, the title, and the dialogs' boxes over it.
// Every write to the terminal goes through here, one buffer at a time, so
// that the screen, the boxes and the input's answers never interleave.
//
// While a box is up the model's changes are not drawn; when the last box
// goes, the whole screen is drawn again from the model.
//
// A terminal that refuses a write has gone (hung up, closed): from then on
// nothing is written, every write fails at once, and `gone` (given to the
// constructor) is told once.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "terminal/console/tty_screen_writer.h"
#include "terminal/screen/screen_model.h"

namespace terminal::console {

class ConsoleScreen final : public screen::ScreenRenderer {
 public:
  ConsoleScreen(int out_fd, screen::ScreenModel& model, TtyEncoding encoding,
                std::function<void()> gone);

  // Writes bytes to the terminal as they are; throws when it cannot.
  void write(std::string_view bytes);
  bool gone() const { return gone_.load(); }
  void set_title(std::string_view utf8);

  // A box is drawn over the screen / is gone again.
  void begin_box();
  void draw_box(std::string_view bytes) { write(bytes); }
  void end_box();

  // The terminal may show anything now: the next EndScrOut draws every
  // cell (after a resize).
  void redraw_all();

  std::uint64_t bytes_written() const { return writer_.bytes_written(); }

  // ScreenRenderer.
  void shift_drawn_rows(const screen::RowShift& shift) override;
  void draw_screen_rect(screen::ScreenModel& model, const screen::CellRect& rect) override;
  void refresh_cursor(screen::ScreenModel& model, const screen::CursorState& cursor,
                      const screen::CursorState& drawn) override;

 private:
  void Invalidate();

  int fd_;
  screen::ScreenModel& model_;
  std::mutex out_;
  std::atomic<bool> gone_{false};
  std::function<void()> on_gone_;
  TtyScreenWriter writer_;  // used under the model's screen_lock
  int boxes_ = 0;           // under screen_lock
};

}  // namespace terminal::console
