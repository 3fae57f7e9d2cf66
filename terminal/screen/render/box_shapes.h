// Box-drawing, shade and block characters as pixel shapes over a whole
// cell. Lines run from the centre to the cell edges, so they meet the lines
// of the neighbouring cells whatever the cell's text insets, and double
// lines join at corners and crossings as the characters show them.
#pragma once

#include <cstdint>
#include <vector>

namespace terminal::screen {

// The Unicode character a cell shows when it is a box-drawing, shade or
// block character, else 0: 8-bit cells 176..223 (code page 866) and the
// Unicode characters those bytes stand for.
char32_t box_glyph(bool is_unicode, std::uint16_t ch);

// Coverage of the shape of `glyph` (a value box_glyph returned) in a cell of
// width x height pixels: width * height bytes, row by row, 255 where the
// foreground colour goes and 0 elsewhere. `line` is the cell's one-pixel
// line in device pixels (CellGeometry::line).
std::vector<std::uint8_t> box_mask(char32_t glyph, int width, int height, int line = 1);

// Thickness of a single line at this cell size: a tenth of the smaller of
// the width and half the height, at least `line`.
int box_line_width(int width, int height, int line = 1);

}  // namespace terminal::screen
