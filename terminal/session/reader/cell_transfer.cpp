#include "terminal/session/reader/cell_transfer.h"

#include <algorithm>
#include <mutex>

#include "terminal/screen/screen_model.h"
#include "terminal/session/reader/host_command.h"
#include "terminal/session/reader/session_state.h"

namespace terminal::session {
namespace {

using terminal::screen::attr_color;
using terminal::screen::CellText;

// Separators of the cell records.
constexpr std::uint8_t kGroupEnd = 0x01;  // between groups
// As the first byte of the character, back picture and lines groups it asks for a copy from the
// cell before.
constexpr std::uint8_t kPartEnd = 0x02;   // inside a group
constexpr std::uint8_t kRecordEnd = 0x00;
// The lengths are given because some of these sets contain a zero byte, at which a view made from
// the bare pointer would end.
constexpr std::string_view kHash("#", 1);
constexpr std::string_view kPart("\x02", 1);
constexpr std::string_view kPartGroupRecord("\x02\x00\x01", 3);
constexpr std::string_view kPartRecord("\x02\x00", 2);
constexpr std::string_view kGroupRecord("\x00\x01", 2);

// Longer texts are no 32-bit number anyway.
constexpr std::size_t kNumberTextMax = 64;

bool IsGroupTerminator(std::uint8_t b) { return b == kRecordEnd || b == kGroupEnd; }

// Takes an optional sign and then digits only. The bound in the loop lets 2147483648 through, so
// that -2147483648 can be parsed, and keeps v far from the 64-bit limit however long the text is.
// The range test at the end then refuses the positive 2147483648.
bool ParseDecimal(const std::string& text, std::int32_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  std::int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    if (v > std::int64_t(INT32_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

// An absent number leaves the field as it was.
template <typename Field>
void SetIf(const HostNumber& n, Field& field) {
  if (n.present) field = static_cast<Field>(n.value);
}

}  // namespace

// Reads a number up to one of the terminators and hands that byte back in end. first is a byte the
// caller has already taken, or -1: if it is a terminator the number is empty, otherwise it becomes
// the first character. Empty text gives a number that is not present; text that is no 32-bit
// number ends the session.
HostNumber ReadHostNumber(HostCommand& t, std::string_view terminators, std::uint8_t& end,
                          int first) {
  std::string text;
  if (first >= 0 && terminators.find(char(first)) != std::string_view::npos) {
    end = std::uint8_t(first);
  } else {
    // One byte more than the limit is asked for, so that the size test below can tell an overlong
    // text from one of exactly 64.
    end = t.ReadText(terminators, text, kNumberTextMax + 1);
    if (first >= 0) text.insert(text.begin(), char(first));
  }
  HostNumber n;
  if (text.empty()) return n;
  if (text.size() > kNumberTextMax || !ParseDecimal(text, n.value)) t.EndSessionSilently();
  n.present = true;
  return n;
}

CellTransfer::CellTransfer(terminal::screen::ScreenModel& screen) : screen_(screen) {}

// Gives the staged copy of a cell, taken from the screen on first use. Indexes count row by row
// with the width seen by Read: at 80 columns, index 165 is x = 5, y = 2.
CellTransfer::Cell& CellTransfer::At(int index) {
  auto it = staged_.find(index);
  if (it != staged_.end()) return it->second;
  std::lock_guard<terminal::screen::ScreenLock> lock(screen_.screen_lock());
  Cell cell;
  const int x = index % cols_, y = index / cols_;
  // The window may have rebuilt the screen meanwhile; such cells are
  // dropped when the transfer is applied.
  if (x < screen_.screen_cols() && y < screen_.screen_rows()) cell = screen_.cell(x, y);
  return staged_.emplace(index, cell).first->second;
}

void CellTransfer::Read(HostCommand& t, bool utf8_mode) {
  {
    // The size is taken once and serves for all indexes of this transfer, even if the window
    // resizes the screen while records still arrive.
    std::lock_guard<terminal::screen::ScreenLock> lock(screen_.screen_lock());
    cols_ = screen_.screen_cols();
    rows_ = screen_.screen_rows();
  }
  std::uint8_t end = 0;
  std::int32_t v[4] = {0, 0, 0, 0};
  for (std::int32_t& value : v) {
    // An empty coordinate stays 0 and so becomes -1 below, just off the screen.
    const HostNumber n = ReadHostNumber(t, kHash, end);
    if (n.present) value = n.value;
  }
  // 0-based from here on; 64-bit so that no coordinate of the host wraps.
  const std::int64_t x1 = std::int64_t(v[0]) - 1, y1 = std::int64_t(v[1]) - 1;
  const std::int64_t x2 = std::int64_t(v[2]) - 1, y2 = std::int64_t(v[3]) - 1;
  // Only a coordinate of INT32_MIN is changed by the clamp, as taking 1 from it leaves the int
  // range.
  x1_ = int(std::clamp<std::int64_t>(x1, INT32_MIN, INT32_MAX));
  y1_ = int(std::clamp<std::int64_t>(y1, INT32_MIN, INT32_MAX));
  x2_ = int(std::clamp<std::int64_t>(x2, INT32_MIN, INT32_MAX));
  y2_ = int(std::clamp<std::int64_t>(y2, INT32_MIN, INT32_MAX));
  const int last = cols_ * rows_ - 1;
  // The loops run over the corners as the host gave them, not cut to the screen: records for cells
  // outside must be read too, or the stream would get out of step. Reversed corners mean no
  // records.
  for (std::int64_t y = y1; y <= y2; ++y) {
    for (std::int64_t x = x1; x <= x2; ++x) {
      // Records of cells off the screen all land in its last cell.
      const int index = (x < 0 || y < 0 || x >= cols_ || y >= rows_) ? last : int(y * cols_ + x);
      x += ReadRecord(t, index, utf8_mode);  // a repeat skips the cells it filled
    }
  }
}

// Returns how many cells beyond the target a repeat covered, 0 for other records. Groups after an
// early record end are not read.
int CellTransfer::ReadRecord(HostCommand& t, int index, bool utf8_mode) {
  int skipped = 0;
  // Saved first, because the next line clears the staged copy itself.
  before_ = At(index);
  terminal::screen::clear_cell(At(index));
  std::uint8_t end = CharacterGroup(t, index, skipped, utf8_mode);
  if (end == kRecordEnd) return skipped;
  end = BackPictureGroup(t, index);
  if (end == kRecordEnd) return skipped;
  end = LinesGroup(t, index);
  if (end == kRecordEnd) return skipped;
  end = LargePictureGroup(t, index);
  if (end == kRecordEnd) return skipped;
  end = Extra1Group(t, index);
  if (end == kRecordEnd) return skipped;
  // What follows the sixth group is skipped up to the record end, so that the next record starts
  // at the right byte.
  end = Extra2Group(t, index);
  while (end != kRecordEnd) end = t.ReadByte();
  return skipped;
}

std::uint8_t CellTransfer::CharacterGroup(HostCommand& t, int index, int& skipped, bool utf8_mode) {
  const std::uint8_t b = t.ReadByte();
  if (IsGroupTerminator(b)) return b;
  if (b == kPartEnd) {
    // Repeat: the target and the cells after it become copies of the cell
    // before the target. A count of 0 counts as 1.
    const Cell previous = Previous(index);
    const int n = std::max<int>(t.ReadByte(), 1);
    const int last = cols_ * rows_ - 1;
    for (int i = index; i < index + n && i <= last; ++i) At(i) = previous;
    skipped = n - 1;
    return t.ReadByte();
  }
  Cell& c = At(index);
  if (!utf8_mode) {
    c.Char = b;
  } else {
    c.IsUnicode = 1;
    if (b < 0x81) {
      c.Char = b;
    } else {
      const std::uint8_t b2 = t.ReadByte();
      if ((b & 0xE0) == 0xC0) {
        c.Char = std::uint16_t((b & 0x1F) * 64 + (b2 & 0x3F));
      } else {
        const std::uint8_t b3 = t.ReadByte();
        c.Char = std::uint16_t((b & 0x0F) * 4096 + (b2 & 0x3F) * 64 + (b3 & 0x3F));
      }
    }
  }
  c.Attr = t.ReadByte();
  const std::uint8_t p = t.ReadByte();
  if (IsGroupTerminator(p)) return p;
  c.PointerShape = PointerShapeOf(p);
  return t.ReadByte();
}

std::uint8_t CellTransfer::BackPictureGroup(HostCommand& t, int index) {
  const std::uint8_t g = t.ReadByte();
  if (IsGroupTerminator(g)) return g;
  if (g == kPartEnd) {
    // Only the four back picture fields are copied; the character read before stays.
    const Cell previous = Previous(index);
    Cell& c = At(index);
    c.BackPicture = previous.BackPicture;
    c.BackPicturePlace = previous.BackPicturePlace;
    c.BackPictureAttr = previous.BackPictureAttr;
    c.BackPictureTransparency = previous.BackPictureTransparency;
    return t.ReadByte();
  }
  std::string name;
  t.ReadText(kPart, name);
  // g was taken to test for an end or a copy, but it is the name's first byte.
  name.insert(name.begin(), char(g));
  Cell& c = At(index);
  c.BackPicture = CellText(name);
  std::uint8_t end = 0;
  SetIf(ReadHostNumber(t, kPart, end), c.BackPicturePlace);
  SetIf(ReadHostNumber(t, kPartGroupRecord, end), c.BackPictureAttr);
  // Only a part end announces more values. After another terminator the next byte belongs to the
  // next group or record and must stay unread.
  if (end != kPartEnd) return end;
  SetIf(ReadHostNumber(t, kPartGroupRecord, end), c.BackPictureTransparency);
  if (end != kPartEnd) return end;
  // Several pointer bytes may follow, and the last one wins. A part end stops the loop too, and
  // ReadRecord then goes on to the next group just as after a group end.
  for (;;) {
    const std::uint8_t p = t.ReadByte();
    if (kPartGroupRecord.find(char(p)) != std::string_view::npos) return p;
    c.PointerShape = PointerShapeOf(p);
  }
}

std::uint8_t CellTransfer::LinesGroup(HostCommand& t, int index) {
  const std::uint8_t m = t.ReadByte();
  if (IsGroupTerminator(m)) return m;
  Cell& c = At(index);
  if (m == kPartEnd) {
    const Cell previous = Previous(index);
    c.LineLeft = previous.LineLeft;
    c.LineTop = previous.LineTop;
    c.LineRight = previous.LineRight;
    c.LineBottom = previous.LineBottom;
    c.LineColor = previous.LineColor;
    c.LineFill = previous.LineFill;
    c.LineFillColor = previous.LineFillColor;
    return t.ReadByte();
  }
  // Each value is one ASCII digit, so '2' is stored as 2.
  c.LineLeft = int(m) - '0';
  c.LineTop = int(t.ReadByte()) - '0';
  c.LineRight = int(t.ReadByte()) - '0';
  c.LineBottom = int(t.ReadByte()) - '0';
  t.ReadByte();  // not used
  std::uint8_t end = 0;
  const HostNumber color = ReadHostNumber(t, kPartGroupRecord, end);
  // Only the low four bits count: 17 gives the same color as 1.
  if (color.present) c.LineColor = attr_color(color.value & 15);
  if (end != kPartEnd) return end;
  const HostNumber fill = ReadHostNumber(t, kPartGroupRecord, end);
  if (fill.present) {
    // There is no separate switch in the record: sending a fill color is what turns the fill on.
    c.LineFill = 1;
    c.LineFillColor = attr_color(fill.value & 15);
  }
  return end;
}

std::uint8_t CellTransfer::LargePictureGroup(HostCommand& t, int index) {
  const std::uint8_t first = t.ReadByte();
  if (IsGroupTerminator(first)) return first;
  Cell& c = At(index);
  std::uint8_t end = 0;
  // first either begins the width or is the '#' that ends an empty one.
  SetIf(ReadHostNumber(t, kHash, end, first), c.PictureWidth);
  SetIf(ReadHostNumber(t, kPart, end), c.PictureHeight);
  SetIf(ReadHostNumber(t, kHash, end), c.PictureCol);
  SetIf(ReadHostNumber(t, kPart, end), c.PictureRow);
  SetIf(ReadHostNumber(t, kPart, end), c.PictureStore);
  std::string name;
  end = t.ReadText(kPartRecord, name);
  if (!name.empty()) c.Picture = CellText(name);
  // The options are set to defaults before they are read, so a record that ends early leaves them
  // all defined.
  c.PictureStretch = 0;
  c.PictureTransparency = 0;
  c.PictureFlag = 0;
  c.PictureHAlign = 0;
  c.PictureVAlign = 0;
  c.PictureFit = 1;
  std::fill(std::begin(c.PictureExtra), std::end(c.PictureExtra), 0);
  if (end == kRecordEnd) return end;
  // '1' to '3' become 0 to 2; other bytes keep the default 0.
  auto align = [](std::uint8_t o, std::uint8_t& field) {
    if (o >= '1' && o <= '3') field = std::uint8_t(o - '1');
  };
  bool options_cut = false;
  // Up to six option bytes, told apart by position only. A part end cuts the list short: after
  // "03" and 0x02 there is no stretch, the transparency is 3 and the rest keep their defaults.
  for (int i = 0; i < 6 && !options_cut; ++i) {
    const std::uint8_t o = t.ReadByte();
    if (o == kRecordEnd) return o;
    if (o == kPartEnd) {
      options_cut = true;
      break;
    }
    switch (i) {
      case 0: c.PictureStretch = o == '1'; break;
      case 1: c.PictureTransparency = std::int16_t(int(o) - '0'); break;
      case 2: c.PictureFlag = o == '1'; break;
      case 3: align(o, c.PictureHAlign); break;
      case 4: align(o, c.PictureVAlign); break;
      case 5: c.PictureFit = o == '1'; break;
    }
  }
  // After all six options their separator is still unread; if the list was cut short, the part end
  // was that separator and has already been taken.
  if (!options_cut && t.ReadByte() == kRecordEnd) return kRecordEnd;
  for (int i = 0; i < 4; ++i) {
    const HostNumber n = ReadHostNumber(t, i < 3 ? kHash : kGroupRecord, end);
    SetIf(n, c.PictureExtra[i]);
  }
  return end;
}

std::uint8_t CellTransfer::Extra1Group(HostCommand& t, int index) {
  const std::uint8_t first = t.ReadByte();
  if (IsGroupTerminator(first)) return first;
  Cell& c = At(index);
  std::uint8_t end = 0;
  const std::string_view terms[4] = {kHash, kPart, kHash, kPart};
  for (int i = 0; i < 4; ++i)
    SetIf(ReadHostNumber(t, terms[i], end, i == 0 ? first : -1), c.Extra1[i]);
  const HostNumber text = ReadHostNumber(t, kGroupRecord, end);
  if (text.present) c.Extra1Text = CellText(std::to_string(text.value));
  return end;
}

std::uint8_t CellTransfer::Extra2Group(HostCommand& t, int index) {
  Cell& c = At(index);
  std::uint8_t end = 0;
  const std::string_view terms[4] = {kHash, kPart, kHash, kPart};
  for (int i = 0; i < 4; ++i) SetIf(ReadHostNumber(t, terms[i], end), c.Extra2[i]);
  // This last number may also end at a part end; ReadRecord then skips the rest of the record.
  const HostNumber text = ReadHostNumber(t, kPartRecord, end);
  if (text.present) c.Extra2Text = CellText(std::to_string(text.value));
  return end;
}

void CellTransfer::Apply() {
  terminal::screen::ScreenModel& s = screen_;
  std::lock_guard<terminal::screen::ScreenLock> lock(s.screen_lock());
  const int cols = s.screen_cols(), rows = s.screen_rows();
  for (auto& [index, cell] : staged_) {
    const int x = index % cols_, y = index / cols_;
    if (x >= cols || y >= rows) continue;
    const Cell old = s.cell(x, y);
    cell.Dirty = old.Dirty || !terminal::screen::same_content(old, cell);
    s.set_cell(x, y, cell);
    // A repeat may run past the rectangle.
    if (cell.Dirty && (x < x1_ || x > x2_ || y < y1_ || y > y2_))
      s.add_dirty_rect(x, y, x, y, false);
  }
  s.add_dirty_rect(x1_, y1_, x2_, y2_, false);
  staged_.clear();
}

}  // namespace terminal::session
