// The size of a screen cell and the margins between its edge and its text
// box, measured with the window's screen font.
#pragma once

class QFont;

namespace terminal::screen {

struct CellGeometry {
  int width = 1, height = 1;
  int left = 0, top = 0, right = 0, bottom = 0;  // cell_insets
  // The text box: the cell shrunk by the insets.
  int text_left() const { return left; }
  int text_top() const { return top; }
  int text_right() const { return width - right; }    // exclusive
  int text_bottom() const { return height - bottom; }  // exclusive
};

// Insets 0 with the emulation of the older terminal on; 2 pixels at the top
// and the bottom with it off. Width: the wider of "Ф" and "Ш"; height: that
// of "ФЦ"; plus the insets, at least 1 each.
CellGeometry measure_cell(const QFont& font, bool emulation);

}  // namespace terminal::screen
