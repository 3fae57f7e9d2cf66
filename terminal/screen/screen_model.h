// The grid of character cells that the host fills, its cursor and the
// rectangle of cells still to be drawn, with the operations through which the
// interpreter, printing and the window change it. Coordinates are 0-based;
// column x, row y.
//
// Every operation takes screen_lock itself; the lock is recursive, so a
// caller may hold it around a group of operations. Accessors marked
// "unlocked" expect the caller to hold the lock (renderers inside EndScrOut
// do).
//
// Storage: each row keeps its characters and attributes in 4-byte cells and
// its Dirty flags as a bit set; the other fields of a row's cells exist only
// once something other than text has been put into it. A fill up to the end
// of a row (the blank row a scroll leaves) is only noted, and written out
// when something is put before or into it. Rows are reached through a row index, so a scroll over
// the whole width re-links rows instead of copying cells.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "terminal/screen/cell.h"
#include "terminal/screen/screen_lock.h"
#include "terminal/screen/screen_renderer.h"

namespace terminal::screen {

// The GUI window and the console terminal differ in small points: the
// console grows the dirty rectangle over a scroll's source and target rows
// and over a painted rectangle before it is clamped, and words its failure
// messages slightly differently.
enum class ScreenFlavour { Window, Console };

class ScreenModel {
 public:
  // caption, text
  using FailureReporter = std::function<void(const std::string&, const std::string&)>;

  // A grid of cols x rows cleared cells (at least 1 x 1).
  ScreenModel(int cols, int rows, ScreenFlavour flavour = ScreenFlavour::Window);
  ~ScreenModel();
  ScreenModel(const ScreenModel&) = delete;
  ScreenModel& operator=(const ScreenModel&) = delete;

  ScreenLock& screen_lock() const { return lock_; }
  void set_renderer(ScreenRenderer* renderer);
  // Shows the failure of an operation (caption "Morva Error"); without one
  // the failure is dropped.
  void set_failure_reporter(FailureReporter reporter);

  int screen_cols() const { return cols_; }
  int screen_rows() const { return rows_; }

  // The interpreter's blank attribute; print_string2 scrolls in it.
  std::uint16_t current_attr() const { return current_attr_; }
  void set_current_attr(std::uint16_t attr) { current_attr_ = attr; }

  // --- operations -------------------------------------------------------
  void paint_sim_screen(int x1, int y1, int x2, int y2, std::uint16_t attr, std::uint16_t ch);
  void clear_screen(int last_row, std::uint16_t attr);
  // The attribute of the last clear_screen: the screen's background, which
  // a window larger than the cells shows around them.
  std::uint16_t screen_background() const { return cleared_attr_; }
  void roll_up_screen(int x1, int y1, int x2, int y2, std::uint16_t attr, int count);
  void roll_down_screen(int x1, int y1, int x2, int y2, std::uint16_t attr, int count);
  void roll_updown_screen(int x1, int y1, int x2, int y2, std::uint16_t attr, int count, bool down);
  void goto_xy_cur(int x, int y);
  void get_xy_cur(int& x, int& y) const;
  void set_cursor_state(bool visible, int size);
  void hide_cursor();
  void show_cursor(int size);
  void put_string(int x, int y, const std::uint8_t* text, int len, std::uint16_t attr);
  void print_string(const std::uint8_t* text, int len, std::uint16_t attr);
  void print_string2(const std::uint8_t* text, int len, std::uint16_t attr, bool wrap);
  void add_dirty_rect(int x1, int y1, int x2, int y2, bool mark);
  void invalidate_rect(int x1, int y1, int x2, int y2);
  // Hands the changes to the renderer (see screen_renderer.h); then the
  // drawn cursor is the cursor and the dirty rectangle is reset.
  void EndScrOut();

  // The window's rebuild: a new grid of cols x rows, cleared in attribute 7,
  // keeping the top-left block that fits both sizes; the cursor is clamped
  // into it and the whole screen is marked dirty.
  void resize(int cols, int rows);

  // --- state -------------------------------------------------------------
  CellRect dirty_rect() const;
  // Clean: nothing to draw.
  bool dirty_rect_clean() const;
  CursorState cursor() const;
  CursorState drawn_cursor() const;
  // Scrolls recorded since the last EndScrOut.
  std::vector<RowShift> pending_shifts() const;

