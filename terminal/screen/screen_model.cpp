#include "terminal/screen/screen_model.h"

#include <algorithm>
#include <exception>

namespace terminal::screen {
namespace {

using Guard = std::lock_guard<ScreenLock>;

// The loops that write rows of cells get a second, AVX2 build, chosen when
// the processor has it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_ADDRESS__)
#define HOT_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define HOT_LOOP
#endif

constexpr int kMaxSide = 32767;         // screen sizes are 16-bit
constexpr std::size_t kMaxShifts = 64;  // then the whole screen is redrawn instead

const char kCaption[] = "Morva Error";

// The fields of a cell beyond Char and Attr as clear_cell leaves them, with
// Char, Attr and Dirty at 0: what every cell of a row without rich content
// holds.
const FCHAR_INFO& cleared_rich() {
  static const FCHAR_INFO cell = [] {
    FCHAR_INFO c;
    clear_cell(c);
    return c;
  }();
  return cell;
}

// Only the fields that the packed text cell does not hold.
FCHAR_INFO rich_part(const FCHAR_INFO& c) {
  FCHAR_INFO r = c;
  r.Char = 0;
  r.Attr = 0;
  r.Dirty = 0;
  return r;
}

}  // namespace

ScreenModel::ScreenModel(int cols, int rows, ScreenFlavour flavour) : flavour_(flavour) {
  allocate(cols, rows);
}

ScreenModel::~ScreenModel() = default;

void ScreenModel::set_renderer(ScreenRenderer* renderer) {
  Guard g(lock_);
  renderer_ = renderer;
}

void ScreenModel::set_failure_reporter(FailureReporter reporter) {
  Guard g(lock_);
  reporter_ = std::move(reporter);
}

void ScreenModel::allocate(int cols, int rows) {
  cols_ = std::clamp(cols, 1, kMaxSide);
  rows_ = std::clamp(rows, 1, kMaxSide);
  dirty_words_ = (cols_ + 63) / 64;
  hot_.assign(std::size_t(cols_) * rows_, pack(0, 0));
  blank_from_.assign(rows_, cols_);
  blank_value_.assign(rows_, pack(0, 0));
  dirty_bits_.assign(std::size_t(dirty_words_) * rows_, 0);
  rich_.clear();
  rich_.resize(rows_);
  rich_row_count_ = 0;
  row_index_.resize(rows_);
  for (int y = 0; y < rows_; ++y) row_index_[y] = y;
  shifts_.clear();
  shifts_overflowed_ = false;
  reset_dirty_rect();
}

void ScreenModel::report(const char* window_prefix, const char* console_prefix,
                         const std::exception& e) {
  if (!reporter_) return;
  const char* prefix = flavour_ == ScreenFlavour::Console ? console_prefix : window_prefix;
  try {
    reporter_(kCaption, std::string(prefix) + " " + e.what());
  } catch (...) {
    // A failing message box must not take the screen operation down with it.
  }
}

// --- cells -------------------------------------------------------------------

ScreenModel::HotCell ScreenModel::hot(int x, int y) const {
  const int s = storage_row(y);
  return x >= blank_from_[s] ? blank_value_[s] : hot_[std::size_t(s) * cols_ + x];
}

FCHAR_INFO ScreenModel::cell(int x, int y) const {
  Guard g(lock_);
  const int s = storage_row(y);
  FCHAR_INFO c = rich_[s] ? rich_[s][x] : cleared_rich();
  const HotCell h = hot(x, y);
  c.Char = unpack_char(h);
  c.Attr = unpack_attr(h);
  c.Dirty = is_dirty(x, y) ? 1 : 0;
  return c;
}

void ScreenModel::set_cell(int x, int y, const FCHAR_INFO& c) {
  Guard g(lock_);
  const int s = storage_row(y);
  settle(s);
  hot_[std::size_t(s) * cols_ + x] = pack(c.Char, c.Attr);
  FCHAR_INFO rich = rich_part(c);
  if (!rich_[s] && !same_drawing(rich, cleared_rich())) ensure_rich(s);
  if (rich_[s]) rich_[s][x] = rich;
  if (c.Dirty)
    set_dirty(x, y);
  else
    clear_dirty(x, y);
}

bool ScreenModel::is_dirty(int x, int y) const {
  return dirty_bits_[std::size_t(storage_row(y)) * dirty_words_ + x / 64] >> (x % 64) & 1;
}

void ScreenModel::set_dirty(int x, int y) {
  dirty_bits_[std::size_t(storage_row(y)) * dirty_words_ + x / 64] |= std::uint64_t(1) << (x % 64);
}

void ScreenModel::clear_dirty(int x, int y) {
  dirty_bits_[std::size_t(storage_row(y)) * dirty_words_ + x / 64] &=
      ~(std::uint64_t(1) << (x % 64));
}

std::string ScreenModel::row_text(int y, int x, int len) const {
  Guard g(lock_);
  if (len < 0 || x + len > cols_) len = cols_ - x;
  std::string out;
  out.reserve(std::max(len, 0));
  for (int i = 0; i < len; ++i) out.push_back(char(cell_char(x + i, y)));
  return out;
}

// --- unlocked workers -----------------------------------------------------------

void ScreenModel::ensure_rich(int s) {
  if (rich_[s]) return;
  settle(s);  // rows with rich content keep every cell written out
  rich_[s].reset(new FCHAR_INFO[cols_]);
  std::fill(rich_[s].get(), rich_[s].get() + cols_, cleared_rich());
  ++rich_row_count_;
}

// Writes out the pending blank tail of storage row s from its start up to
// (not including) column `to`.
HOT_LOOP void ScreenModel::settle_to(int s, int to) {
  const int from = blank_from_[s];
  to = std::min(to, cols_);
  if (from >= to) return;
  HotCell* row = &hot_[std::size_t(s) * cols_];
  std::fill(row + from, row + to, blank_value_[s]);
  blank_from_[s] = to;
}

HOT_LOOP void ScreenModel::fill_cells(int x1, int y1, int x2, int y2, HotCell value) {
  for (int y = y1; y <= y2; ++y) {
    const int s = storage_row(y);
    if (x2 == cols_ - 1 && !rich_[s]) {
      // A fill to the end of the row stays pending until the row is read
      // or written there.
      settle_to(s, x1);
      blank_from_[s] = x1;
      blank_value_[s] = value;
      continue;
    }
    settle(s);
    HotCell* row = &hot_[std::size_t(s) * cols_];
    std::fill(row + x1, row + x2 + 1, value);
    if (rich_[s])
      for (int x = x1; x <= x2; ++x) clear_cell(rich_[s][x]);
  }
}

HOT_LOOP void ScreenModel::write_text(int y, int x, const std::uint8_t* text, int len,
                                      std::uint16_t attr) {
  const int s = storage_row(y);
  if (blank_from_[s] < x) settle_to(s, x);
  HotCell* dst = &hot_[std::size_t(s) * cols_ + x];
  const HotCell base = pack(0, attr);
  for (int i = 0; i < len; ++i) dst[i] = base | text[i];
  if (blank_from_[s] < x + len) blank_from_[s] = x + len;
  if (rich_[s])
    for (int i = 0; i < len; ++i) clear_cell(rich_[s][x + i]);
}

void ScreenModel::mark_dirty(int x1, int y1, int x2, int y2) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, cols_ - 1);
  y2 = std::min(y2, rows_ - 1);
  if (x1 > x2) return;
  const int w1 = x1 / 64, w2 = x2 / 64;
  const std::uint64_t first = ~std::uint64_t(0) << (x1 % 64);
  const std::uint64_t last = ~std::uint64_t(0) >> (63 - x2 % 64);
  for (int y = y1; y <= y2; ++y) {
    std::uint64_t* bits = &dirty_bits_[std::size_t(storage_row(y)) * dirty_words_];
    if (w1 == w2) {
      bits[w1] |= first & last;
      continue;
    }
    bits[w1] |= first;
    for (int w = w1 + 1; w < w2; ++w) bits[w] = ~std::uint64_t(0);
    bits[w2] |= last;
  }
}

