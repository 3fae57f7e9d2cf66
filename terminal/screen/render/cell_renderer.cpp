/*
 * Paints the dirty cells of a screen model into a 32-bit back buffer, either memory lent by a
 * surface source or an image of the renderer's own. A draw first settles which surface is current;
 * draw_cells then clips the rectangle, clears dirty marks and sends each cell down one of two
 * paths. Plain characters are collected and painted a row at a time from masks and colour tables,
 * while cells with frame lines or pictures are painted at once, through a cache where possible.
 * The cursor follows its cell, and large pictures come last. reset must come first, since pixel
 * addresses depend on its sizes.
 */
#include "terminal/screen/render/cell_renderer.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "terminal/screen/screen_model.h"

namespace terminal::screen {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr char kMorvaError[] = "Morva Error";

// Adding 127 before dividing by 255 rounds to the nearest value: 0 under 212 at a = 128 gives
// (27136 + 127) / 255 = 106. At a = 0 and a = 255 the result is exactly `under` or `over`, and the
// top byte is forced to 255.
std::uint32_t mix(std::uint32_t under, std::uint32_t over, unsigned a) {
  auto channel = [&](int shift) {
    const unsigned u = under >> shift & 0xFF, o = over >> shift & 0xFF;
    return ((u * (255 - a) + o * a + 127) / 255) << shift;
  };
  return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

// The right and bottom bounds are exclusive, and `stride` counts pixels, not bytes. An empty row
// range paints nothing, but x0 must not exceed x1, because std::fill walks forward from one to the
// other.
void fill(std::uint32_t* px, int stride, int x0, int y0, int x1, int y1, std::uint32_t c) {
  for (int y = y0; y < y1; ++y)
    std::fill(px + std::size_t(y) * stride + x0, px + std::size_t(y) * stride + x1, c);
}

// Paints `color` where the mask covers, inside rows y0..y1 of the cell.
void blend(const GlyphMask& m, int w, int y0, int y1, std::uint32_t color, std::uint32_t* px,
           int stride) {
  if (m.empty) return;
  for (int y = y0; y < y1; ++y) {
    // Coverage rows lie w bytes apart and pixel rows `stride` pixels apart, so the two are stepped
    // separately. Both start at the cell's top-left corner, which is why y0 and y1 are cell rows.
    const std::uint8_t* cov = m.coverage.data() + std::size_t(y) * w;
    std::uint32_t* line = px + std::size_t(y) * stride;
    for (int x = 0; x < w; ++x) {
      const unsigned a = cov[x];
      if (a == 0) continue;
      line[x] = a == 255 ? color : mix(line[x], color, a);
    }
  }
}

std::uint32_t foreground(std::uint16_t attr) { return pixel_of(attr_color(attr_foreground(attr))); }
std::uint32_t background(std::uint16_t attr) { return pixel_of(attr_color(attr_background(attr))); }

// Only the character and its colours decide how the cell looks.
bool draws_as_text(const FCHAR_INFO& c) {
  // LineFill needs no test here: draw_cell_lines fills margins only beside a side whose line style
  // is above 0.
  return c.BackPicture.empty() && c.Picture.empty() && c.LineLeft < 1 && c.LineTop < 1 &&
         c.LineRight < 1 && c.LineBottom < 1;
}

}  // namespace

CellRenderer::CellRenderer() = default;

// The old surface and pixel pointer are cleared before sync_surface, so its "nothing changed"
// shortcut cannot keep a buffer of the previous size. The colour tables in tints_ survive a reset,
// because they depend on attributes alone and not on font or size.
void CellRenderer::reset(const QFont& font, const CellGeometry& geometry, int cols, int rows) {
  geometry_ = geometry;
  cols_ = std::max(cols, 1);
  rows_ = std::max(rows, 1);
  surface_ = Surface{};
  back_ = QImage();
  pixels_ = nullptr;
  sync_surface();
  // An image of its own starts white, as a screen that has drawn nothing.
  if (!on_loan()) stale_ = surface_.wait;
  scratch_ = QImage(geometry_.width, geometry_.height, QImage::Format_RGB32);
  cache_.reset(geometry_.width, geometry_.height);
  masks_.reset(font, geometry_);
  // A coverage of 0 picks entry 0 of a tint table, so this block together with white_ lets a cell
  // without a character pass through the same loop as the others.
  no_coverage_.assign(std::size_t(geometry_.width) * geometry_.height, 0);
  white_.fill(kWhite);
  changed(QRect(0, 0, cols_ * geometry_.width, rows_ * geometry_.height));
}

void CellRenderer::sync_surface() {
  Surface next = surface_source_ ? surface_source_() : Surface{};
  // Without a loan the row length means nothing. Zeroing it keeps two such answers equal, so the
  // renderer's own image is not made again and wiped before each draw.
  if (!next.bits) next.bytes_per_line = 0;
  const bool same = next.bits == surface_.bits && next.bytes_per_line == surface_.bytes_per_line &&
                    next.wait == surface_.wait;
  // The same loan, the own image already made, or still waiting.
  if (same && (pixels_ || next.wait)) return;
  surface_ = next;
  const int w = cols_ * geometry_.width, h = rows_ * geometry_.height;
  if (next.bits) {
    back_ = QImage(next.bits, w, h, next.bytes_per_line, QImage::Format_RGB32);
  } else if (next.wait) {
    back_ = QImage();
  } else {
    back_ = QImage(w, h, QImage::Format_RGB32);
    back_.fill(Qt::white);
  }
  // Written through this pointer, never through the image: a copy of the
  // image (that someone keeps) must not make its pixels move away.
  pixels_ = back_.isNull()
                ? nullptr
                : reinterpret_cast<std::uint32_t*>(const_cast<uchar*>(back_.constBits()));
  // The stride is in 32-bit pixels, so a loan's row length in bytes has to be a multiple of 4;
  // 2560 bytes, for instance, give 640.
  stride_ = back_.isNull() ? 0 : back_.bytesPerLine() / 4;
  stale_ = true;
}

// When there is no surface yet, it returns before any dirty mark is cleared, so the waiting cells
// are still marked when a surface arrives.
bool CellRenderer::prepare_draw(ScreenModel& model) {
  sync_surface();
  if (!pixels_) return false;
  if (stale_) {
    // Cleared before the full draw; a later change of surface sets it again.
    stale_ = false;
    // Through the screen model, so that a draw under way takes every cell.
    model.add_dirty_rect(0, 0, model.screen_cols() - 1, model.screen_rows() - 1, true);
    draw_cells(model, CellRect{0, 0, model.screen_cols() - 1, model.screen_rows() - 1}, nullptr);
  }
  return true;
}

// With cells of 8 x 16 pixels, cell (3, 2) starts at pixel row 32 and column 24, that is at 32 *
// stride_ + 24.
std::uint32_t* CellRenderer::cell_pixels(int x, int y) {
  return pixel_row(y * geometry_.height) + std::size_t(x) * geometry_.width;
}

// Works in layers: background picture, character on its own background, frame lines on top. A cell
// with Char 0 keeps its background picture uncovered, and turns white if it has none. It reads
// nothing from the old pixels that it has not painted itself, so the target need not be cleared.
void CellRenderer::paint_cell(const FCHAR_INFO& cell, std::uint32_t* px, int stride) {
  const CellGeometry& g = geometry_;
  const int w = g.width, h = g.height;
  const bool has_back = !cell.BackPicture.empty();
  if (has_back) {
    if (pictures_) {
      // The layer paints into a QImage, while `px` may point into any buffer with any stride. The
      // picture is therefore made in the one-cell scratch image and copied over row by row.
      pictures_->draw_back_picture(cell, scratch_, QRect(0, 0, w, h));
      for (int y = 0; y < h; ++y)
        std::memcpy(px + std::size_t(y) * stride, scratch_.constScanLine(y),
                    sizeof(std::uint32_t) * w);
    } else {
      fill(px, stride, 0, 0, w, h, background(cell.BackPictureAttr));
    }
  }
  if (cell.Char != 0) {
    const GlyphMask& m = masks_.mask(cell.IsUnicode, cell.Char);
    const std::uint32_t bg = background(cell.Attr);
    // The character is drawn opaquely: over the whole cell without a
    // background picture (and for box shapes, which fill their cell), else
    // over its text box, leaving the picture in the margins.
    if (!has_back || m.whole_cell)
      fill(px, stride, 0, 0, w, h, bg);
    else
      fill(px, stride, g.text_left(), g.text_top(), g.text_right(), g.text_bottom(), bg);
    blend(m, w, 0, h, foreground(cell.Attr), px, stride);
  } else if (!has_back) {
    fill(px, stride, 0, 0, w, h, kWhite);
  }
  draw_cell_lines(cell, px, stride);
}

void CellRenderer::draw_cell_lines(const FCHAR_INFO& cell, std::uint32_t* px, int stride) const {
  const int styles[4] = {cell.LineLeft, cell.LineTop, cell.LineRight, cell.LineBottom};
  if (std::all_of(std::begin(styles), std::end(styles), [](int s) { return s < 1; })) return;
  const CellGeometry& g = geometry_;
  const int w = g.width, h = g.height;
  const int tl = g.text_left(), tt = g.text_top(), tr = g.text_right(), tb = g.text_bottom();
  // Margins are filled before the lines are drawn, since a style 1 line lies inside the margin and
  // would be covered otherwise. Where an inset is 0 the filled strip is empty.
  if (cell.LineFill) {
    const std::uint32_t c = pixel_of(cell.LineFillColor);
    if (cell.LineBottom > 0) fill(px, stride, 0, tb, w, h, c);
    if (cell.LineTop > 0) fill(px, stride, 0, 0, w, tt, c);
    if (cell.LineLeft > 0) fill(px, stride, 0, 0, tl, h, c);
    if (cell.LineRight > 0) fill(px, stride, tr, 0, w, h, c);
  }
  const std::uint32_t c = pixel_of(cell.LineColor);
  // Style 1 runs along the text box grown by one line (kept inside the
  // cell), style 2 along the cell's edge; a line is g.line device pixels.
  const int line = std::max(1, std::min({g.line, w, h}));
  // Take a cell of 8 x 20 with insets of 2 at top and bottom only, and a line of 1. Then gt = 1
  // and gb = 19, so style 1 lines fall on rows 1 and 18 and style 2 lines on rows 0 and 19. At the
  // sides there is no margin to grow into, so gl = 0 and gr = 8 and both styles share the edge
  // columns.
  const int gl = std::max(0, tl - line), gt = std::max(0, tt - line);
  const int gr = std::min(w, tr + line), gb = std::min(h, tb + line);
  auto side = [&](int style, int at1, int at2, bool vertical) {
    // A style above 2 still has its margin filled above, but gets no line.
    if (style != 1 && style != 2) return;
    const int at = style == 1 ? at1 : at2;
    if (vertical) {
      const int y0 = style == 1 ? gt : 0, y1 = style == 1 ? gb : h;
      fill(px, stride, at, y0, at + line, y1, c);
    } else {
      const int x0 = style == 1 ? gl : 0, x1 = style == 1 ? gr : w;
      fill(px, stride, x0, at, x1, at + line, c);
    }
  };
  side(cell.LineLeft, gl, 0, true);
  // `at` is the first pixel of the line, so the right and bottom sides step back by the line's
  // thickness from their exclusive bound.
  side(cell.LineRight, gr - line, w - line, true);
  side(cell.LineTop, gt, 0, false);
  side(cell.LineBottom, gb - line, h - line, false);
}

// The band is measured up from the bottom of the text box and cut off at the cell's top. In a cell
// 20 high with a text bottom of 18, size 50 covers rows 8 to 17, and size 80 asks for 20 rows but
// gets rows 0 to 17. The cell must already be painted, because only the band is touched.
void CellRenderer::draw_cursor(const FCHAR_INFO& cell, int size, std::uint32_t* px, int stride) {
  const CellGeometry& g = geometry_;
  int band = 0;
  switch (size) {
    case 0: band = 0; break;
    case 1: band = g.line; break;
    case 80: band = g.height; break;
    default: band = g.height / 2; break;
  }
  if (band <= 0) return;
  const int y0 = std::max(0, g.text_bottom() - band), y1 = g.text_bottom();
  // Reversed colours: the band in the foreground colour, the character's
  // lower part in the background colour.
  fill(px, stride, g.text_left(), y0, g.text_right(), y1, foreground(cell.Attr));
  if (cell.Char == 0) return;
  const GlyphMask& m = masks_.mask(cell.IsUnicode, cell.Char);
  GlyphMask band_mask;
  const GlyphMask* use = &m;
  // Whole-cell shapes reach into the side margins, where the band is not filled; there the
  // background colour would eat into the shape's own strokes. Those columns are blanked in a copy,
  // because the mask itself is shared by later draws of the character. Rows need no such cut, as
  // blend is limited to y0..y1.
  if (m.whole_cell && (g.text_left() > 0 || g.text_right() < g.width)) {
    band_mask = m;
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x)
        if (x < g.text_left() || x >= g.text_right())
          band_mask.coverage[std::size_t(y) * g.width + x] = 0;
    use = &band_mask;
  }
  blend(*use, g.width, y0, y1, background(cell.Attr), px, stride);
}

