/*
 * Raises and activates a window unless the name of Qt's platform says Wayland.
 */
#include "qtsupport/window_front.h"

#include <QGuiApplication>
#include <QWidget>

namespace qtsupport {

bool WindowSystemPlacesOwnWindows() {
  // Comparing the prefix also covers names such as "wayland-egl".
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void BringToFront(QWidget& window) {
  if (!WindowSystemPlacesOwnWindows()) return;
  window.raise();
  window.activateWindow();
}

}  // namespace qtsupport
