/*
 * Turns a cell's picture name into an id the page knows, encoding the picture as PNG on first use.
 * Later calls find the id in ids_, and sent_ decides whether the PNG must go out too. PageChanged
 * empties sent_ alone, so a new page gets the stored PNGs without another encoding.
 */
#include "terminal/web/pictures/page_pictures.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>

#include "terminal/screen/pictures/picture_painter.h"

namespace terminal::web {

PagePictures::PagePictures(std::function<void()> projectList)
    : projectList_(std::move(projectList)) {}

std::uint32_t PagePictures::PictureFor(terminal::screen::CellText name, int store, int transparency,
                                       Outgoing& outgoing) {
  const QImage* picture =
      store < 0 ? stores_.back_picture(name) : stores_.large_picture(store, name);
  // 0 can stand for no picture because next_ starts at 1.
  if (!picture || picture->isNull()) return 0;
  QRgb key = 0;
  const bool keyed = terminal::screen::transparent_color(*picture, transparency, key);
  // Without a colour to take out, the transparency counts as 0, so such requests share one PNG.
  const auto slot = std::make_pair(picture->cacheKey(), keyed ? transparency : 0);
  auto it = ids_.find(slot);
  if (it == ids_.end()) {
    QImage image = picture->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // An 8192x2048 picture gets a 4096x2048 box and, keeping its proportions, becomes 4096x1024.
    if (image.width() > kMaxSide || image.height() > kMaxSide)
      image = image.scaled(std::min(image.width(), kMaxSide), std::min(image.height(), kMaxSide),
                           Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (keyed)
      for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        std::replace(line, line + image.width(), std::uint32_t(key), 0u);
      }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return 0;
    if (pngBytes_ + std::size_t(bytes.size()) > kMaxPngBytes) {
      // Pictures the host no longer shows go; the page gets what it shows
      // again under new ids.
      ids_.clear();
      png_.clear();
      sent_.clear();
      pngBytes_ = 0;
    }
    // next_ keeps counting after the maps are emptied, so an old id is not given to another
    // picture.
    pngBytes_ += std::size_t(bytes.size());
    it = ids_.emplace(slot, next_++).first;
    png_[it->second] = std::string(bytes.constData(), std::size_t(bytes.size()));
  }
  const std::uint32_t id = it->second;
  if (sent_.insert(id).second) outgoing.emplace_back(id, png_[id]);
  return id;
}

}  // namespace terminal::web
