// Draws the cell array into the back buffer, the off-screen image of the
// whole screen (cursor included) that the window shows: the dirty cells of a
// rectangle are drawn anew, the other cells keep their pixels, scrolls shift
// pixels, and the cursor is a band of reversed colours over the lower part
// of its cell.
//
// A cell that shows only a character (no picture, no frame lines) is its
// character's coverage mask, built once per character, tinted with the
// cell's two colours through a table of 256 mixes per colour pair; a row's
// such cells are written pixel row by pixel row across the whole row. Cells
// with background pictures or frame lines are drawn whole and kept in the
// glyph cache; cells with a large picture are drawn and never cached.
//
// Runs where the screen model calls its renderer (EndScrOut, on the window
// thread, under screen_lock); the window's paint reads the back buffer under
// the same lock.
#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "terminal/screen/render/cell_geometry.h"
#include "terminal/screen/render/glyph_cache.h"
#include "terminal/screen/render/glyph_masks.h"
#include "terminal/screen/screen_renderer.h"

namespace terminal::screen {

// The picture steps of drawing, supplied by the picture stores: a
// background picture behind one cell, and large pictures over blocks of
// cells, registered cell by cell and drawn once the rectangle's cells are.
class PictureLayer {
 public:
  virtual ~PictureLayer() = default;
  // Fills `cell_rect` of `image` with the part of the cell's background
  // picture (or with the background colour of BackPictureAttr).
  virtual void draw_back_picture(const FCHAR_INFO& cell, QImage& image, const QRect& cell_rect) = 0;
  virtual void register_large_picture(const FCHAR_INFO& cell, int x, int y) = 0;
  virtual void draw_large_pictures(QImage& image, const CellRect& region) = 0;
};

class CellRenderer : public ScreenRenderer {
 public:
  // caption, text of a failure message.
  using FailureReporter = std::function<void(const std::string&, const std::string&)>;
  // Part of the back buffer (pixels) that the window must show again.
  using Changed = std::function<void(const QRect&)>;

  // Where the back buffer's pixels live. The window lends its own backing
  // store when it can (`bits` at the screen's top-left pixel, rows
  // `bytes_per_line` apart, room for the whole screen), so that the screen
  // is held once and shown from where it is drawn. Without a loan the
  // renderer keeps an image of its own, unless `wait` says a loan comes
  // with the window's next paint: then nothing is drawn until it does.
  struct Surface {
    uchar* bits = nullptr;
    int bytes_per_line = 0;
    bool wait = false;
  };
  using SurfaceSource = std::function<Surface()>;

  CellRenderer();

  // New cell size, screen size and font: a white back buffer and an empty
  // glyph cache.
  void reset(const QFont& font, const CellGeometry& geometry, int cols, int rows);
  // Asked before every draw, on the thread that draws; none: an image of
  // the renderer's own.
  void set_surface_source(SurfaceSource source) { surface_source_ = std::move(source); }
  // Takes the surface the source offers now; the pixels of a new loan are
  // not the drawn screen, so the next draw draws every cell.
  void sync_surface();
  bool on_loan() const { return surface_.bits != nullptr; }
  // The back buffer does not hold the drawn screen (a new loan, or none
  // yet): the next draw draws every cell.
  bool stale() const { return stale_; }
  void set_picture_layer(PictureLayer* layer) { pictures_ = layer; }
  void set_failure_reporter(FailureReporter reporter) { report_ = std::move(reporter); }
  void on_changed(Changed changed) { changed_ = std::move(changed); }
  // Cached drawings name pictures; after a picture store changed they are
  // dropped.
  void pictures_changed() { cache_.clear(); }

  const QImage& back_buffer() const { return back_; }
  const CellGeometry& geometry() const { return geometry_; }
  const GlyphCache& glyph_cache() const { return cache_; }
  int cols() const { return cols_; }
  int rows() const { return rows_; }

  // ScreenRenderer
  void shift_drawn_rows(const RowShift& shift) override;
  void draw_screen_rect(ScreenModel& model, const CellRect& rect) override;
  void refresh_cursor(ScreenModel& model, const CursorState& cursor,
                      const CursorState& drawn) override;

  // One cell's pixels at `px` (rows `stride` apart): character, colours and
  // frame lines, without the cursor.
  void paint_cell(const FCHAR_INFO& cell, std::uint32_t* px, int stride);
  // The cursor band over a drawn cell.
  void draw_cursor(const FCHAR_INFO& cell, int size, std::uint32_t* px, int stride);
  void draw_cell_lines(const FCHAR_INFO& cell, std::uint32_t* px, int stride) const;

 private:
  // A cell of a row drawn as a tinted mask.
  struct TextCell {
    int x;
    const std::uint8_t* coverage;
    const std::uint32_t* tint;
  };
  using Tint = std::array<std::uint32_t, 256>;

  void draw_cells(ScreenModel& model, const CellRect& rect, const CursorState* cursor);
  // A cell with pictures or frame lines: from the glyph cache, or drawn
  // and stored.
  void draw_rich_cell(const FCHAR_INFO& cell, int x, int y);
  TextCell text_cell(int x, bool is_unicode, std::uint16_t ch, std::uint16_t attr);
  // The mixes of the background (0) to the foreground (255) of `attr`.
  const std::uint32_t* tint(std::uint16_t attr);
  void paint_text_cells(int y, const std::vector<TextCell>& cells);
  void draw_large_pictures(const CellRect& region);
  std::uint32_t* cell_pixels(int x, int y);
  std::uint32_t* pixel_row(int py) { return pixels_ + std::size_t(py) * stride_; }
  // Before a draw: the current surface; false when there is none to draw
  // into yet. A stale back buffer gets every cell drawn first.
  bool prepare_draw(ScreenModel& model);
  void changed(const QRect& r) {
    if (changed_) changed_(r);
  }

  CellGeometry geometry_;
  int cols_ = 0, rows_ = 0;
  QImage back_;  // the renderer's own image, or a view of the loan
  SurfaceSource surface_source_;
  Surface surface_;
  bool stale_ = false;
  std::uint32_t* pixels_ = nullptr;  // back_'s first pixel
  int stride_ = 0;                   // pixels from one row to the next
  QImage scratch_;                   // one cell, for pictures
  GlyphCache cache_;
  GlyphMasks masks_;
  std::vector<std::uint8_t> no_coverage_;  // a cell's worth of 0
  // Per colour pair (foreground index + 16 x background index, each 0..15).
  std::array<std::unique_ptr<Tint>, 256> tints_;
  Tint white_;  // a cell without a character
  std::vector<TextCell> row_cells_;
  PictureLayer* pictures_ = nullptr;
  FailureReporter report_;
  Changed changed_;
};

// An RGB colour of the cell model as a back-buffer pixel.
inline std::uint32_t pixel_of(Rgb c) {
  return 0xFF000000u | rgb_red(c) << 16 | rgb_green(c) << 8 | rgb_blue(c);
}

}  // namespace terminal::screen
