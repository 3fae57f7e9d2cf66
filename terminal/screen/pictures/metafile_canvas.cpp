#include "terminal/screen/pictures/metafile_canvas.h"

#include <algorithm>
#include <cmath>

namespace terminal::screen {

QSize metafile_image_size(QSizeF size) {
  double w = std::isfinite(size.width()) ? std::abs(size.width()) : 1;
  double h = std::isfinite(size.height()) ? std::abs(size.height()) : 1;
  const double longest = std::max(w, h);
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

}  // namespace terminal::screen
