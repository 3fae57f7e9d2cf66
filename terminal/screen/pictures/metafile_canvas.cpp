/*
 * Picks the size of the image a metafile is played into, makes that image and draws the metafile's
 * texts into it as filled outlines.
 */
#include "terminal/screen/pictures/metafile_canvas.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace terminal::screen {

QSize metafile_image_size(QSizeF size) {
  double w = std::isfinite(size.width()) ? std::abs(size.width()) : 1;
  double h = std::isfinite(size.height()) ? std::abs(size.height()) : 1;
  const double longest = std::max(w, h);
  // One factor for both sides keeps the proportions: 4096 x 1024 becomes 2048 x 512. A very thin
  // extent can round to 0, which the return raises to 1.
  if (longest > kMetafileSideMax) {
    w = w * kMetafileSideMax / longest;
    h = h * kMetafileSideMax / longest;
  }
  return QSize(std::max(1, int(std::lround(w))), std::max(1, int(std::lround(h))));
}

QImage metafile_image(QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  return image;
}

void draw_metafile_text(QPainter& painter, const QPointF& at, const QFont& font,
                        const QString& text, const QColor& colour) {
  // The largest a glyph can grow along either axis, in image pixels.
  const QTransform& t = painter.transform();
  const double scale = std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
  const double size = font.pixelSize() * scale;
  // With kMetafileSideMax at 2048, the size on the image must lie between half a pixel and 8192
  // pixels.
  if (!std::isfinite(size) || size > 4.0 * kMetafileSideMax || size < 0.5) return;
  QPainterPath outline;
  outline.addText(at, font, text.left(kMetafileTextMax));
  painter.fillPath(outline, colour);
}

}  // namespace terminal::screen
