#include "terminal/gui/store_loan.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QRegion>
#include <QWidget>

namespace terminal::screen {
namespace {

// Window systems whose backing store is one plain image that stays where it
// is from paint to paint. Others (Wayland's buffers take turns with the
// compositor) are drawn from an image of the renderer's own.
bool store_is_one_image() {
  const QString name = QGuiApplication::platformName();
  return name == QLatin1String("xcb") || name == QLatin1String("offscreen");
}

}  // namespace

CellRenderer::Surface StoreLoan::lend(QWidget& window, const QWidget& view, QSize screen_size,
                                      double ratio) {
  CellRenderer::Surface own;
  // At a device pixel ratio other than 1 the store's pixels are not the
  // view's pixels: the renderer draws its own image at device pixels.
  if (!view.isVisible() || ratio != 1 || !store_is_one_image()) return own;
  // A screen larger than the client area (the user made the window
  // smaller) keeps an image of its own; the paint shows what fits.
  if (screen_size.width() > view.width() || screen_size.height() > view.height()) return own;
  QBackingStore* store = window.backingStore();
  if (!store) return own;
  if (!painting_) {
    if (held_.store == store && held_.platform == store->handle() && held_.size == store->size() &&
        store->size() == window.size())
      return held_.surface;
    // The store shows what it holds with the next paint.
    own.wait = true;
    return own;
  }
  held_ = Held{};
  QPaintDevice* device = store->paintDevice();
  if (!device || device->devType() != QInternal::Image || store->size() != window.size()) {
    // The store takes the window's size with the next paint.
    own.wait = true;
    return own;
  }
  held_.store = store;
  held_.platform = store->handle();
  held_.size = store->size();
  QImage& image = *static_cast<QImage*>(device);
  const QPoint at = view.mapTo(&window, QPoint(0, 0));
  // Opaque pixels read the same in both formats.
  const bool format = image.format() == QImage::Format_RGB32 ||
                      image.format() == QImage::Format_ARGB32_Premultiplied;
  if (!format || image.devicePixelRatio() != 1 || at.x() < 0 || at.y() < 0 ||
      image.width() < at.x() + screen_size.width() ||
      image.height() < at.y() + screen_size.height())
    return own;
  CellRenderer::Surface loan;
  loan.bytes_per_line = image.bytesPerLine();
  // constBits: no copy of an image that happens to be shared.
  loan.bits = const_cast<uchar*>(image.constBits()) + std::size_t(at.y()) * loan.bytes_per_line +
              std::size_t(at.x()) * 4;
  held_.surface = loan;
  return loan;
}

void StoreLoan::settle(QWidget& window, const QRegion& sent) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  if (QBackingStore* store = window.backingStore()) {
    store->beginPaint(sent);
    store->endPaint();
  }
}

}  // namespace terminal::screen