// Tables are built on first use, one slot per colour pair: foreground 14 on background 1 uses slot
// 14 + 16 = 30. Folding high backgrounds to 0 keeps the slot below 256. A table is not replaced
// once made, so the returned pointer can be held while a row is collected.
const std::uint32_t* CellRenderer::tint(std::uint16_t attr) {
  // Background indices past 15 are black, as index 0 is.
  const int fg = attr_foreground(attr), bg = attr_background(attr) > 15 ? 0 : attr_background(attr);
  std::unique_ptr<Tint>& t = tints_[std::size_t(fg + 16 * bg)];
  if (!t) {
    t = std::make_unique<Tint>();
    const std::uint32_t f = foreground(attr), b = background(attr);
    // The pixel a coverage leaves when the character is drawn over its
    // background: as blend() paints it over a filled cell.
    (*t)[0] = b;
    for (unsigned a = 1; a < 255; ++a) (*t)[a] = mix(b, f, a);
    (*t)[255] = f;
  }
  return t->data();
}

// Both pointers are borrowed and must stay valid until the row is painted, even as masks for later
// cells are fetched. The coverage must span a full cell even for a mask marked empty, since
// paint_text_cells does not look at that mark.
CellRenderer::TextCell CellRenderer::text_cell(int x, bool is_unicode, std::uint16_t ch,
                                               std::uint16_t attr) {
  if (ch == 0) return TextCell{x, no_coverage_.data(), white_.data()};
  return TextCell{x, masks_.mask(is_unicode, ch).coverage.data(), tint(attr)};
}

