// The picture steps of drawing cells: the part of a background picture
// behind one cell, and large pictures over blocks of cells. Cells of a
// block are registered as the renderer draws them; once the rectangle's
// cells are drawn, each block's picture is placed, scaled or stretched and
// copied over the registered cells only (other cells of the block keep
// their pixels), so a cursor under it is covered. The anchor cell (the
// first registered cell of a block) supplies the block's options.
//
// Runs inside the renderer's drawing, under screen_lock.
#pragma once

#include <QImage>
#include <cstdint>
#include <list>
#include <vector>

#include "terminal/screen/pictures/picture_stores.h"
#include "terminal/screen/render/cell_renderer.h"

namespace terminal::screen {

class PicturePainter : public PictureLayer {
 public:
  // Both must outlive the painter; the renderer supplies the cell size and
  // draws the anchor's frame lines.
  PicturePainter(const PictureStores& stores, const CellRenderer& renderer);

  void draw_back_picture(const FCHAR_INFO& cell, QImage& image, const QRect& cell_rect) override;
  void register_large_picture(const FCHAR_INFO& cell, int x, int y) override;
  void draw_large_pictures(QImage& image, const CellRect& region) override;

 private:
  // imgInfo: one block being drawn.
  struct Block {
    int ox = 0, oy = 0;  // the block's top-left cell (may lie off the screen)
    FCHAR_INFO anchor;
    int anchor_x = 0, anchor_y = 0;
    std::vector<std::pair<int, int>> parts;  // PictureCol, PictureRow
  };
  // A picture made ready for a block: scaled to fit, transparent colour
  // taken out. The last few are kept, since a block is drawn again and
  // again while the screen changes around it.
  struct Prepared {
    qint64 source = 0;
    QSize size;
    int transparency = 0;
    QImage image;
  };
  const QImage& prepared(const QImage& picture, const QSize& size, int transparency);
  void draw_block(QImage& image, const Block& block);

  const PictureStores& stores_;
  const CellRenderer& renderer_;
  std::vector<Block> blocks_;
  std::list<Prepared> prepared_;
};

// The colour at the picture's corner named by a transparency value (1
// bottom-left, 2 top-left, 3 top-right, 4 bottom-right), as a premultiplied
// pixel; no colour (nullopt-like false) for other values or a null picture.
bool transparent_color(const QImage& picture, int corner, QRgb& color);

}  // namespace terminal::screen
