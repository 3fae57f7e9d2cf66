#include "terminal/gui/screen_view.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QWheelEvent>
#include <chrono>
#include <cmath>
#include <mutex>

#include "terminal/gui/fconsol.h"
#include "terminal/gui/qt_keys.h"

namespace terminal::screen {

namespace {
// How long a typed key waits for the host's echo before the window goes on.
constexpr std::chrono::microseconds kEchoWait{2000};
}  // namespace

ScreenView::ScreenView(TFConsol& window) : QWidget(&window), window_(window) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_InputMethodEnabled, false);
}

namespace {

// A frame `width` device pixels wide just inside `r`.
void frame(QPainter& p, const QRect& r, int width, const QColor& color) {
  p.fillRect(QRect(r.left(), r.top(), r.width(), width), color);
  p.fillRect(QRect(r.left(), r.bottom() - width + 1, r.width(), width), color);
  p.fillRect(QRect(r.left(), r.top(), width, r.height()), color);
  p.fillRect(QRect(r.right() - width + 1, r.top(), width, r.height()), color);
}

}  // namespace

void ScreenView::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  std::lock_guard<ScreenLock> lock(window_.screen_.screen_lock());
  CellRenderer& renderer = window_.renderer_;
  // Where the back buffer is the window's own store, the cells are already
  // where the window shows them from; a new store gets them drawn now.
  window_.store_loan_.set_painting(true);
  renderer.sync_surface();
  window_.store_loan_.set_painting(false);
  if (renderer.stale()) window_.redraw_stale_screen();
  const QImage& back = renderer.back_buffer();
  // The back buffer is in device pixels: the painter works in them too, so
  // that each of its pixels lands on one of the screen's.
  const double ratio = window_.ratio_;
  p.scale(1 / ratio, 1 / ratio);
  // The view may start part of a device pixel in (a menu bar of 22 pixels
  // at 1.25): the cells start on the nearest whole one.
  const QTransform to_device = p.deviceTransform();
  p.translate(std::round(to_device.dx()) - to_device.dx(),
              std::round(to_device.dy()) - to_device.dy());
  const QRect logical = event->rect();
  const QRect exposed(QPoint(static_cast<int>(std::floor(logical.left() * ratio)),
                             static_cast<int>(std::floor(logical.top() * ratio))),
                      QPoint(static_cast<int>(std::ceil((logical.right() + 1) * ratio)) - 1,
                             static_cast<int>(std::ceil((logical.bottom() + 1) * ratio)) - 1));
  // A paint into anything but the store (a grab of the widget) takes the
  // pixels from there.
  QBackingStore* store = backingStore();
  const bool into_store = renderer.on_loan() && store && p.paintEngine() &&
                          p.paintEngine()->paintDevice() == store->paintDevice();
  if (!into_store) p.drawImage(exposed.topLeft(), back, exposed);
  paint_margins(p, exposed, back.size());

  TerminalInput& input = window_.input_;
  if (input.mark_mode()) {
    const MarkRect m = input.marked_cells();
    if (m.left >= 0 && m.top >= 0) {
      const CellGeometry& g = window_.renderer_.geometry();
      QRect r(QPoint(std::min(m.left, m.right) * g.width, std::min(m.top, m.bottom) * g.height),
              QPoint(std::max(m.left, m.right) * g.width - 1,
                     std::max(m.top, m.bottom) * g.height - 1));
      if (r.width() < 1) r.setWidth(1);
      if (r.height() < 1) r.setHeight(1);
      frame(p, r, g.line, QColor(223, 9, 175));
      frame(p, r.adjusted(g.line, g.line, -g.line, -g.line), g.line, Qt::white);
    }
  }
}

void ScreenView::paint_margins(QPainter& p, const QRect& exposed, const QSize& cells) {
  if (exposed.right() < cells.width() && exposed.bottom() < cells.height()) return;
  const Rgb c = attr_color(attr_background(window_.screen_.screen_background()));
  const QColor background(int(rgb_red(c)), int(rgb_green(c)), int(rgb_blue(c)));
  if (exposed.right() >= cells.width())
    p.fillRect(
        QRect(cells.width(), exposed.top(), exposed.right() - cells.width() + 1, exposed.height()),
        background);
  if (exposed.bottom() >= cells.height())
    p.fillRect(QRect(exposed.left(), cells.height(), exposed.width(),
                     exposed.bottom() - cells.height() + 1),
               background);
}

void ScreenView::keyPressEvent(QKeyEvent* event) {
  const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
  const KeyInput key = translate_key(*event, x11);
  event->accept();
  // A held modifier repeats; only its first key-down counts.
  if (event->isAutoRepeat() &&
      (key.vk == vk::kShift || key.vk == vk::kControl || key.vk == vk::kMenu))
    return;
  TerminalInput& input = window_.input_;
  const unsigned long sent_before = input.sends();
  if (!input.key_down(key.vk, key.flags, key.ch) && key.press >= 0)
    input.key_press(static_cast<unsigned char>(key.press));
  // A host near by echoes a typed key within a fraction of a millisecond:
  // waiting here for it and drawing it at once saves the echo a wake-up of
  // the event loop. A host that answers later is drawn as usual.
  if (input.sends() != sent_before) window_.pacer_.await_changes(kEchoWait);
}

void ScreenView::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

namespace {
MouseButton button_of(Qt::MouseButton b) {
  if (b == Qt::RightButton) return MouseButton::Right;
  if (b == Qt::MiddleButton) return MouseButton::Middle;
  return MouseButton::Left;
}
}  // namespace

QPoint ScreenView::device_point(const QMouseEvent& event) const {
  const double ratio = window_.ratio_;
  return QPoint(static_cast<int>(std::floor(event.localPos().x() * ratio)),
                static_cast<int>(std::floor(event.localPos().y() * ratio)));
}

void ScreenView::mousePressEvent(QMouseEvent* event) {
  const QPoint at = device_point(*event);
  window_.input_.mouse_down(at.x(), at.y(), button_of(event->button()));
}

void ScreenView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = device_point(*event);
  window_.input_.mouse_up(at.x(), at.y());
}

void ScreenView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The double click takes the place of the second press, which the input
  // then ignores as Windows programs see it.
  window_.input_.double_click();
  const QPoint at = device_point(*event);
  window_.input_.mouse_down(at.x(), at.y(), button_of(event->button()));
}

void ScreenView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = device_point(*event);
  window_.input_.mouse_move(at.x(), at.y());
}

void ScreenView::wheelEvent(QWheelEvent* event) {
  // One notch is 120 units; finer wheels add up to notches.
  wheel_units_ += event->angleDelta().y();
  while (wheel_units_ >= 120) {
    wheel_units_ -= 120;
    window_.input_.wheel(true);
  }
  while (wheel_units_ <= -120) {
    wheel_units_ += 120;
    window_.input_.wheel(false);
  }
  event->accept();
}

}  // namespace terminal::screen
