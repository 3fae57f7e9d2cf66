// The cell grid that fills the window's client area: the screen font as
// drawn on the device, the cell measured with it, and how many whole cells
// fit each way, all in device pixels.
#pragma once

#include <QFont>
#include <QSize>

#include "terminal/screen/render/cell_geometry.h"

namespace terminal::screen {

struct GridLayout {
  double ratio = 1;  // device pixels per pixel the grid was laid out at
  QFont font;        // the screen font at that ratio
  CellGeometry cell;
  int cols = 1, rows = 1;
};

// The grid for a client area of `area` pixels at `ratio` device pixels per
// pixel (a ratio outside 1..16 counts as 1), at least one cell each way.
GridLayout layout_grid(const QFont& screen_font, bool emulation, QSize area, double ratio);

}  // namespace terminal::screen
