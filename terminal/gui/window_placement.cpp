#include "terminal/gui/window_placement.h"

#include <QWidget>

namespace terminal::screen {

WindowPlacement placement_of(const QWidget& window) {
  WindowPlacement p;
  p.minX = p.minY = p.maxX = p.maxY = -1;  // no minimised or maximised position
  const QRect r = window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
  p.left = r.left();
  p.top = r.top();
  p.right = r.left() + r.width();
  p.bottom = r.top() + r.height();
  if (window.isMinimized()) {
    p.showCmd = kShowMinimized;
    if (window.windowState() & Qt::WindowMaximized) p.flags = 2;  // restores to maximised
  } else if (window.isMaximized()) {
    p.showCmd = kShowMaximized;
  } else {
    p.showCmd = kShowNormal;
  }
  return p;
}

void place_window(QWidget& window, const WindowPlacement& p) {
  if (p.right > p.left && p.bottom > p.top)
    window.setGeometry(QRect(p.left, p.top, p.right - p.left, p.bottom - p.top));
  switch (p.showCmd) {
    case kShowMaximized: window.showMaximized(); break;
    case kShowMinimized: window.showMinimized(); break;
    default: break;
  }
}

}  // namespace terminal::screen
