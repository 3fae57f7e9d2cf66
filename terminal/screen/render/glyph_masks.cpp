/*
 * Turns characters into cell-sized coverage masks and measures the cell they must fit. GlyphMasks
 * builds a mask the first time a character is asked for and keeps it until reset() changes the
 * font or geometry. Box shapes come ready from box_mask(); other visible characters are drawn by
 * Qt into a temporary image whose alpha channel becomes the mask.
 */
#include "terminal/screen/render/glyph_masks.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/codepage.h"
#include "terminal/screen/render/box_shapes.h"

namespace terminal::screen {

// A positive length never rounds away to nothing: 1 at ratio 1.25 stays 1, and 2 at 1.5 becomes 3.
int device_pixels(int length, double ratio) {
  if (length <= 0) return 0;
  return std::max(1, static_cast<int>(std::lround(length * ratio)));
}

QFont device_font(const QFont& font, double ratio) {
  QFont f = font;
  if (ratio == 1) return f;
  // Qt reports a pixel size of -1 for a font set in points, so whichever unit is in use gets
  // scaled.
  if (f.pixelSize() > 0)
    f.setPixelSize(device_pixels(f.pixelSize(), ratio));
  else if (f.pointSizeF() > 0)
    f.setPointSizeF(f.pointSizeF() * ratio);
  return f;
}

CellGeometry measure_cell(const QFont& font, bool emulation, double ratio) {
  // Written as a negated range so that NaN, which fails both comparisons, also falls back to 1.
  if (!(ratio >= 1 && ratio <= 16)) ratio = 1;
  const QFontMetrics fm(font);
  CellGeometry g;
  g.left = g.right = 0;
  // The ratio scales the margins and line only; the font is measured as passed. At ratio 1.5
  // without emulation, 3 pixels go above and 3 below the text.
  g.top = g.bottom = device_pixels(emulation ? 0 : 2, ratio);
  g.line = device_pixels(1, ratio);
  const int text_width = std::max(fm.horizontalAdvance(QStringLiteral("Ф")),
                                  fm.horizontalAdvance(QStringLiteral("Ш")));
  // The height of a text line is the font's, whatever its letters ("ФЦ").
  const int text_height = fm.height();
  g.width = std::max(1, text_width + g.left + g.right);
  g.height = std::max(1, text_height + g.top + g.bottom);
  return g;
}

void GlyphMasks::reset(const QFont& font, const CellGeometry& geometry) {
  font_ = font;
  font_.setStyleStrategy(QFont::PreferAntialias);
  geometry_ = geometry;
  for (auto& m : bytes_) m.reset();
  unicode_.clear();
}

// The returned reference stays valid while further masks are added, as neither container moves its
// masks, but reset() destroys them.
const GlyphMask& GlyphMasks::mask(bool is_unicode, std::uint16_t ch) {
  if (!is_unicode) {
    auto& slot = bytes_[ch & 0xFF];
    if (!slot) slot = std::make_unique<GlyphMask>(build(false, ch & 0xFF));
    return *slot;
  }
  auto it = unicode_.find(ch);
  if (it == unicode_.end()) it = unicode_.emplace(ch, build(true, ch)).first;
  return it->second;
}

GlyphMask GlyphMasks::build(bool is_unicode, std::uint16_t ch) const {
  const int w = geometry_.width, h = geometry_.height;
  GlyphMask m;
  if (const char32_t box = box_glyph(is_unicode, ch)) {
    m.coverage = box_mask(box, w, h, geometry_.line);
    m.empty = false;
    m.whole_cell = true;
    return m;
  }
  const char32_t c =
      is_unicode ? char32_t(ch)
                 : platform::ToUnicode(platform::CodePage::Cp866, static_cast<unsigned char>(ch));
  m.coverage.assign(std::size_t(w) * h, 0);
  // Control codes and spaces return a full-size mask of zeros with `empty` still true.
  if (c < 32 || c == 127 || (c >= 0x80 && c < 0xA0) || c == ' ' || c == 0xA0) return m;

  const QString text = QString::fromUcs4(&c, 1);
  const QFontMetrics fm(font_);
  int x, y;
  if (is_unicode) {
    x = geometry_.text_left();
    y = geometry_.text_top();
  } else {
    // Centred by the character's own size; pseudo-graphic codes above 150
    // are never pushed above the cell.
    x = (w - fm.horizontalAdvance(text)) / 2;
    y = (h - fm.height()) / 2;
    // Division truncates towards zero, so a glyph of 12 in a cell of 9 gives -1, moved here to -2.
    if (x < 0) --x;
    if (y < 0 && ch > 150) y = 0;
  }
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The painter has its own block so that drawing has ended before the pixels are read.
    QPainter p(&image);
    p.setFont(font_);
    p.setPen(Qt::white);
    p.setClipRect(QRect(geometry_.text_left(), geometry_.text_top(),
                        geometry_.text_right() - geometry_.text_left(),
                        geometry_.text_bottom() - geometry_.text_top()));
    // drawText() takes the baseline, hence the ascent added to the top edge.
    p.drawText(QPoint(x, y + fm.ascent()), text);
  }
  for (int yy = 0; yy < h; ++yy) {
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(yy));
    for (int xx = 0; xx < w; ++xx) {
      const std::uint8_t a = static_cast<std::uint8_t>(qAlpha(line[xx]));
      m.coverage[std::size_t(yy) * w + xx] = a;
      if (a) m.empty = false;
    }
  }
  return m;
}

}  // namespace terminal::screen