// Every pixel of a listed cell is a plain table lookup that overwrites what was there, so no
// background fill comes first. Going by pixel row on the outside keeps the writes moving forward
// through memory.
void CellRenderer::paint_text_cells(int y, const std::vector<TextCell>& cells) {
  if (cells.empty()) return;
  const int w = geometry_.width, h = geometry_.height;
  for (int r = 0; r < h; ++r) {
    std::uint32_t* line = pixel_row(y * h + r);
    const std::size_t offset = std::size_t(r) * w;
    for (const TextCell& c : cells) {
      const std::uint8_t* cov = c.coverage + offset;
      std::uint32_t* out = line + std::size_t(c.x) * w;
      for (int i = 0; i < w; ++i) out[i] = c.tint[cov[i]];
    }
  }
}

void CellRenderer::draw_rich_cell(const FCHAR_INFO& cell, int x, int y) {
  const int stride = stride_;
  std::uint32_t* px = cell_pixels(x, y);
  // Computed once and used for both the lookup and the store.
  const std::size_t hash = cell_drawing_hash(cell);
  bool hit = false;
  // A cache hit returns before register_large_picture is reached, so a cell with a large picture
  // must not be looked up; its picture would go unregistered.
  if (cell.Picture.empty()) {
    try {
      hit = cache_.load(cell, hash, px, stride);
    } catch (const std::exception& e) {
      // A failing cache costs only speed: `hit` stays false and the cell is painted in the
      // ordinary way.
      if (report_) report_(kMorvaError, std::string("Ошибка LoadScrCache") + e.what());
    }
  }
  if (hit) return;
  if (!cell.Picture.empty() && pictures_) pictures_->register_large_picture(cell, x, y);
  paint_cell(cell, px, stride);
  if (!cell.Picture.empty()) return;
  try {
    // Stores the cell before draw_cells puts the cursor on it; otherwise equal cells elsewhere
    // would show a cursor band.
    cache_.save(cell, hash, px, stride);
  } catch (const std::exception& e) {
    if (report_)
      report_(kMorvaError, "Ошибка SaveScrCache cc=" +
                               std::to_string(cache_.last_slot() % GlyphCache::kSlots + 1) +
                               e.what());
  }
}

