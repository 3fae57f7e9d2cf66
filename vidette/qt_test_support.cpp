/*
 * Lets tests answer modal boxes and send keys; call WhenModal before opening the box, whose exec()
 * blocks the caller.
 */
#include "vidette/qt_test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

namespace vidette::testing {

void WhenModal(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) return;
    // Stopped before act, which may process events itself; another tick would run act again.
    timer->stop();
    timer->deleteLater();
    act(w);
  });
  timer->start();
}

void PressKey(QWidget* w, int key, Qt::KeyboardModifiers mods) {
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods);
  QApplication::sendEvent(w, &release);
}

}  // namespace vidette::testing
