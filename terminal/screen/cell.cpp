#include "terminal/screen/cell.h"

#include <tuple>

namespace terminal::screen {

Rgb attr_color(int index) {
  static constexpr Rgb kColors[16] = {
      make_rgb(0, 0, 0),      make_rgb(0, 0, 128),     make_rgb(0, 128, 0),
      make_rgb(0, 128, 128),  make_rgb(128, 0, 0),     make_rgb(128, 0, 128),
      make_rgb(128, 128, 0),  make_rgb(212, 208, 200), make_rgb(128, 128, 128),
      make_rgb(0, 0, 255),    make_rgb(0, 255, 0),     make_rgb(0, 255, 255),
      make_rgb(255, 0, 0),    make_rgb(255, 0, 255),   make_rgb(255, 255, 0),
      make_rgb(255, 255, 255)};
  if (index < 0 || index > 15) return make_rgb(0, 0, 0);
  return kColors[index];
}

void clear_cell(FCHAR_INFO& cell) {
  cell.IsUnicode = 0;
  cell.Char = 0;
  cell.Attr = 0;
  cell.PointerShape = 0;
  cell.BackPicture = CellText();
  // The member default is 0, so a cleared cell and a default-constructed one are not equal under
  // same_content.
  cell.BackPictureTransparency = 1;
  cell.LineLeft = cell.LineTop = cell.LineRight = cell.LineBottom = 0;
  cell.LineFill = 0;
  cell.Picture = CellText();
  cell.Extra1Text = CellText();
  cell.Extra2Text = CellText();
}

namespace {

// The fields that make up a cell's content, PictureExtra left out.
auto content_fields(const FCHAR_INFO& c) {
  return std::tie(c.Char, c.Attr, c.PointerShape, c.BackPicture, c.BackPictureAttr,
                  c.BackPicturePlace, c.BackPictureTransparency, c.LineLeft, c.LineTop, c.LineRight,
                  c.LineBottom, c.LineColor, c.LineFill, c.LineFillColor, c.Picture, c.PictureStore,
                  c.PictureWidth, c.PictureHeight, c.PictureCol, c.PictureRow, c.PictureStretch,
                  c.PictureTransparency, c.PictureFlag, c.PictureHAlign, c.PictureVAlign,
                  c.PictureFit, c.Extra1[0], c.Extra1[1], c.Extra1[2], c.Extra1[3], c.Extra1Text,
                  c.Extra2[0], c.Extra2[1], c.Extra2[2], c.Extra2[3], c.Extra2Text);
}

}  // namespace

bool same_content(const FCHAR_INFO& a, const FCHAR_INFO& b) {
  return content_fields(a) == content_fields(b);
}

bool same_drawing(const FCHAR_INFO& a, const FCHAR_INFO& b) {
  return a.IsUnicode == b.IsUnicode && same_content(a, b) &&
         std::tie(a.PictureExtra[0], a.PictureExtra[1], a.PictureExtra[2], a.PictureExtra[3]) ==
             std::tie(b.PictureExtra[0], b.PictureExtra[1], b.PictureExtra[2], b.PictureExtra[3]);
}

}  // namespace terminal::screen