void CellRenderer::draw_cells(ScreenModel& model, const CellRect& rect, const CursorState* cursor) {
  const int stride = stride_;
  // Clipped to both the buffer and the model, whose sizes may differ, so neither is indexed out of
  // range.
  const int x2 = std::min(rect.x2, std::min(cols_, model.screen_cols()) - 1);
  const int y2 = std::min(rect.y2, std::min(rows_, model.screen_rows()) - 1);
  const int x1 = std::max(rect.x1, 0), y1 = std::max(rect.y1, 0);
  if (x1 > x2 || y1 > y2) return;
  for (int y = y1; y <= y2; ++y) {
    const bool text_only = model.row_text_only(y);
    const bool cursor_row = cursor && cursor->y == y && cursor->x >= x1 && cursor->x <= x2;
    bool cursor_due = false;  // over a text cell, once the row is painted
    row_cells_.clear();
    for (int x = x1; x <= x2; ++x) {
      if (!model.is_dirty(x, y)) continue;
      model.clear_dirty(x, y);
      const bool at_cursor = cursor_row && cursor->x == x;
      // A row known to be text only is read as bare characters and attributes, without fetching
      // whole cell records.
      if (text_only) {
        row_cells_.push_back(text_cell(x, false, model.cell_char(x, y), model.cell_attr(x, y)));
        cursor_due |= at_cursor;
        continue;
      }
      const FCHAR_INFO cell = model.cell(x, y);
      if (draws_as_text(cell)) {
        row_cells_.push_back(text_cell(x, cell.IsUnicode != 0, cell.Char, cell.Attr));
        cursor_due |= at_cursor;
        continue;
      }
      // Painted straight away, so its cursor can follow at once. paint_text_cells later writes
      // only the cells in its own list and leaves this one alone.
      draw_rich_cell(cell, x, y);
      if (at_cursor)
        draw_cursor(cell, cursor->visible ? cursor->size : 0, cell_pixels(x, y), stride);
    }
    paint_text_cells(y, row_cells_);
    // Painting the row overwrites its text cells entirely, so a cursor drawn inside the loop would
    // be lost. A hidden cursor is passed as size 0, which draws no band.
    if (cursor_due)
      draw_cursor(model.cell(cursor->x, y), cursor->visible ? cursor->size : 0,
                  cell_pixels(cursor->x, y), stride);
  }
  draw_large_pictures(CellRect{x1, y1, x2, y2});
  const CellGeometry& g = geometry_;
  // Reports the whole clipped rectangle, even if few of its cells were dirty.
  changed(QRect(x1 * g.width, y1 * g.height, (x2 - x1 + 1) * g.width, (y2 - y1 + 1) * g.height));
}