// Grows dirty_rect to hold the part of the rectangle that lies on the
// screen. Sides beyond the screen are clamped to its edge, so that a
// rectangle reaching past it still has its visible cells drawn; an empty
// rectangle, or one wholly off the screen, changes nothing.
void ScreenModel::grow_dirty(int x1, int y1, int x2, int y2) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, cols_ - 1);
  y2 = std::min(y2, rows_ - 1);
  if (x1 > x2 || y1 > y2) return;
  if (x1 < dirty_rect_.x1) dirty_rect_.x1 = x1;
  if (y1 < dirty_rect_.y1) dirty_rect_.y1 = y1;
  if (dirty_rect_.x2 > cols_ - 1) dirty_rect_.x2 = cols_ - 1;
  if (dirty_rect_.y2 > rows_ - 1) dirty_rect_.y2 = rows_ - 1;
  if (dirty_rect_.x2 < x2) dirty_rect_.x2 = x2;
  if (dirty_rect_.y2 < y2) dirty_rect_.y2 = y2;
}

void ScreenModel::reset_dirty_rect() { dirty_rect_ = CellRect{cols_ - 1, rows_ - 1, -1, -1}; }

void ScreenModel::record_shift(const RowShift& shift) {
  if (flavour_ == ScreenFlavour::Console || shifts_overflowed_) return;
  if (!shifts_.empty()) {
    // Two equal scrolls in a row are one scroll by the sum, provided the
    // rows that the second would fill above (below) the region lie off the
    // screen, as with the scroll of the whole screen by a line feed.
    RowShift& last = shifts_.back();
    const bool spill_off_screen =
        shift.down ? rows_ - 1 - shift.from.y2 <= shift.count : shift.from.y1 <= shift.count;
    if (last.from == shift.from && last.down == shift.down && spill_off_screen) {
      last.count = std::min(last.count + shift.count, rows_);
      last_run_.times = 0;
      return;
    }
    // k scrolls of one region by the same count c, up, leave on the rows
    // from c above its top the rows from (k - 1) c below its top, moved by
    // k c; every other row they touched is blank and Dirty. Down likewise.
    ScrollRun& run = last_run_;
    if (run.times > 0 && run.region == shift.from && run.down == shift.down &&
        run.unit == shift.count) {
      ++run.times;
      const int moved = std::min((run.times - 1) * run.unit, rows_);
      last.count = std::min(run.times * run.unit, rows_);
      if (shift.down)
        last.from.y2 = run.region.y2 - moved;
      else
        last.from.y1 = run.region.y1 + moved;
      return;
    }
  }
  if (shifts_.size() == kMaxShifts) {
    // Too many different scrolls to replay: redraw every cell instead.
    shifts_.clear();
    shifts_overflowed_ = true;
    mark_dirty(0, 0, cols_ - 1, rows_ - 1);
    grow_dirty(0, 0, cols_ - 1, rows_ - 1);
    return;
  }
  shifts_.push_back(shift);
  last_run_ = ScrollRun{shift.from, shift.count, 1, shift.down};
}