  // --- cells (x, y must lie on the screen) -------------------------------
  FCHAR_INFO cell(int x, int y) const;
  // Stores every field, Dirty included; touches neither the dirty
  // rectangle nor the cursor.
  void set_cell(int x, int y, const FCHAR_INFO& cell);
  // Unlocked, for renderers and readers that hold screen_lock.
  std::uint16_t cell_char(int x, int y) const { return unpack_char(hot(x, y)); }
  std::uint16_t cell_attr(int x, int y) const { return unpack_attr(hot(x, y)); }
  // Unlocked: row y holds characters and attributes only; every other field
  // of its cells is as a cleared cell has it.
  bool row_text_only(int y) const { return !rich_[storage_row(y)]; }
  bool is_dirty(int x, int y) const;
  void set_dirty(int x, int y);
  void clear_dirty(int x, int y);
  // The characters of row y, columns x..x+len-1 (len clamped), as bytes.
  std::string row_text(int y, int x = 0, int len = -1) const;

 private:
  // A text cell packed as Char | Attr << 16. PointerShape and IsUnicode,
  // which only a cell transfer sets, live with the rich fields.
  using HotCell = std::uint32_t;
  static constexpr HotCell pack(std::uint16_t ch, std::uint16_t attr) {
    return HotCell(ch) | HotCell(attr) << 16;
  }
  static constexpr std::uint16_t unpack_char(HotCell c) { return std::uint16_t(c); }
  static constexpr std::uint16_t unpack_attr(HotCell c) { return std::uint16_t(c >> 16); }

  HotCell hot(int x, int y) const;
  int storage_row(int y) const { return row_index_[y]; }

  // Unlocked workers.
  void fill_cells(int x1, int y1, int x2, int y2, HotCell value);
  void write_text(int y, int x, const std::uint8_t* text, int len, std::uint16_t attr);
  void roll_rows(int x1, int y1, int x2, int y2, std::uint16_t attr, int count, bool down);
  void grow_dirty(int x1, int y1, int x2, int y2);
  void invalidate_locked(int x1, int y1, int x2, int y2);
  void mark_dirty(int x1, int y1, int x2, int y2);
  void copy_dirty_bits(int from, int to, int x1, int x2);
  void reset_dirty_rect();
  void record_shift(const RowShift& shift);
  void allocate(int cols, int rows);
  void ensure_rich(int storage_row);
  void settle_to(int storage_row, int to);
  void settle(int storage_row) { settle_to(storage_row, cols_); }
  void report(const char* window_prefix, const char* console_prefix, const std::exception& e);

  mutable ScreenLock lock_;
  ScreenFlavour flavour_;
  ScreenRenderer* renderer_ = nullptr;
  FailureReporter reporter_;
  int cols_ = 0, rows_ = 0;
  int dirty_words_ = 0;       // 64-bit words of Dirty flags per row
  std::vector<HotCell> hot_;  // storage row r at r * cols_
  // Per storage row: its cells from blank_from_ on hold blank_value_ (a
  // fill to the end of the row not yet written out); cols_ when none. Only
  // rows without rich content have such a tail.
  std::vector<int> blank_from_;
  std::vector<HotCell> blank_value_;
  std::vector<std::uint64_t> dirty_bits_;            // storage row r at r * dirty_words_
  std::vector<std::unique_ptr<FCHAR_INFO[]>> rich_;  // per storage row, or null
  int rich_row_count_ = 0;                           // rows of rich_ that are not null
  std::vector<int> row_index_;                       // screen row -> storage row
  CellRect dirty_rect_;
  CursorState cursor_, drawn_cursor_;
  std::vector<RowShift> shifts_;
  // The scrolls merged into the last of shifts_: `times` scrolls of
  // `region` by `unit` rows.
  struct ScrollRun {
    CellRect region;
    int unit = 0;
    int times = 0;
    bool down = false;
  };
  ScrollRun last_run_;
  bool shifts_overflowed_ = false;
  std::uint16_t current_attr_ = 7;
  std::atomic<std::uint16_t> cleared_attr_{7};
};

}  // namespace terminal::screen
