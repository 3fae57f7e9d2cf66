/*
 * Collects what the screen model draws as binary operations and hands them out as one frame for
 * the page. The drawing callbacks append to ops_ in the order they come, which the page must keep,
 * since a shift moves cells sent earlier. Once whole_ is set, nothing more is collected, because
 * TakeFrame then rebuilds the operations from the model. TakeFrame also resets the pending state,
 * so each frame starts from the one before.
 */
#include "terminal/web/screen_frame.h"

#include <algorithm>

#include "platform/codepage.h"
#include "terminal/web/byte_writer.h"

namespace terminal::web {

using terminal::screen::CellRect;
using terminal::screen::CursorState;
using terminal::screen::FCHAR_INFO;
using terminal::screen::RowShift;
using terminal::screen::ScreenModel;

namespace {

// Keeps a value within its 16-bit field: -1 becomes 0 and 70000 becomes 65535 rather than
// wrapping.
unsigned clamp16(int v) { return unsigned(std::clamp(v, 0, 0xFFFF)); }

}  // namespace

char32_t cell_character(const FCHAR_INFO& cell) {
  if (cell.IsUnicode) return cell.Char;
  // Outside Unicode cells, 0 stays "no character" and codes over 255 show as a question mark. The
  // rest is code page 866: 0x80 becomes U+0410.
  if (cell.Char == 0 || cell.Char > 255) return cell.Char > 255 ? U'?' : 0;
  return platform::ToUnicode(platform::CodePage::Cp866, static_cast<unsigned char>(cell.Char));
}

std::string palette_text() {
  std::string out;
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    const terminal::screen::Rgb c = terminal::screen::attr_color(i);
    if (i) out += ',';
    for (unsigned v : {terminal::screen::rgb_red(c), terminal::screen::rgb_green(c),
                       terminal::screen::rgb_blue(c)}) {
      // Two digits for each component, high half first: 170 gives "aa". Values must stay within
      // 255 to index kHex.
      out += kHex[v >> 4];
      out += kHex[v & 15];
    }
  }
  return out;
}

ScreenFrameWriter::ScreenFrameWriter(PictureIds pictures) : pictures_(std::move(pictures)) {}

void ScreenFrameWriter::shift_drawn_rows(const RowShift& s) {
  changed_ = true;
  // The rebuilt screen already contains the moved rows, so the shift need not be recorded.
  if (whole_) return;
  put_u8(ops_, kOpShift);
  put_u16(ops_, clamp16(s.from.x1));
  put_u16(ops_, clamp16(s.from.y1));
  put_u16(ops_, clamp16(s.from.x2));
  put_u16(ops_, clamp16(s.from.y2));
  put_u16(ops_, clamp16(s.count));
  put_u8(ops_, s.down ? 1 : 0);
}

void ScreenFrameWriter::AppendCell(const FCHAR_INFO& c) {
  const char32_t ch = cell_character(c);
  // The field has 16 bits, so characters beyond U+FFFF go as the replacement character.
  put_u16(ops_, ch > 0xFFFF ? 0xFFFD : unsigned(ch));
  put_u16(ops_, c.Attr);
  const bool lines = c.LineLeft || c.LineTop || c.LineRight || c.LineBottom || c.LineFill;
  // The ids are fetched before the parts byte is written, because an id of 0 must clear the part's
  // bit as well as leave out its fields.
  const std::uint32_t picture = c.Picture.empty() || !pictures_ ? 0 : pictures_(c, false);
  const std::uint32_t back = c.BackPicture.empty() || !pictures_ ? 0 : pictures_(c, true);
  put_u8(ops_, (lines ? kPartLines : 0) | (picture ? kPartPicture : 0) | (back ? kPartBack : 0));
  if (lines) {
    put_u8(ops_, unsigned(c.LineLeft));
    put_u8(ops_, unsigned(c.LineTop));
    put_u8(ops_, unsigned(c.LineRight));
    put_u8(ops_, unsigned(c.LineBottom));
    put_u32(ops_, c.LineColor);
    put_u8(ops_, c.LineFill);
    put_u32(ops_, c.LineFillColor);
  }
  if (picture) {
    put_u32(ops_, picture);
    put_u8(ops_, unsigned(c.PictureStore));
    put_u16(ops_, clamp16(c.PictureWidth));
    put_u16(ops_, clamp16(c.PictureHeight));
    put_u16(ops_, clamp16(c.PictureCol));
    put_u16(ops_, clamp16(c.PictureRow));
    put_u8(ops_, c.PictureStretch);
    put_u8(ops_, unsigned(c.PictureTransparency));
    put_u8(ops_, c.PictureHAlign);
    put_u8(ops_, c.PictureVAlign);
    put_u8(ops_, c.PictureFit);
  }
  if (back) {
    put_u32(ops_, back);
    put_u8(ops_, unsigned(c.BackPicturePlace));
    put_u16(ops_, c.BackPictureAttr);
  }
}