void ScreenModel::roll_rows(int x1, int y1, int x2, int y2, std::uint16_t attr, int count,
                            bool down) {
  const HotCell blank = pack(' ', attr);
  const int height = y2 - y1 + 1;
  bool rich_rows = false;
  const int lo = down ? y1 : std::max(0, y1 - count);
  const int hi = down ? std::min(rows_ - 1, y2 + count) : y2;
  if (rich_row_count_ > 0)
    for (int y = lo; y <= hi && !rich_rows; ++y) rich_rows = rich_[storage_row(y)] != nullptr;

  if (x1 == 0 && x2 == cols_ - 1 && count <= height && !rich_rows) {
    // Whole rows: re-link them. The rows that the moved block covers are
    // dropped and reused, cleared, as the vacated rows.
    int* index = row_index_.data();
    if (down) {
      std::rotate(index + lo, index + hi + 1 - count, index + hi + 1);
      fill_cells(x1, y1, x2, y1 + count - 1, blank);
    } else {
      std::rotate(index + lo, index + lo + count, index + hi + 1);
      fill_cells(x1, y2 - count + 1, x2, y2, blank);
    }
    return;
  }

  // Row by row, in the order that never reads a row already overwritten:
  // the cells of each row are copied to the target row (when on the
  // screen), then reset.
  auto move_row = [&](int from, int to) {
    const int s = storage_row(from);
    settle(s);
    HotCell* src = &hot_[std::size_t(s) * cols_];
    if (to >= 0 && to < rows_) {
      const int t = storage_row(to);
      settle(t);
      std::copy(src + x1, src + x2 + 1, &hot_[std::size_t(t) * cols_ + x1]);
      copy_dirty_bits(s, t, x1, x2);
      if (rich_[s]) {
        ensure_rich(t);
        std::copy(&rich_[s][x1], &rich_[s][x2] + 1, &rich_[t][x1]);
      } else if (rich_[t]) {
        std::fill(&rich_[t][x1], &rich_[t][x2] + 1, cleared_rich());
      }
    }
    std::fill(src + x1, src + x2 + 1, blank);
    if (rich_[s])
      for (int x = x1; x <= x2; ++x) clear_cell(rich_[s][x]);
  };
  if (down) {
    for (int y = y2; y >= y1; --y) move_row(y, y + count);
  } else {
    for (int y = y1; y <= y2; ++y) move_row(y, y - count);
  }
}

