// Coverage masks of the characters cells show, one per character, each the
// size of a whole cell with the glyph placed as the cell draws it: an 8-bit
// character (code page 866) centred by its own width and height, a Unicode
// character at the top left of the text box, both clipped to the text box;
// box-drawing, shade and block characters as shapes over the whole cell.
#pragma once

#include <QFont>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "terminal/screen/render/cell_geometry.h"

namespace terminal::screen {

struct GlyphMask {
  std::vector<std::uint8_t> coverage;  // width x height, 0..255
  bool empty = true;                   // nothing to draw
  bool whole_cell = false;             // a box shape: painted over the whole cell
};

class GlyphMasks {
 public:
  void reset(const QFont& font, const CellGeometry& geometry);
  const GlyphMask& mask(bool is_unicode, std::uint16_t ch);

 private:
  GlyphMask build(bool is_unicode, std::uint16_t ch) const;

  QFont font_;
  CellGeometry geometry_;
  std::vector<std::unique_ptr<GlyphMask>> bytes_ = std::vector<std::unique_ptr<GlyphMask>>(256);
  std::unordered_map<std::uint16_t, GlyphMask> unicode_;
};

}  // namespace terminal::screen