// The cells of row y from x1 to x2 as runs: only the Dirty ones (clearing
// their flags) or all of them.
void ScreenFrameWriter::AppendRow(ScreenModel& model, int y, int x1, int x2, bool dirty_only) {
  int x = x1;
  while (x <= x2) {
    // With cells 2, 3 and 5 dirty, the row gives two runs: x 2 with n 2, and x 5 with n 1.
    if (dirty_only && !model.is_dirty(x, y)) {
      ++x;
      continue;
    }
    int end = x;
    while (end < x2 && (!dirty_only || model.is_dirty(end + 1, y))) ++end;
    put_u8(ops_, kOpCells);
    put_u16(ops_, unsigned(x));
    put_u16(ops_, unsigned(y));
    put_u16(ops_, unsigned(end - x + 1));
    for (int i = x; i <= end; ++i) {
      AppendCell(model.cell(i, y));
      // A whole-screen pass leaves the flags alone, so those cells are still drawn by the model's
      // next output.
      if (dirty_only) model.clear_dirty(i, y);
    }
    x = end + 1;
  }
}

void ScreenFrameWriter::draw_screen_rect(ScreenModel& model, const CellRect& r) {
  changed_ = true;
  if (whole_) {
    // The whole screen goes with the next frame; the flags are done with.
    for (int y = r.y1; y <= r.y2; ++y)
      for (int x = r.x1; x <= r.x2; ++x) model.clear_dirty(x, y);
    return;
  }
  for (int y = r.y1; y <= r.y2; ++y) AppendRow(model, y, r.x1, r.x2, true);
  // Checked after the rectangle is appended, so ops_ may briefly exceed the limit. Setting whole_
  // makes up for the dropped operations.
  if (ops_.size() > kPendingLimit) {
    ops_.clear();
    whole_ = true;
  }
}

void ScreenFrameWriter::refresh_cursor(ScreenModel&, const CursorState& cursor,
                                       const CursorState&) {
  // Compares with the cursor last noted here, so a repeated call with the same state does not
  // cause a frame.
  if (cursor != cursor_) changed_ = true;
  cursor_ = cursor;
}

std::string ScreenFrameWriter::TakeFrame(ScreenModel& model) {
  const int cols = model.screen_cols(), rows = model.screen_rows();
  // cols_ and rows_ start at 0, so the first frame of a real grid is whole in any case.
  if (cols != cols_ || rows != rows_) {
    // Operations of an older grid mean nothing on the new one.
    whole_ = true;
    cols_ = cols;
    rows_ = rows;
  }
  std::string frame;
  put_u8(frame, kFrameScreen);
  // Counted up before use: the first frame has sequence 1.
  put_u32(frame, ++sequence_);
  put_u16(frame, unsigned(cols));
  put_u16(frame, unsigned(rows));
  put_u8(frame, whole_ ? kFlagWhole : 0);
  if (whole_) {
    // Pending operations would be redundant beside the full rows and must not mix with them.
    ops_.clear();
    for (int y = 0; y < rows; ++y) AppendRow(model, y, 0, cols - 1, false);
  }
  frame += ops_;
  put_u8(frame, kOpEnd);
  // Read from the model again, so the frame carries its present cursor even if refresh_cursor was
  // not called.
  cursor_ = model.cursor();
  put_u16(frame, clamp16(cursor_.x));
  put_u16(frame, clamp16(cursor_.y));
  put_u8(frame, cursor_.visible ? 1 : 0);
  put_u8(frame, unsigned(std::clamp(cursor_.size, 0, 255)));
  ops_.clear();
  whole_ = false;
  changed_ = false;
  return frame;
}

}  // namespace terminal::web
