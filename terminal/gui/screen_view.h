// The client area of the terminal window: shows the back buffer and the
// mark frame, and hands keys, mouse and wheel to the terminal's input.
#pragma once

#include <QWidget>

namespace terminal::screen {

class TFConsol;

class ScreenView : public QWidget {
  Q_OBJECT

 public:
  explicit ScreenView(TFConsol& window);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  // Tab and Shift+Tab are keys of the host, not focus moves.
  bool focusNextPrevChild(bool) override { return false; }

 private:
  // Beyond the cells (a window larger than the grid): the screen's
  // background colour. Under screen_lock.
  void paint_margins(QPainter& p, const QRect& exposed, const QSize& cells);
  // The event's position in the renderer's device pixels.
  QPoint device_point(const QMouseEvent& event) const;

  TFConsol& window_;
  int wheel_units_ = 0;
};

}  // namespace terminal::screen