// The Dirty flags of columns x1..x2 of storage row `from` replace those of
// storage row `to`.
void ScreenModel::copy_dirty_bits(int from, int to, int x1, int x2) {
  const std::uint64_t* src = &dirty_bits_[std::size_t(from) * dirty_words_];
  std::uint64_t* dst = &dirty_bits_[std::size_t(to) * dirty_words_];
  for (int w = x1 / 64; w <= x2 / 64; ++w) {
    std::uint64_t mask = ~std::uint64_t(0);
    if (w == x1 / 64) mask &= ~std::uint64_t(0) << (x1 % 64);
    if (w == x2 / 64) mask &= ~std::uint64_t(0) >> (63 - x2 % 64);
    dst[w] = (dst[w] & ~mask) | (src[w] & mask);
  }
}

// --- operations ----------------------------------------------------------------

void ScreenModel::paint_sim_screen(int x1, int y1, int x2, int y2, std::uint16_t attr,
                                   std::uint16_t ch) {
  Guard g(lock_);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, cols_ - 1);
  y2 = std::min(y2, rows_ - 1);
  try {
    if (x1 <= x2) fill_cells(x1, y1, x2, y2, pack(ch, attr));
  } catch (const std::exception& e) {
    report("Ошипка при изменении буфера! (paint_sim_screen)",
           "Опшипка при изменении буфера! (paint_sim_screen)", e);
  }
  invalidate_locked(x1, y1, x2, y2);
}

void ScreenModel::clear_screen(int last_row, std::uint16_t attr) {
  cleared_attr_ = attr;
  paint_sim_screen(0, 0, cols_ - 1, last_row, attr, ' ');
}

void ScreenModel::roll_up_screen(int x1, int y1, int x2, int y2, std::uint16_t attr, int count) {
  roll_updown_screen(x1, y1, x2, y2, attr, count, false);
}

void ScreenModel::roll_down_screen(int x1, int y1, int x2, int y2, std::uint16_t attr, int count) {
  roll_updown_screen(x1, y1, x2, y2, attr, count, true);
}

void ScreenModel::roll_updown_screen(int x1, int y1, int x2, int y2, std::uint16_t attr, int count,
                                     bool down) {
  Guard g(lock_);
  x1 = std::clamp(x1, 0, cols_ - 1);
  x2 = std::clamp(x2, 0, cols_ - 1);
  y1 = std::clamp(y1, 0, rows_ - 1);
  y2 = std::clamp(y2, 0, rows_ - 1);
  // Scrolling by no rows moves nothing (read literally, every cell would be
  // copied onto itself and then blanked without being redrawn).
  if (count <= 0 || x1 > x2 || y1 > y2) return;
  try {
    roll_rows(x1, y1, x2, y2, attr, count, down);
    const bool console = flavour_ == ScreenFlavour::Console;
    if (down) {
      grow_dirty(x1, console ? y1 : y1 + count, x2, y2 + count);
      if (!console) invalidate_locked(x1, y1, x2, y1 + count - 1);
    } else {
      grow_dirty(x1, y1 - count, x2, console ? y2 : y2 - count);
      if (!console) invalidate_locked(x1, y2 - count + 1, x2, y2);
    }
    record_shift(RowShift{CellRect{x1, y1, x2, y2}, count, down});
  } catch (const std::exception& e) {
    report("Опшипка при изменении буфера! (roll_updown_screen)",
           "Опшипка при изменении буфера! (roll_updown_screen)", e);
  }
}

