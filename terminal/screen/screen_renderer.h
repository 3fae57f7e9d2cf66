// What the screen model hands to whoever draws it (the GUI window, the
// console, a test recorder). The model calls these only from EndScrOut, on
// the caller's thread, while it holds screen_lock; a renderer may then read
// cells and clear their Dirty flags through the model without locking again.
//
// One EndScrOut makes, in this order:
//   1. shift_drawn_rows for every scroll since the last EndScrOut, oldest
//      first (the moved cells are already drawn: move their pixels);
//   2. draw_screen_rect over the dirty rectangle, when it is not clean;
//   3. refresh_cursor, when anything was drawn or the cursor changed.
// Cells inside the rectangle that are not Dirty show what the drawn screen
// already holds there; Dirty cells must be drawn anew and their flag cleared
// (ScreenModel::clear_dirty). A renderer that keeps no drawn image (the
// console) may ignore the shifts and write the whole rectangle.
// An exception thrown here is reported by EndScrOut, which then keeps the
// dirty rectangle and the drawn cursor so that the next call draws again.
#pragma once

namespace terminal::screen {

class ScreenModel;

// A rectangle of cells, inclusive bounds, 0-based.
struct CellRect {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  friend bool operator==(const CellRect& a, const CellRect& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
  }
};

// The cursor: position, visibility and size (1 one-pixel line, 50 half the
// cell, 80 the whole cell, anything else half the cell).
struct CursorState {
  int x = 0, y = 0;
  bool visible = false;
  int size = 1;
  friend bool operator==(const CursorState& a, const CursorState& b) {
    return a.x == b.x && a.y == b.y && a.visible == b.visible && a.size == b.size;
  }
  friend bool operator!=(const CursorState& a, const CursorState& b) { return !(a == b); }
};

// The drawn cells of `from` (columns x1..x2, rows y1..y2, inside the screen)
// move `count` rows up or down. Target rows outside the screen are dropped;
// source rows that are not overwritten keep their pixels (they are Dirty).
struct RowShift {
  CellRect from;
  int count = 0;
  bool down = false;
  friend bool operator==(const RowShift& a, const RowShift& b) {
    return a.from == b.from && a.count == b.count && a.down == b.down;
  }
};

class ScreenRenderer {
 public:
  virtual ~ScreenRenderer() = default;
  virtual void shift_drawn_rows(const RowShift& shift) = 0;
  // `rect` lies inside the screen.
  virtual void draw_screen_rect(ScreenModel& model, const CellRect& rect) = 0;
  // `cursor` is the cursor to show, `drawn` where it was last drawn (it may
  // lie outside the screen after a resize).
  virtual void refresh_cursor(ScreenModel& model, const CursorState& cursor,
                              const CursorState& drawn) = 0;
};

}  // namespace terminal::screen
