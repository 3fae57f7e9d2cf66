/*
 * Draws the pictures of the screen's cells straight into a 32-bit image. A back picture belongs to
 * one cell and is blended at once over the cell's background. A large picture spans many cells:
 * each of them is registered first, cells of the same picture are gathered into a block by the
 * origin they share, and draw_large_pictures then paints the blocks and forgets them. Scaled and
 * keyed copies are kept in a short list, the latest used first.
 */
#include "terminal/screen/pictures/picture_painter.h"

#include <QPainter>
#include <algorithm>

namespace terminal::screen {
namespace {

// Drawing more than this many variants in turn rebuilds each of them every time.
constexpr std::size_t kPreparedKept = 8;

// Source pixel over a destination pixel, both premultiplied.
std::uint32_t over(std::uint32_t dst, std::uint32_t src) {
  // The destination counts as opaque, and so does the result. With alpha 128, a source channel of
  // 128 over 255 gives 128 + (255 * 127 + 127) / 255 = 255. The min keeps a channel larger than
  // its alpha from carrying into the next one.
  const unsigned a = src >> 24;
  if (a == 255) return src;
  if (a == 0) return dst;
  const unsigned inv = 255 - a;
  auto channel = [&](int shift) {
    const unsigned s = src >> shift & 0xFF, d = dst >> shift & 0xFF;
    return std::min(255u, s + (d * inv + 127) / 255) << shift;
  };
  return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

std::uint32_t background_pixel(std::uint16_t attr) {
  return pixel_of(attr_color(attr_background(attr)));
}

// The part's top-left corner in the picture for a place, with w, h the
// picture's excess over the cell.
QPoint place_origin(int place, int w, int h) {
  // The excess is negative for a picture smaller than the cell, and so is the origin: w = -4
  // centred gives -2, which starts the picture two pixels into the cell.
  const int hw = w / 2, hh = h / 2;
  switch (place) {
    case 1: return {0, hh};
    case 2: return {0, 0};
    case 3: return {hw, 0};
    case 4: return {w, 0};
    case 5: return {w, hh};
    case 6: return {w, h};
    case 7: return {hw, h};
    case 8: return {0, h};
    default: return {hw, hh};  // 0 and places outside 0..8: the centre
  }
}

}  // namespace

// Takes the colour of a corner pixel as the transparent one: 1 bottom left, 2 top left, 3 top
// right, 4 bottom right. Other values mean no transparency and leave `color` untouched. The
// picture must hold 32-bit pixels.
bool transparent_color(const QImage& picture, int corner, QRgb& color) {
  if (picture.isNull()) return false;
  const int r = picture.width() - 1, b = picture.height() - 1;
  QPoint at;
  switch (corner) {
    case 1: at = {0, b}; break;
    case 2: at = {0, 0}; break;
    case 3: at = {r, 0}; break;
    case 4: at = {r, b}; break;
    default: return false;
  }
  color = reinterpret_cast<const QRgb*>(picture.constScanLine(at.y()))[at.x()];
  return true;
}

PicturePainter::PicturePainter(const PictureStores& stores, const CellRenderer& renderer)
    : stores_(stores), renderer_(renderer) {}

// Rows are written directly, without clipping, so `r` must lie inside the image. The background is
// filled first and stays when there is no picture.
void PicturePainter::draw_back_picture(const FCHAR_INFO& cell, QImage& image, const QRect& r) {
  const std::uint32_t bg = background_pixel(cell.BackPictureAttr);
  for (int y = r.top(); y <= r.bottom(); ++y)
    std::fill_n(reinterpret_cast<std::uint32_t*>(image.scanLine(y)) + r.left(), r.width(), bg);
  const QImage* picture = stores_.back_picture(cell.BackPicture);
  if (!picture || picture->isNull()) return;
  const int pw = picture->width(), ph = picture->height(), cw = r.width(), ch = r.height();
  const int w = pw - cw, h = ph - ch;
  QPoint from = place_origin(cell.BackPicturePlace, w, h);
  int dest_y = 0;
  // A picture not taller than the cell shows whole at the cell's bottom.
  if (cell.BackPicturePlace == 7 && h < 1) {
    from.setY(0);
    dest_y = ch - ph;
  }
  QRgb key = 0;
  const bool keyed = transparent_color(*picture, cell.BackPictureTransparency, key);
  for (int dy = std::max(0, dest_y); dy < ch; ++dy) {
    const int sy = from.y() + dy - dest_y;
    if (sy < 0 || sy >= ph) continue;
    const std::uint32_t* src = reinterpret_cast<const std::uint32_t*>(picture->constScanLine(sy));
    std::uint32_t* dst = reinterpret_cast<std::uint32_t*>(image.scanLine(r.top() + dy)) + r.left();
    // The columns both in the cell and in the picture: a picture 4 wide centred in a cell 8 wide
    // has from.x() = -2 and covers columns 2 to 5.
    const int x0 = std::max(0, -from.x()), x1 = std::min(cw, pw - from.x());
    for (int dx = x0; dx < x1; ++dx) {
      const std::uint32_t p = src[from.x() + dx];
      if (keyed && p == key) continue;
      dst[dx] = over(dst[dx], p);
    }
  }
}

void PicturePainter::register_large_picture(const FCHAR_INFO& cell, int x, int y) {
  // PictureCol and PictureRow count from 1. A cell at x = 12 holding column 3 gives ox = 10, as do
  // the other cells of that row of the picture.
  const int ox = x - cell.PictureCol + 1, oy = y - cell.PictureRow + 1;
  auto it = std::find_if(blocks_.begin(), blocks_.end(),
                         [&](const Block& b) { return b.ox == ox && b.oy == oy; });
  if (it == blocks_.end()) {
    // The first cell registered becomes the anchor, and its fields decide how the whole block is
    // drawn.
    blocks_.push_back(Block{ox, oy, cell, x, y, {}});
    it = blocks_.end() - 1;
  }
  it->parts.emplace_back(cell.PictureCol, cell.PictureRow);
}

void PicturePainter::draw_large_pictures(QImage& image, const CellRect&) {
  for (const Block& b : blocks_) draw_block(image, b);
  blocks_.clear();
}

// The reference points into the list and holds until later calls push the entry out, so use it
// before preparing more pictures.
const QImage& PicturePainter::prepared(const QImage& picture, const QSize& size, int transparency) {
  QRgb key = 0;
  const bool keyed = transparent_color(picture, transparency, key);
  // Values that give no key colour share one entry.
  const int t = keyed ? transparency : 0;
  for (auto it = prepared_.begin(); it != prepared_.end(); ++it)
    if (it->source == picture.cacheKey() && it->size == size && it->transparency == t) {
      prepared_.splice(prepared_.begin(), prepared_, it);
      return prepared_.front().image;
    }
  QImage p = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Done before scaling, because smooth scaling mixes the key colour into its neighbours and an
  // exact comparison would then miss those pixels.
  if (keyed)
    for (int y = 0; y < p.height(); ++y) {
      std::uint32_t* line = reinterpret_cast<std::uint32_t*>(p.scanLine(y));
      std::replace(line, line + p.width(), std::uint32_t(key), 0u);
    }
  if (size != p.size()) p = p.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  prepared_.push_front(Prepared{picture.cacheKey(), size, t, p});
  if (prepared_.size() > kPreparedKept) prepared_.pop_back();
  return prepared_.front().image;
}

void PicturePainter::draw_block(QImage& image, const Block& b) {
  const FCHAR_INFO& a = b.anchor;
  const QImage* picture = stores_.large_picture(a.PictureStore, a.Picture);
  if (!picture) return;
  const CellGeometry& g = renderer_.geometry();
  const int cw = g.width, ch = g.height;
  // Multiplied in 64 bits so that large cell counts do not overflow an int.
  const std::int64_t aw64 = std::int64_t(a.PictureWidth) * cw,
                     ah64 = std::int64_t(a.PictureHeight) * ch;
  if (aw64 <= 0 || ah64 <= 0) return;
  const int aw = int(aw64), ah = int(ah64);
  const QPoint origin(b.ox * cw, b.oy * ch);

  // The working picture: shrunk to fit the block, keeping its proportions.
  QSize size = picture->size();
  if (!a.PictureStretch && a.PictureFit && (size.width() > aw || size.height() > ah)) {
    std::int64_t m = size.width(), n = size.height();
    // The second step works on the result of the first: 400 x 300 in a block of 200 x 100 becomes
    // 200 x 150, then 133 x 100.
    if (aw < m) {
      n = n * aw / m;
      m = aw;
    }
    if (ah < n) {
      m = m * ah / n;
      n = ah;
    }
    size = QSize(int(std::max<std::int64_t>(m, 1)), int(std::max<std::int64_t>(n, 1)));
  }
  // D, the target in the block, and S, the source in the working picture.
  QRect d(0, 0, aw, ah), s;
  if (!picture->isNull() && !a.PictureStretch) {
    // Unstretched, a picture larger than the block is cropped to its top-left part; a smaller one
    // is moved by the alignment.
    s = QRect(0, 0, std::min(size.width(), aw), std::min(size.height(), ah));
    d = QRect(QPoint(0, 0), s.size());
    if (a.PictureHAlign == 1) d.moveLeft(std::max(0, (aw - size.width()) / 2));
    // The right and bottom edges of a QRect are inclusive, hence the - 1.
    if (a.PictureHAlign == 2) d.moveRight(aw - 1);
    if (a.PictureVAlign == 1) d.moveTop(std::max(0, (ah - size.height()) / 2));
    if (a.PictureVAlign == 2) d.moveBottom(ah - 1);
  }
  const std::uint16_t attr = a.BackPicture.empty() ? a.Attr : a.BackPictureAttr;
  const QColor fill = QColor::fromRgb(background_pixel(attr));
  const QImage* working =
      picture->isNull() ? nullptr : &prepared(*picture, size, a.PictureTransparency);
  if (working && a.PictureStretch) s = working->rect();

  QPainter p(&image);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRect target = d.translated(origin);
  // Only registered cells are painted, so the rest of the block keeps what it shows. The clip is
  // needed because drawImage draws the whole target each time.
  for (const auto& [c, r] : b.parts) {
    const QRect part = QRect(origin.x() + (c - 1) * cw, origin.y() + (r - 1) * ch, cw, ch) & target;
    if (part.isEmpty()) continue;
    p.setClipRect(part);
    p.fillRect(part, fill);
    if (working) p.drawImage(target, *working, s);
  }
  p.end();
  // The anchor's frame lines over the picture.
  if (b.anchor_x >= 0 && b.anchor_y >= 0 && (b.anchor_x + 1) * cw <= image.width() &&
      (b.anchor_y + 1) * ch <= image.height()) {
    // The lines go through a raw pointer, so the anchor cell has to lie wholly inside the image.
    std::uint32_t* px =
        reinterpret_cast<std::uint32_t*>(image.scanLine(b.anchor_y * ch)) + b.anchor_x * cw;
    renderer_.draw_cell_lines(a, px, image.bytesPerLine() / 4);
  }
}

}  // namespace terminal::screen
