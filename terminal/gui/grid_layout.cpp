#include "terminal/gui/grid_layout.h"

#include <algorithm>

namespace terminal::screen {

GridLayout layout_grid(const QFont& screen_font, bool emulation, QSize area, double ratio) {
  GridLayout g;
  // Cells are laid out in device pixels: text at the device's resolution,
  // lines and the cursor whole device pixels at every ratio.
  g.ratio = ratio >= 1 && ratio <= 16 ? ratio : 1;
  g.font = device_font(screen_font, g.ratio);
  g.cell = measure_cell(g.font, emulation, g.ratio);
  g.cols = std::max(1, static_cast<int>(area.width() * g.ratio) / g.cell.width);
  g.rows = std::max(1, static_cast<int>(area.height() * g.ratio) / g.cell.height);
  return g;
}

}  // namespace terminal::screen