void ScreenModel::goto_xy_cur(int x, int y) {
  Guard g(lock_);
  cursor_.x = std::clamp(x, 0, cols_ - 1);
  cursor_.y = std::clamp(y, 0, rows_ - 1);
}

void ScreenModel::get_xy_cur(int& x, int& y) const {
  Guard g(lock_);
  x = cursor_.x;
  y = cursor_.y;
}

void ScreenModel::set_cursor_state(bool visible, int size) {
  Guard g(lock_);
  cursor_.visible = visible;
  cursor_.size = size;
}

void ScreenModel::hide_cursor() { set_cursor_state(false, 1); }

void ScreenModel::show_cursor(int size) { set_cursor_state(true, size); }

void ScreenModel::put_string(int x, int y, const std::uint8_t* text, int len, std::uint16_t attr) {
  Guard g(lock_);
  x = std::clamp(x, 0, cols_ - 1);
  y = std::clamp(y, 0, rows_ - 1);
  while (len > 0 && y < rows_) {
    const int n = std::min(len, cols_ - x);
    write_text(y, x, text, n, attr);
    text += n;
    len -= n;
    x = 0;
    ++y;
  }
}

void ScreenModel::print_string(const std::uint8_t* text, int len, std::uint16_t attr) {
  print_string2(text, len, attr, true);
}

void ScreenModel::print_string2(const std::uint8_t* text, int len, std::uint16_t attr, bool wrap) {
  Guard g(lock_);
  len = std::max(len, 0);
  const int x0 = cursor_.x;
  int y = cursor_.y;
  int c = x0;
  int wraps = 0;
  try {
    int i = 0;
    bool blank_rest = false;  // the row was scrolled in and not yet blanked
    while (i < len) {
      const int n = std::min(len - i, cols_ - c);
      write_text(y, c, text + i, n, attr);
      i += n;
      c += n;
      if (blank_rest && c < cols_) fill_cells(c, y, cols_ - 1, y, pack(' ', current_attr_));
      blank_rest = false;
      if (c < cols_) continue;
      if (!wrap) break;  // without wrapping the rest of the text is cut off
      if (y == rows_ - 1) {
        if (i < len && rows_ > 1 && rich_row_count_ == 0) {
          // The scroll of the whole screen, with the new bottom row left to
          // the text that follows: it is blanked only past that text.
          std::rotate(row_index_.begin(), row_index_.begin() + 1, row_index_.end());
          grow_dirty(0, 0, cols_ - 1, rows_ - 2);
          invalidate_locked(0, rows_ - 1, cols_ - 1, rows_ - 1);
          record_shift(RowShift{CellRect{0, 1, cols_ - 1, rows_ - 1}, 1, false});
          blank_rest = true;
        } else {
          roll_updown_screen(0, 1, cols_ - 1, rows_ - 1, current_attr_, 1, false);
        }
      } else {
        ++y;
      }
      c = 0;
      ++wraps;
    }
  } catch (const std::exception& e) {
    report("Опшипка при изменении буфера! (print_string2)",
           "Опшипка при изменении буфера! (print_string2)", e);
  }
  if (wraps > 0)
    invalidate_locked(0, y - wraps, cols_ - 1, y);
  else
    invalidate_locked(x0, y, x0 + len, y);
  cursor_.x = std::min(c, cols_ - 1);
  cursor_.y = y;
}

void ScreenModel::add_dirty_rect(int x1, int y1, int x2, int y2, bool mark) {
  Guard g(lock_);
  if (mark) mark_dirty(x1, y1, x2, y2);
  grow_dirty(x1, y1, x2, y2);
}