void CellRenderer::draw_large_pictures(const CellRect& region) {
  if (!pictures_) return;
  // The layer paints through the image, which a paint moves to a copy of
  // its own when someone else holds it too: a view of the loan made afresh
  // is held by nobody else, and after the paint the renderer follows its
  // own image to wherever it went.
  if (on_loan())
    back_ = QImage(surface_.bits, back_.width(), back_.height(), surface_.bytes_per_line,
                   QImage::Format_RGB32);
  pictures_->draw_large_pictures(back_, region);
  // constBits does not detach the image, so asking for the address does not itself move the
  // pixels.
  pixels_ = reinterpret_cast<std::uint32_t*>(const_cast<uchar*>(back_.constBits()));
}

void CellRenderer::draw_screen_rect(ScreenModel& model, const CellRect& rect) {
  if (prepare_draw(model)) draw_cells(model, rect, nullptr);
}

// The old cursor is erased by drawing its cell again without one. If the cursor has not moved, the
// same cell is drawn twice and ends with the band.
void CellRenderer::refresh_cursor(ScreenModel& model, const CursorState& cursor,
                                  const CursorState& drawn) {
  if (!prepare_draw(model)) return;
  const int cols = std::min(cols_, model.screen_cols()),
            rows = std::min(rows_, model.screen_rows());
  // The positions may lie outside the screen, for instance after it shrank. std::clamp needs a
  // lower bound no greater than the upper, so the model must have at least one column and one row.
  auto clamp = [&](CursorState c) {
    c.x = std::clamp(c.x, 0, cols - 1);
    c.y = std::clamp(c.y, 0, rows - 1);
    return c;
  };
  const CursorState old = clamp(drawn), now = clamp(cursor);
  model.set_dirty(old.x, old.y);
  draw_cells(model, CellRect{old.x, old.y, old.x, old.y}, nullptr);
  // Marked again even if old and new cell are the same, because the draw above cleared the mark
  // and draw_cells skips unmarked cells.
  model.set_dirty(now.x, now.y);
  draw_cells(model, CellRect{now.x, now.y, now.x, now.y}, &now);
}

