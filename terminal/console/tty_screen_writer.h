// Shows the cell model on an xterm-compatible terminal. Each EndScrOut
// becomes one buffer handed to the sink: a scroll of the terminal's rows
// where that saves rewriting them, the cells of the dirty rectangle that
// differ from what the terminal already shows (the writer keeps a copy of
// that), colours as SGR only where they change, then the cursor's
// position, visibility and shape.
//
// Colours: the console's 16 colour indexes (1 blue, 2 green, 4 red, 8 the
// bright bit) become the terminal's 16 ANSI colours (1 red, 2 green, 4
// blue): 30-37/90-97 for the foreground, 40-47/100-107 for the background.
// Cursor sizes (per cent of the cell): below 50 an underline, 50..79 a
// blinking block, 80 and above a steady block (DECSCUSR).
//
// The model calls the renderer under screen_lock; set_title and forget
// must be called under the same lock (or while no EndScrOut can run),
// since they share the buffer and what is known of the terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/console/tty_cell_text.h"
#include "terminal/screen/screen_renderer.h"

namespace terminal::console {

// The ANSI colour (0..15) of a console colour index (0..15).
int ansi_color(int console_index);

// The DECSCUSR shape number for a console cursor size.
int cursor_shape(int size);

class TtyScreenWriter : public screen::ScreenRenderer {
 public:
  // Takes one whole buffer; throws when the terminal cannot be written.
  using Sink = std::function<void(std::string_view)>;

  explicit TtyScreenWriter(Sink sink, TtyEncoding encoding = TtyEncoding::Utf8);

  // The alternate screen, cleared, with default colours; and the way back:
  // colours, cursor shape and visibility reset, the normal screen again.
  // The terminal mode (tty_mode.h) writes them when it takes the terminal
  // over and on every way out.
  static std::string enter_sequence();
  static std::string leave_sequence();
  // The terminal title (OSC 0) from UTF-8 text; control characters are
  // left out. Written at once.
  void set_title(std::string_view utf8);
  // The terminal may show anything now (after a resize, or when it was
  // left and entered again): the next draws write every cell they cover.
  void forget();
  // The terminal's size: cells of the model outside it are not written and
  // the cursor stays inside it (the model may be larger than the terminal's
  // window). A new size forgets what the terminal shows.
  void set_terminal_size(int cols, int rows);

  // Bytes handed to the sink so far.
  std::uint64_t bytes_written() const { return bytes_written_; }

  // ScreenRenderer. Scrolls are not replayed from the model: when most rows
  // of a full-width dirty rectangle show what the model holds some rows
  // higher or lower, the terminal scrolls them there itself (scroll region
  // and SU/SD), and only the cells that still differ are written.
  void shift_drawn_rows(const screen::RowShift&) override {}
  void draw_screen_rect(screen::ScreenModel& model, const screen::CellRect& rect) override;
  void refresh_cursor(screen::ScreenModel& model, const screen::CursorState& cursor,
                      const screen::CursorState& drawn) override;

 private:
  using Shown = std::uint64_t;  // char | attr << 16; kUnknown when not known
  static constexpr Shown kUnknown = ~Shown(0);

  void fit(int cols, int rows);
  // Per row y1..y2: a hash of the model's cells, or of the shown cells
  // (kUnknown for a row with an unknown cell).
  std::vector<std::uint64_t> row_hashes(screen::ScreenModel& model, int y1, int y2, int width,
                                        bool shown) const;
  void scroll_to_match(screen::ScreenModel& model, const screen::CellRect& rect);
  void move_to(int x, int y);
  void set_attr(std::uint16_t attr);
  void flush();

  Sink sink_;
  TtyEncoding encoding_;
  TtyCellText text_;
  int cols_ = 0, rows_ = 0;  // the model's size
  int tty_cols_ = std::numeric_limits<int>::max(), tty_rows_ = std::numeric_limits<int>::max();
  std::vector<Shown> shown_;
  std::string out_;
  // What the terminal has now; -1 / false when not known.
  int tty_x_ = -1, tty_y_ = -1;
  int tty_attr_ = -1;  // foreground | background << 4
  int tty_visible_ = -1;
  int tty_shape_ = -1;
  std::uint64_t bytes_written_ = 0;
};

}  // namespace terminal::console
