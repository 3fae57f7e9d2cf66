#include "terminal/console/tty_screen_writer.h"

#include <algorithm>
#include <cstdlib>

#include "platform/codepage.h"
#include "terminal/screen/cell.h"
#include "terminal/screen/screen_model.h"

namespace terminal::console {
namespace {

constexpr char kCsi[] = "\x1b[";

void append_number(std::string& out, int n) { out += std::to_string(n); }

// The SGR parameter of a colour: 30/40 + the ANSI colour, 90/100 for the
// bright half.
int sgr_color(int console_index, bool background) {
  const int ansi = ansi_color(console_index);
  return (ansi < 8 ? 30 : 90 - 8) + ansi + (background ? 10 : 0);
}

int background_index(std::uint16_t attr) {
  const int bg = screen::attr_background(attr);
  return bg > 15 ? 0 : bg;  // a background above 15 draws black
}

}  // namespace

int ansi_color(int console_index) {
  const int c = console_index & 15;
  return (c & 8) | (c & 1) << 2 | (c & 2) | (c & 4) >> 2;
}

int cursor_shape(int size) {
  if (size < 50) return 4;  // steady underline
  if (size < 80) return 1;  // blinking block
  return 2;                 // steady block
}

TtyScreenWriter::TtyScreenWriter(Sink sink, TtyEncoding encoding)
    : sink_(std::move(sink)), encoding_(encoding), text_(encoding) {}

// Auto-wrap goes off so that writing the last cell of a row never wraps
// (nor scrolls, in the bottom row).
std::string TtyScreenWriter::enter_sequence() { return "\x1b[?1049h\x1b[?7l\x1b[0m\x1b[H\x1b[2J"; }

std::string TtyScreenWriter::leave_sequence() {
  return "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";
}

void TtyScreenWriter::set_title(std::string_view utf8) {
  std::u32string kept;
  for (char32_t ch : platform::DecodeUtf8(utf8))
    if (ch >= 0x20 && !(ch >= 0x7F && ch <= 0x9F)) kept += ch;
  std::string title = platform::EncodeUtf8(kept);
  if (encoding_ == TtyEncoding::Cp866) title = platform::FromUtf8(platform::CodePage::Cp866, title);
  out_ += "\x1b]0;" + title + "\x07";
  flush();
}

void TtyScreenWriter::forget() {
  std::fill(shown_.begin(), shown_.end(), kUnknown);
  tty_x_ = tty_y_ = -1;
  tty_attr_ = tty_visible_ = tty_shape_ = -1;
}

void TtyScreenWriter::fit(int cols, int rows) {
  if (cols == cols_ && rows == rows_) return;
  cols_ = cols;
  rows_ = rows;
  shown_.assign(std::size_t(cols) * rows, kUnknown);
  forget();
}

void TtyScreenWriter::move_to(int x, int y) {
  if (x == tty_x_ && y == tty_y_) return;
  out_ += kCsi;
  if (y == tty_y_ && tty_x_ >= 0 && x > tty_x_) {
    if (x - tty_x_ > 1) append_number(out_, x - tty_x_);
    out_ += 'C';
  } else {
    append_number(out_, y + 1);
    if (x > 0) {
      out_ += ';';
      append_number(out_, x + 1);
    }
    out_ += 'H';
  }
  tty_x_ = x;
  tty_y_ = y;
}

void TtyScreenWriter::set_attr(std::uint16_t attr) {
  // The colours as the terminal shows them: attributes that differ only in
  // bits that draw nothing need no SGR.
  const int fg = screen::attr_foreground(attr), bg = background_index(attr);
  const int colours = fg | bg << 4;
  if (colours == tty_attr_) return;
  out_ += kCsi;
  if (tty_attr_ < 0) {
    out_ += "0;";
    append_number(out_, sgr_color(fg, false));
    out_ += ';';
    append_number(out_, sgr_color(bg, true));
  } else {
    const bool fg_changed = (tty_attr_ & 15) != fg;
    if (fg_changed) append_number(out_, sgr_color(fg, false));
    if (tty_attr_ >> 4 != bg) {
      if (fg_changed) out_ += ';';
      append_number(out_, sgr_color(bg, true));
    }
  }
  out_ += 'm';
  tty_attr_ = colours;
}

std::vector<std::uint64_t> TtyScreenWriter::row_hashes(screen::ScreenModel& model, int y1, int y2,
                                                       int width, bool shown) const {
  std::vector<std::uint64_t> hashes;
  for (int y = y1; y <= y2; ++y) {
    std::uint64_t h = 14695981039346656037ull;
    for (int x = 0; x < width; ++x) {
      const Shown cell = shown ? shown_[std::size_t(y) * cols_ + x]
                               : Shown(model.cell_char(x, y)) | Shown(model.cell_attr(x, y)) << 16;
      if (cell == kUnknown) {
        h = kUnknown;  // matches no row of the model
        break;
      }
      h = (h ^ cell) * 1099511628211ull;
    }
    hashes.push_back(h);
  }
  return hashes;
}

void TtyScreenWriter::scroll_to_match(screen::ScreenModel& model, const screen::CellRect& rect) {
  const int y1 = rect.y1, y2 = rect.y2, height = y2 - y1 + 1;
  const int width = std::min(cols_, tty_cols_);
  if (rect.x1 != 0 || rect.x2 != width - 1 || height < 3) return;
  const std::vector<std::uint64_t> want = row_hashes(model, y1, y2, width, false);
  const std::vector<std::uint64_t> have = row_hashes(model, y1, y2, width, true);
  // The shift (rows up when positive) after which most rows already show
  // what the model holds; rows that match as they are count against it.
  int best_shift = 0, best_rows = 0;
  for (int i = 0; i < height; ++i) best_rows += want[i] == have[i] && have[i] != kUnknown;
  const int unshifted = best_rows;
  for (int shift = 1 - height; shift < height; ++shift) {
    if (shift == 0) continue;
    int rows = 0;
    for (int i = std::max(0, -shift); i < height && i + shift < height; ++i)
      rows += have[i + shift] != kUnknown && want[i] == have[i + shift];
    if (rows > best_rows) {
      best_rows = rows;
      best_shift = shift;
    }
  }
  if (best_shift == 0 || best_rows <= unshifted) return;
  const int n = std::abs(best_shift);
  out_ += kCsi;
  append_number(out_, y1 + 1);
  out_ += ';';
  append_number(out_, y2 + 1);
  out_ += 'r';  // scroll region: the rect's rows
  out_ += kCsi;
  if (n > 1) append_number(out_, n);
  out_ += best_shift > 0 ? 'S' : 'T';
  out_ += "\x1b[r";  // whole screen again; the cursor went home
  tty_x_ = tty_y_ = -1;
  // The shown rows move with the terminal's; the rows it blanked hold
  // whatever colour it blanks with.
  Shown* region = &shown_[std::size_t(y1) * cols_];
  const std::size_t row = std::size_t(cols_), moved = std::size_t(height - n) * row;
  if (best_shift > 0) {
    std::copy(region + n * row, region + n * row + moved, region);
    std::fill(region + moved, region + std::size_t(height) * row, kUnknown);
  } else {
    std::copy_backward(region, region + moved, region + std::size_t(height) * row);
    std::fill(region, region + n * row, kUnknown);
  }
}

void TtyScreenWriter::set_terminal_size(int cols, int rows) {
  if (cols == tty_cols_ && rows == tty_rows_) return;
  tty_cols_ = std::max(cols, 1);
  tty_rows_ = std::max(rows, 1);
  forget();
}

void TtyScreenWriter::draw_screen_rect(screen::ScreenModel& model, const screen::CellRect& whole) {
  fit(model.screen_cols(), model.screen_rows());
  screen::CellRect rect = whole;
  rect.x2 = std::min(rect.x2, tty_cols_ - 1);
  rect.y2 = std::min(rect.y2, tty_rows_ - 1);
  if (rect.x1 > rect.x2 || rect.y1 > rect.y2) return;
  scroll_to_match(model, rect);
  for (int y = rect.y1; y <= rect.y2; ++y) {
    Shown* shown = &shown_[std::size_t(y) * cols_];
    for (int x = rect.x1; x <= rect.x2; ++x) {
      const std::uint16_t ch = model.cell_char(x, y), attr = model.cell_attr(x, y);
      const Shown cell = Shown(ch) | Shown(attr) << 16;
      if (model.is_dirty(x, y)) model.clear_dirty(x, y);
      if (shown[x] == cell) continue;
      move_to(x, y);
      set_attr(attr);
      out_ += text_.text(ch);
      shown[x] = cell;
      // After the last column the terminal waits to wrap: the position is
      // not worth guessing.
      tty_x_ = x + 1 < std::min(cols_, tty_cols_) ? x + 1 : -1;
    }
  }
}

void TtyScreenWriter::refresh_cursor(screen::ScreenModel& model, const screen::CursorState& cursor,
                                     const screen::CursorState&) {
  fit(model.screen_cols(), model.screen_rows());
  if (!cursor.visible && tty_visible_ != 0) {
    out_ += "\x1b[?25l";
    tty_visible_ = 0;
  }
  move_to(std::min(cursor.x, tty_cols_ - 1), std::min(cursor.y, tty_rows_ - 1));
  const int shape = cursor_shape(cursor.size);
  if (shape != tty_shape_) {
    out_ += kCsi;
    append_number(out_, shape);
    out_ += " q";
    tty_shape_ = shape;
  }
  if (cursor.visible && tty_visible_ != 1) {
    out_ += "\x1b[?25h";
    tty_visible_ = 1;
  }
  flush();
}

void TtyScreenWriter::flush() {
  if (out_.empty()) return;
  try {
    sink_(out_);
  } catch (...) {
    // Part of the buffer may have reached the terminal: nothing it shows
    // can be trusted any more.
    out_.clear();
    forget();
    throw;
  }
  bytes_written_ += out_.size();
  out_.clear();
}

}  // namespace terminal::console
