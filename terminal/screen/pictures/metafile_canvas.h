// The image a metafile is played into: its size from the metafile's own
// extent (96 pixels an inch where the file says how large it is), shrunk
// to a bound that a metafile of any claimed size cannot pass; white before
// the first record.
#pragma once

#include <QImage>
#include <QSizeF>

class QColor;
class QFont;
class QPainter;
class QPointF;
class QString;

namespace terminal::screen {

// The largest side of a played metafile, in pixels.
inline constexpr int kMetafileSideMax = 2048;
// The characters of one metafile text that are drawn.
inline constexpr int kMetafileTextMax = 4096;

// The pixel size for an extent of `size` pixels: kept when it fits the
// bound, else scaled down with its proportions; at least 1 x 1.
QSize metafile_image_size(QSizeF size);
QImage metafile_image(QSize size);

// Draws a text of a metafile at its baseline origin with the painter's
// transform, as outlines: the glyph cache's bitmaps would take whatever
// size a metafile's transform gives them. Glyphs larger than the picture
// could show are not drawn.
void draw_metafile_text(QPainter& painter, const QPointF& at, const QFont& font,
                        const QString& text, const QColor& colour);

}  // namespace terminal::screen
