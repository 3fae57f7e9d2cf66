// One screen cell of the GUI terminal and the colour attribute.
#pragma once

#include <cstdint>

#include "terminal/screen/cell_text.h"

namespace terminal::screen {

// An RGB colour packed as red | green << 8 | blue << 16.
using Rgb = std::uint32_t;
constexpr Rgb make_rgb(unsigned r, unsigned g, unsigned b) { return r | g << 8 | b << 16; }
constexpr unsigned rgb_red(Rgb c) { return c & 0xFF; }
constexpr unsigned rgb_green(Rgb c) { return c >> 8 & 0xFF; }
constexpr unsigned rgb_blue(Rgb c) { return c >> 16 & 0xFF; }

// Colour attribute: foreground index in the low 4 bits, background in the
// next 4 (a value above 255 keeps its higher bits in the background index,
// which then maps to black).
constexpr int attr_foreground(std::uint16_t attr) { return attr & 15; }
constexpr int attr_background(std::uint16_t attr) {
  return attr > 15 ? (attr - (attr & 15)) / 16 : 0;
}

// The 16 colours; index 7 is 212, 208, 200. Any other index gives black.
Rgb attr_color(int index);

// Frame line style of a cell side.
enum LineStyle : std::int32_t { kLineNone = 0, kLineAtTextBox = 1, kLineAtCellEdge = 2 };

struct FCHAR_INFO {
  std::uint8_t IsUnicode = 0;  // 0: Char is a code page 866 byte; 1: a UTF-16 unit
  std::uint16_t Char = 0;      // 0 draws no character
  std::uint16_t Attr = 0;
  std::int16_t PointerShape = 0;  // 0: default_pointer_shape applies
  std::uint8_t Dirty = 0;         // draw again at the next EndScrOut
  CellText BackPicture;
  std::uint16_t BackPictureAttr = 0;
  std::int16_t BackPicturePlace = 0;         // 0..8
  std::int16_t BackPictureTransparency = 0;  // 0 opaque; 1..4 transparent corner
  std::int32_t LineLeft = 0, LineTop = 0, LineRight = 0, LineBottom = 0;
  Rgb LineColor = 0;
  std::uint8_t LineFill = 0;
  Rgb LineFillColor = 0;
  CellText Picture;
  std::int16_t PictureStore = 0;
  std::int16_t PictureWidth = 0, PictureHeight = 0;
  std::int16_t PictureCol = 0, PictureRow = 0;  // 1-based place inside the block
  std::uint8_t PictureStretch = 0;
  std::int16_t PictureTransparency = 0;
  std::uint8_t PictureFlag = 0;
  std::uint8_t PictureHAlign = 0;  // 0 left, 1 centre, 2 right
  std::uint8_t PictureVAlign = 0;  // 0 top, 1 centre, 2 bottom
  std::uint8_t PictureFit = 0;
  std::int32_t PictureExtra[4] = {0, 0, 0, 0};
  std::int16_t Extra1[4] = {0, 0, 0, 0};
  CellText Extra1Text;
  std::int16_t Extra2[4] = {0, 0, 0, 0};
  CellText Extra2Text;
};

// Resets a cell for a new character: IsUnicode, Char, Attr, PointerShape 0,
// no background picture (its transparency 1), no frame lines, no fill, no
// large picture, no extra texts. Every other field keeps its value.
void clear_cell(FCHAR_INFO& cell);

// Equal content: every field but IsUnicode, Dirty and PictureExtra. Decides
// whether a cell transfer marks a cell Dirty.
bool same_content(const FCHAR_INFO& a, const FCHAR_INFO& b);
// Every field but Dirty: two cells that draw the same pixels.
bool same_drawing(const FCHAR_INFO& a, const FCHAR_INFO& b);

}  // namespace terminal::screen
