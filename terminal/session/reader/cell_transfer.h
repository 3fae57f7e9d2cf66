// The cell transfer (command 100): a rectangle of cells and one record per
// cell of it, row by row, each setting a character, a background picture,
// frame lines, a share of a large picture and extra values.
//
// The records are read into a staging copy of the cells they name, without
// screen_lock, and written to the screen in one step under the lock once
// the whole command has arrived: the window never shows a half-written
// transfer, and it keeps drawing and handling input however slowly the
// host sends a long one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "terminal/screen/cell.h"

namespace terminal::screen {
class ScreenModel;
}

namespace terminal::session {

class HostCommand;

// A number argument of the picture commands: decimal text with an optional
// sign, converted as a signed 32-bit integer. Empty text is no value;
// anything else that is not such a number ends the session.
struct HostNumber {
  bool present = false;
  std::int32_t value = 0;
};
// Reads a number up to one of `terminators`; `first`, when given, is its
// first byte, already read. Stores the terminator in `end`.
HostNumber ReadHostNumber(HostCommand& t, std::string_view terminators, std::uint8_t& end,
                          int first = -1);

class CellTransfer {
 public:
  explicit CellTransfer(terminal::screen::ScreenModel& screen);

  // Reads the rectangle and every record (bytes of the host after the code).
  void Read(HostCommand& t, bool utf8_mode);
  // Writes the staged cells under screen_lock, marking Dirty those whose
  // content changed, and adds the rectangle to the dirty rectangle.
  void Apply();

 private:
  using Cell = terminal::screen::FCHAR_INFO;

  // The cell at array index i as the transfer has left it so far.
  Cell& At(int index);
  // Returns how many cells after `index` a repeat has filled.
  int ReadRecord(HostCommand& t, int index, bool utf8_mode);
  // Group readers: each returns the byte that ended its group. Later groups
  // of a repeat's record change its target only.
  std::uint8_t CharacterGroup(HostCommand& t, int index, int& skipped, bool utf8_mode);
  std::uint8_t BackPictureGroup(HostCommand& t, int index);
  std::uint8_t LinesGroup(HostCommand& t, int index);
  std::uint8_t LargePictureGroup(HostCommand& t, int index);
  std::uint8_t Extra1Group(HostCommand& t, int index);
  std::uint8_t Extra2Group(HostCommand& t, int index);
  // The cell before `index` in the array; for the first cell, that cell as
  // it was before its record.
  const Cell& Previous(int index) { return index > 0 ? At(index - 1) : before_; }

  terminal::screen::ScreenModel& screen_;
  int cols_ = 1, rows_ = 1;  // the screen's size when the transfer began
  int x1_ = 0, y1_ = 0, x2_ = -1, y2_ = -1;
  std::unordered_map<int, Cell> staged_;
  Cell before_;  // the current record's cell before the record
};

}  // namespace terminal::session
