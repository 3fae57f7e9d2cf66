/*
 * Replays screen frames into a grid of cells, as the receiving side of ScreenFrameWriter. Apply
 * reads the header, runs the operations in order through Shift and direct cell writes, then takes
 * the cursor. Coordinates are checked against the grid before cells are touched, and Shift relies
 * on that.
 */
#include "terminal/web/screen_frame_reader.h"

#include "terminal/web/byte_reader.h"
#include "terminal/web/screen_frame.h"

namespace terminal::web {

void ScreenFrameReader::Shift(const terminal::screen::RowShift& s) {
  // Rows move as the page moves their pixels: oldest target first.
  const int step = s.down ? 1 : -1;
  // Starting at the leading edge reads each row before it is overwritten: rows 2 to 4 down by 1 go
  // 4 to 5, 3 to 4, 2 to 3. Targets outside the grid are dropped.
  const int first = s.down ? s.from.y2 : s.from.y1;
  const int last = s.down ? s.from.y1 : s.from.y2;
  for (int y = first;; y -= step) {
    const int to = y + step * s.count;
    if (to >= 0 && to < rows_)
      for (int x = s.from.x1; x <= s.from.x2; ++x) at(x, to) = at(x, y);
    if (y == last) break;
  }
}

// After a false return the grid may hold part of the frame, while sequence_ and frames_ still tell
// of the last complete one.
bool ScreenFrameReader::Apply(std::string_view frame) {
  ByteReader in(frame);
  if (in.u8() != kFrameScreen) return false;
  const std::uint32_t sequence = in.u32();
  const int cols = int(in.u16()), rows = int(in.u16());
  const unsigned flags = in.u8();
  if (!in.ok() || cols < 1 || rows < 1) return false;
  // A change of size clears the grid even without the flag, since the old cells have no place in
  // it.
  if ((flags & kFlagWhole) || cols != cols_ || rows != rows_) {
    cols_ = cols;
    rows_ = rows;
    cells_.assign(std::size_t(cols) * rows, PageCell());
  }
  for (;;) {
    const unsigned op = in.u8();
    if (!in.ok()) return false;
    if (op == kOpEnd) break;
    if (op == kOpShift) {
      terminal::screen::RowShift s;
      s.from.x1 = int(in.u16());
      s.from.y1 = int(in.u16());
      s.from.x2 = int(in.u16());
      s.from.y2 = int(in.u16());
      s.count = int(in.u16());
      s.down = in.u8() != 0;
      if (!in.ok() || s.from.x1 > s.from.x2 || s.from.y1 > s.from.y2 || s.from.x2 >= cols_ ||
          s.from.y2 >= rows_)
        return false;
      Shift(s);
    } else if (op == kOpCells) {
      const int x = int(in.u16()), y = int(in.u16()), n = int(in.u16());
      // A run may end exactly at the edge: with 80 columns, x 78 takes n 2 but not 3.
      if (!in.ok() || y >= rows_ || x + n > cols_) return false;
      for (int i = 0; i < n; ++i) {
        PageCell c;
        c.ch = in.u16();
        c.attr = std::uint16_t(in.u16());
        const unsigned parts = in.u8();
        if (parts & kPartLines) {
          for (std::uint8_t& l : c.lines) l = std::uint8_t(in.u8());
          c.lineColor = in.u32();
          // The fill and its colour are not kept, but must be read to reach the next field.
          in.u8();
          in.u32();
        }
        if (parts & kPartPicture) {
          c.picture = in.u32();
          // Skips the store, four 16-bit sizes and positions, and five single bytes: 14 in all.
          in.bytes(1 + 8 + 5);
        }
        if (parts & kPartBack) {
          c.back = in.u32();
          in.bytes(3);
        }
        if (!in.ok()) return false;
        at(x + i, y) = c;
      }
    } else {
      return false;
    }
  }
  cursor_.x = int(in.u16());
  cursor_.y = int(in.u16());
  cursor_.visible = in.u8() != 0;
  cursor_.size = int(in.u8());
  // Bytes left over after the cursor make the frame invalid too.
  if (!in.ok() || !in.at_end()) return false;
  sequence_ = sequence;
  ++frames_;
  return true;
}

}  // namespace terminal::web
