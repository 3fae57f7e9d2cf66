// The screen as the browser page receives it: a compact binary frame of the
// changes since the previous frame (scrolls as moves of drawn rows, then
// runs of changed cells, then the cursor), or the whole screen.
//
// Layout, little-endian:
//   u8 kind (kFrameScreen), u32 sequence, u16 cols, u16 rows, u8 flags
//   then operations until kOpEnd:
//     kOpShift: u16 x1, y1, x2, y2, u16 count, u8 down
//     kOpCells: u16 x, u16 y, u16 n, then n cells:
//        u16 character (Unicode, 0: none), u16 attribute, u8 parts
//        parts & kPartLines:   u8 left, top, right, bottom, u32 colour, u8 fill, u32 fill colour
//        parts & kPartPicture: u32 picture id, u8 store, u16 width, height, col, row,
//                              u8 stretch, u8 transparency, u8 halign, u8 valign, u8 fit
//        parts & kPartBack:    u32 picture id, u8 place, u16 attribute
//   kOpEnd, then the cursor: u16 x, u16 y, u8 visible, u8 size
// A frame with kFlagWhole holds every cell of the screen: the page drops
// what it had.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "terminal/screen/screen_model.h"

namespace terminal::web {

constexpr std::uint8_t kFrameScreen = 1;
constexpr std::uint8_t kFramePicture = 2;
// A document for the page: u8 kind, u16 n, n bytes of title (UTF-8), the PDF.
constexpr std::uint8_t kFrameDocument = 3;
// A file the host wrote, for the page to save: as kFrameDocument, with the
// file's name for the title.
constexpr std::uint8_t kFrameFile = 4;

constexpr std::uint8_t kFlagWhole = 1;

constexpr std::uint8_t kOpEnd = 0;
constexpr std::uint8_t kOpShift = 1;
constexpr std::uint8_t kOpCells = 2;

constexpr std::uint8_t kPartLines = 1;
constexpr std::uint8_t kPartPicture = 2;
constexpr std::uint8_t kPartBack = 4;

// The Unicode character a cell shows (code page 866 bytes translated).
char32_t cell_character(const terminal::screen::FCHAR_INFO& cell);

// The 16 colours of the attributes as the page takes them: "rrggbb,...".
std::string palette_text();

// Gives the id under which a cell's picture (`back`: its background
// picture) was, or is now, sent to the page; 0 for none.
using PictureIds =
    std::function<std::uint32_t(const terminal::screen::FCHAR_INFO& cell, bool back)>;

// The screen model's renderer for the page: each EndScrOut appends its
// scrolls and changed cells to the pending operations, which TakeFrame
// hands out as one frame. When the pending operations outgrow a bound
// (a page far behind the host), they are dropped and the next frame is
// the whole screen instead.
class ScreenFrameWriter final : public terminal::screen::ScreenRenderer {
 public:
  explicit ScreenFrameWriter(PictureIds pictures = {});

  void shift_drawn_rows(const terminal::screen::RowShift& shift) override;
  void draw_screen_rect(terminal::screen::ScreenModel& model,
                        const terminal::screen::CellRect& rect) override;
  void refresh_cursor(terminal::screen::ScreenModel& model,
                      const terminal::screen::CursorState& cursor,
                      const terminal::screen::CursorState& drawn) override;

  // The next frame sends the whole screen (a new or reloaded page).
  void RequestWhole() { whole_ = true; }
  // Something to send: operations, a cursor move or a whole screen due.
  bool HasChanges() const { return whole_ || changed_; }
  // The frame of what changed (the whole screen when due), and forgets it.
  // Caller holds screen_lock; the model's own pending changes are not
  // taken (call EndScrOut first).
  std::string TakeFrame(terminal::screen::ScreenModel& model);

  // Bound of the pending operations, in bytes.
  static constexpr std::size_t kPendingLimit = 1 << 20;

 private:
  void AppendCell(const terminal::screen::FCHAR_INFO& cell);
  void AppendRow(terminal::screen::ScreenModel& model, int y, int x1, int x2, bool dirty_only);

  PictureIds pictures_;
  std::string ops_;
  terminal::screen::CursorState cursor_;
  int cols_ = 0, rows_ = 0;  // the grid of the last frame
  bool whole_ = true;
  bool changed_ = false;
  std::uint32_t sequence_ = 0;
};

}  // namespace terminal::web