// Moves drawn pixels by whole cell rows instead of drawing the cells again. Rows that would land
// off the screen are dropped, and rows left behind keep their old pixels until their cells are
// drawn.
void CellRenderer::shift_drawn_rows(const RowShift& shift) {
  sync_surface();
  if (!pixels_ || stale_) return;  // every cell is drawn anew anyway
  const CellGeometry& g = geometry_;
  const int x1 = std::max(shift.from.x1, 0), x2 = std::min(shift.from.x2, cols_ - 1);
  const int y1 = std::max(shift.from.y1, 0), y2 = std::min(shift.from.y2, rows_ - 1);
  if (x1 > x2 || y1 > y2 || shift.count <= 0) return;
  const std::size_t bytes = sizeof(std::uint32_t) * std::size_t(x2 - x1 + 1) * g.width;
  auto move_row = [&](int y) {
    const int t = shift.down ? y + shift.count : y - shift.count;
    if (t < 0 || t >= rows_) return;
    for (int r = 0; r < g.height; ++r)
      std::memmove(cell_pixels(x1, t) + std::size_t(r) * stride_,
                   cell_pixels(x1, y) + std::size_t(r) * stride_, bytes);
  };
  // The row nearest the target goes first. Moving rows 1 to 3 down by 1 copies 3 to 4, 2 to 3,
  // then 1 to 2; starting with row 1 would overwrite row 2 before it was copied.
  if (shift.down)
    for (int y = y2; y >= y1; --y) move_row(y);
  else
    for (int y = y1; y <= y2; ++y) move_row(y);
  // Only the target rows are reported, held inside the screen: with 25 rows, moving rows 20 to 24
  // down by 2 gives 22 to 26, reported as 22 to 24.
  const int t1 = std::clamp(shift.down ? y1 + shift.count : y1 - shift.count, 0, rows_ - 1);
  const int t2 = std::clamp(shift.down ? y2 + shift.count : y2 - shift.count, 0, rows_ - 1);
  changed(QRect(x1 * g.width, t1 * g.height, (x2 - x1 + 1) * g.width, (t2 - t1 + 1) * g.height));
}

}  // namespace terminal::screen
