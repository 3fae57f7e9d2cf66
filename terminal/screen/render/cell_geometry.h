// The size of a screen cell and the margins between its edge and its text
// box, measured with the window's screen font, in the pixels of the device
// the screen is shown on: at a device pixel ratio of 2 a cell has twice the
// pixels each way, its insets and its one-pixel lines two pixels.
#pragma once

class QFont;

namespace terminal::screen {

struct CellGeometry {
  int width = 1, height = 1;
  int left = 0, top = 0, right = 0, bottom = 0;  // cell_insets
  int line = 1;  // the thickness of a one-pixel line (frame lines, box lines, cursor band 1)
  // The text box: the cell shrunk by the insets.
  int text_left() const { return left; }
  int text_top() const { return top; }
  int text_right() const { return width - right; }     // exclusive
  int text_bottom() const { return height - bottom; }  // exclusive
};

// Insets 0 with the emulation of the older terminal on; 2 pixels at the top
// and the bottom with it off. Width: the wider of "Ф" and "Ш"; height: that
// of "ФЦ"; plus the insets, at least 1 each. `font` is the font as drawn
// (device_font); `ratio` scales the insets and the line.
CellGeometry measure_cell(const QFont& font, bool emulation, double ratio = 1);

// The screen font at `ratio` device pixels per pixel, so that text is drawn
// at the device's resolution rather than scaled up.
QFont device_font(const QFont& font, double ratio);

// Device pixels of `length` pixels at `ratio`, at least 1 when `length` is.
int device_pixels(int length, double ratio);

}  // namespace terminal::screen