void ScreenModel::invalidate_rect(int x1, int y1, int x2, int y2) {
  add_dirty_rect(x1, y1, x2, y2, true);
}

void ScreenModel::invalidate_locked(int x1, int y1, int x2, int y2) {
  mark_dirty(x1, y1, x2, y2);
  grow_dirty(x1, y1, x2, y2);
}

void ScreenModel::EndScrOut() {
  Guard g(lock_);
  bool shifted = false;
  try {
    if (renderer_) {
      // Replay the scrolls first and forget them, so that a failed draw is
      // retried over the shifted image rather than shifting it twice.
      std::vector<RowShift> shifts;
      shifts.swap(shifts_);
      shifted = !shifts.empty();
      for (const RowShift& s : shifts) renderer_->shift_drawn_rows(s);
      if (dirty_rect_clean()) {
        if (cursor_ != drawn_cursor_) renderer_->refresh_cursor(*this, cursor_, drawn_cursor_);
      } else {
        renderer_->draw_screen_rect(*this, dirty_rect_);
        renderer_->refresh_cursor(*this, cursor_, drawn_cursor_);
      }
    }
    shifts_.clear();
    shifts_overflowed_ = false;
    drawn_cursor_ = cursor_;
    reset_dirty_rect();
  } catch (const std::exception& e) {
    // When the drawn image may have been shifted only in part, nothing of
    // it can be trusted: the next call draws every cell.
    if (shifted) {
      mark_dirty(0, 0, cols_ - 1, rows_ - 1);
      grow_dirty(0, 0, cols_ - 1, rows_ - 1);
    }
    report("Ошибка при выводе на экран! (EndScrOut)", "Опшипка при выводе на экран! (EndScrOut)",
           e);
  }
}

void ScreenModel::resize(int cols, int rows) {
  Guard g(lock_);
  for (int s = 0; s < rows_; ++s) settle(s);
  const int old_cols = cols_, old_rows = rows_;
  std::vector<HotCell> old_hot;
  old_hot.swap(hot_);
  std::vector<std::uint64_t> old_dirty;
  old_dirty.swap(dirty_bits_);
  std::vector<std::unique_ptr<FCHAR_INFO[]>> old_rich;
  old_rich.swap(rich_);
  const std::vector<int> old_index = row_index_;
  const int old_words = dirty_words_;

  allocate(cols, rows);
  fill_cells(0, 0, cols_ - 1, rows_ - 1, pack(' ', 7));
  const int keep_cols = std::min(old_cols, cols_);
  for (int y = 0; y < std::min(old_rows, rows_); ++y) {
    const int s = old_index[y];
    if (old_rich[s]) {
      ensure_rich(y);  // the row written out first, then its kept cells
      std::copy_n(old_rich[s].get(), keep_cols, rich_[y].get());
    }
    std::copy_n(&old_hot[std::size_t(s) * old_cols], keep_cols, &hot_[std::size_t(y) * cols_]);
    if (!rich_[y]) blank_from_[y] = keep_cols;  // the rest stays the blank fill
    for (int x = 0; x < keep_cols; ++x)
      if (old_dirty[std::size_t(s) * old_words + x / 64] >> (x % 64) & 1) set_dirty(x, y);
  }
  cursor_.x = std::clamp(cursor_.x, 0, cols_ - 1);
  cursor_.y = std::clamp(cursor_.y, 0, rows_ - 1);
  invalidate_locked(0, 0, cols_ - 1, rows_ - 1);
}

// --- state ---------------------------------------------------------------------

CellRect ScreenModel::dirty_rect() const {
  Guard g(lock_);
  return dirty_rect_;
}

bool ScreenModel::dirty_rect_clean() const {
  Guard g(lock_);
  return dirty_rect_.x2 == -1 || dirty_rect_.y2 == -1;
}

CursorState ScreenModel::cursor() const {
  Guard g(lock_);
  return cursor_;
}

CursorState ScreenModel::drawn_cursor() const {
  Guard g(lock_);
  return drawn_cursor_;
}

std::vector<RowShift> ScreenModel::pending_shifts() const {
  Guard g(lock_);
  return shifts_;
}

}  // namespace terminal::screen
