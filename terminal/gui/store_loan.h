// The window's backing store under the client area, lent to the cell
// renderer as its back buffer where the window system keeps one plain image
// at the window's pixels; elsewhere the renderer draws an image of its own.
// The store's pixels are found while the view paints and kept for the
// draws until the next paint, as long as the store stays the same.
#pragma once

#include <QSize>

#include "terminal/screen/render/cell_renderer.h"

class QRegion;
class QWidget;

namespace terminal::screen {

class StoreLoan {
 public:
  // The store of `window` under `view`, for a screen of `screen_size`
  // device pixels at `ratio` device pixels per pixel. Empty: the renderer
  // uses its own image (with `wait` set: only until the next paint).
  CellRenderer::Surface lend(QWidget& window, const QWidget& view, QSize screen_size, double ratio);
  // Set by the view while it paints: the store's pixels are read only then
  // (before its first paint a store may have none, and asking for them
  // fails on some window systems).
  void set_painting(bool on) { painting_ = on; }
  // A new native window (a frame change) or a hidden one: its store is not
  // the one the last paint found.
  void forget() { held_ = Held{}; }

  // After a paint that sent `sent` (window pixels) to the window system:
  // Qt's X11 store waits for the X server to have read them before anything
  // paints over them again; that wait is taken now, while nothing waits.
  static void settle(QWidget& window, const QRegion& sent);

 private:
  bool painting_ = false;
  // What the last paint found in the store.
  struct Held {
    const void* store = nullptr;     // the QBackingStore
    const void* platform = nullptr;  // and the window system's store under it
    QSize size;
    CellRenderer::Surface surface;
  };
  Held held_;
};

}  // namespace terminal::screen
