// WMF: libwmflite plays the records and calls our drawing functions, which
// paint with QPainter. Before the library sees a file, its records are
// walked here: every record must lie inside the file, and the records that
// carry point lists or texts must hold what their counts say. The library
// allocates through a counting allocator that refuses past a bound.
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/codepage.h"
#include "terminal/screen/pictures/metafile_canvas.h"
#include "terminal/screen/pictures/picture_decoder.h"

// libwmf's headers define macros that clash with Qt's: they come last.
#include <libwmf/api.h>
#include <libwmf/defs.h>
#include <libwmf/ipa.h>

namespace terminal::screen {
namespace {

// Bounds the sum of the sizes the library holds at one moment, not the total it asks for over a
// whole run.
constexpr std::size_t kWmfMemoryMax = 256u * 1024 * 1024;
// Status calls (about one a record) before playing stops.
constexpr long kWmfStepsMax = 2'000'000;

// Put together byte by byte, so the data needs no alignment.
std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(le16(p)) | std::uint32_t(le16(p + 2)) << 16;
}

// Empty when the file's header and records hold together.
std::string wmf_refusal(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  // A placeable file has 22 bytes in front of the standard 18-byte header. The size is tested
  // first so that the key is read only when it is there.
  if (size >= 22 && le32(data) == 0x9AC6CDD7u) at = 22;
  if (size < at + 18) return "WMF: заголовок обрезан";
  // The header gives its own length in 16-bit words, and 9 words are the 18 bytes skipped next.
  if (le16(data + at + 2) != 9) return "WMF: заголовок повреждён";
  at += 18;
  // Fewer than 6 bytes left over cannot hold a record's size and function, and are ignored.
  while (at + 6 <= size) {
    const std::uint64_t words = le32(data + at);
    const unsigned function = le16(data + at + 4);
    // A record's size is in 16-bit words and includes its own 6 bytes, so 3 is the least.
    // Accepting 0 would keep this loop at the same place for ever. The product is 64-bit and
    // cannot wrap.
    if (words < 3 || words * 2 > size - at) return "WMF: запись выходит за конец файла";
    const std::uint8_t* p = data + at + 6;  // the parameters
    // Bytes of parameters: a record of 5 words has 10 bytes, 4 of them parameters.
    const std::size_t n = std::size_t(words) * 2 - 6;
    auto need = [&](std::uint64_t bytes) { return bytes <= n; };
    bool ok = true;
    switch (function) {
      case 0x0000: return {};  // end of file
      case 0x0324:             // polygon
      case 0x0325:             // polyline
        // A 2-byte count, then 4 bytes a point: 3 points need 14 bytes. The first test must stay
        // in front, since the second reads the count.
        ok = need(2) && need(2 + 4ull * le16(p));
        break;
      case 0x0538: {  // polypolygon: counts, then all points
        if (!need(2)) return "WMF: запись повреждена";
        const unsigned polys = le16(p);
        ok = need(2 + 2ull * polys);
        std::uint64_t points = 0;
        // Runs only when the whole table of counts fits. Two polygons of 3 and 4 points need 2 + 4
        // + 28 = 34 bytes.
        for (unsigned i = 0; ok && i < polys; ++i) points += le16(p + 2 + 2 * i);
        ok = ok && need(2 + 2ull * polys + 4 * points);
        break;
      }
      case 0x0521:  // text out: length, text, y, x
        // The text is padded to an even length: 5 characters take 6 bytes, so the record needs 2 +
        // 6 + 4 = 12.
        ok = need(2) && need(2 + ((le16(p) + 1u) & ~1u) + 4);
        break;
      case 0x0a32: {  // extended text out: y, x, length, options, [rect], text, [dx]
        if (!need(8)) return "WMF: запись повреждена";
        const unsigned length = le16(p + 4), options = le16(p + 6);
        const std::uint64_t rect = (options & 0x0006) ? 8 : 0;
        ok = need(8 + rect + length);
        break;
      }
      case 0x02fb:  // create font: the fixed part of the logical font
        ok = need(18);
        break;
      // Other records are held only to the length check above.
      default: break;
    }
    if (!ok) return "WMF: запись повреждена";
    // Cannot pass the end, because the record was found to fit in size - at.
    at += std::size_t(words) * 2;
  }
  return {};  // a file without its end record plays what it has
}

// --- the library's memory ------------------------------------------------------

struct Budget {
  // Sum of the sizes asked for in live blocks, without their headers. It stays at or below
  // kWmfMemoryMax, so the subtraction in budget_malloc cannot wrap.
  std::size_t used = 0;
};

void* budget_malloc(void* context, std::size_t size) {
  Budget* b = static_cast<Budget*>(context);
  if (size > kWmfMemoryMax - b->used) return nullptr;
  // The size is kept in front of the block for budget_free and budget_realloc to read. A whole
  // max_align_t is set aside for it so that the pointer handed out stays aligned for every
  // ordinary type.
  auto* block = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
  if (!block) return nullptr;
  *block = size;
  b->used += size;
  return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}

void budget_free(void* context, void* mem) {
  if (!mem) return;
  // Steps back to the start of the block; mem must come from budget_malloc or budget_realloc.
  auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(mem) - sizeof(std::max_align_t));
  static_cast<Budget*>(context)->used -= *block;
  std::free(block);
}

// Always moves to a new block. Both blocks count while the bytes are copied, so growing 100 MiB to
// 160 MiB is refused at a bound of 256. On refusal the old block stays valid and still belongs to
// the caller, as with realloc.
void* budget_realloc(void* context, void* mem, std::size_t size) {
  if (!mem) return budget_malloc(context, size);
  const std::size_t old =
      *reinterpret_cast<std::size_t*>(static_cast<char*>(mem) - sizeof(std::max_align_t));
  void* fresh = budget_malloc(context, size);
  if (!fresh) return nullptr;
  std::memcpy(fresh, mem, std::min(old, size));
  budget_free(context, mem);
  return fresh;
}

// --- drawing ---------------------------------------------------------------------

struct Canvas {
  // Set only while wmf_play runs. The drawing functions use it without a test.
  QPainter* painter = nullptr;
  // Stays the identity when the picture's extent is empty or not finite.
  QTransform to_image;  // device units of the player to image pixels
  long steps = 0;
};

// Relies on decode_wmf having put its Canvas into user_data before the file is opened.
Canvas& canvas(wmfAPI* api) { return *static_cast<Canvas*>(api->user_data); }

QColor colour(const wmfRGB& c) { return QColor(c.r, c.g, c.b); }
QPointF point(const wmfD_Coord& c) { return QPointF(c.x, c.y); }
// The corners may come swapped when the file's axes are mirrored, hence the normalizing.
QRectF rect(const wmfD_Coord& tl, const wmfD_Coord& br) {
  return QRectF(point(tl), point(br)).normalized();
}

// The painter set up with the device context's pen and brush.
QPainter& with_dc(wmfAPI* api, wmfDC* dc, bool fill = true) {
  // Transform, pen and brush are all set again on each call, so a shape does not depend on what
  // the one before it left in the painter.
  QPainter& p = *canvas(api).painter;
  p.setTransform(canvas(api).to_image);
  const wmfPen* pen = dc->pen;
  if (!pen || (pen->lopnStyle & PS_STYLE_MASK) == PS_NULL) {
    p.setPen(Qt::NoPen);
  } else {
    QPen qp(colour(pen->lopnColor));
    // A positive width is in the player's units and grows with to_image. Zero or less gives a
    // cosmetic pen, one pixel wide at any scale.
    qp.setWidthF(pen->width > 0 ? pen->width : 0);
    qp.setCosmetic(pen->width <= 0);
    switch (pen->lopnStyle & PS_STYLE_MASK) {
      case 1: qp.setStyle(Qt::DashLine); break;
      case 2: qp.setStyle(Qt::DotLine); break;
      case 3: qp.setStyle(Qt::DashDotLine); break;
      case 4: qp.setStyle(Qt::DashDotDotLine); break;
      // Styles without a case keep QPen's solid line.
      default: break;
    }
    p.setPen(qp);
  }
  const wmfBrush* brush = dc->brush;
  // Open shapes pass fill = false, so the device context's brush does not fill them.
  if (!fill || !brush || brush->lbStyle == BS_NULL) {
    p.setBrush(Qt::NoBrush);
  } else if (brush->lbStyle == BS_HATCHED) {
    static const Qt::BrushStyle hatch[] = {Qt::HorPattern,   Qt::VerPattern,
                                           Qt::FDiagPattern, Qt::BDiagPattern,
                                           Qt::CrossPattern, Qt::DiagCrossPattern};
    // The remainder keeps the index inside the six entries whatever the file says: hatch 8 draws
    // as hatch 2.
    p.setBrush(QBrush(colour(brush->lbColor), hatch[brush->lbHatch % 6]));
  } else {
    // Every other style, bitmap patterns included, is painted as a plain fill in the brush's
    // colour.
    p.setBrush(colour(brush->lbColor));
  }
  return p;
}

QPolygonF polygon(const wmfD_Coord* pt, int count) {
  QPolygonF poly;
  poly.reserve(count);
  for (int i = 0; i < count; ++i) poly << point(pt[i]);
  return poly;
}

void draw_pixel(wmfAPI* api, wmfDrawPixel_t* d) {
  QPainter& p = with_dc(api, d->dc);
  // The pixel has its own colour, so only the transform set by with_dc matters here.
  p.fillRect(QRectF(point(d->pt), QSizeF(d->pixel_width, d->pixel_height)), colour(d->color));
}

// Arcs from the start to the end point, both relative to the centre,
// counter-clockwise.
void arc_angles(const wmfDrawArc_t* d, double& start, double& span) {
  // y grows downwards while Qt counts angles counter-clockwise from three o'clock, so y is
  // negated: a start at (0, -1), straight above the centre, gives 90 degrees.
  start = std::atan2(-d->start.y, d->start.x) * 180 / M_PI;
  const double end = std::atan2(-d->end.y, d->end.x) * 180 / M_PI;
  span = end - start;
  // Keeps the sweep counter-clockwise: from 90 to 0 the difference is -90 and the span 270. Equal
  // start and end points give the full 360.
  if (span <= 0) span += 360;
  // Converting NaN or infinity to int, as draw_arc_kind does next, would be undefined.
  if (!std::isfinite(start) || !std::isfinite(span)) start = span = 0;
}

void draw_arc_kind(wmfAPI* api, wmfDrawArc_t* d, int kind) {
  QPainter& p = with_dc(api, d->dc, kind != 0);
  const QRectF r = rect(d->TL, d->BR);
  double start = 0, span = 0;
  arc_angles(d, start, span);
  // Qt takes sixteenths of a degree, so 90 degrees become 1440.
  const int a = int(start * 16), s = int(span * 16);
  if (kind == 0) p.drawArc(r, a, s);
  if (kind == 1) p.drawPie(r, a, s);
  if (kind == 2) p.drawChord(r, a, s);
}
void draw_arc(wmfAPI* api, wmfDrawArc_t* d) { draw_arc_kind(api, d, 0); }
void draw_pie(wmfAPI* api, wmfDrawArc_t* d) { draw_arc_kind(api, d, 1); }
void draw_chord(wmfAPI* api, wmfDrawArc_t* d) { draw_arc_kind(api, d, 2); }
void draw_ellipse(wmfAPI* api, wmfDrawArc_t* d) {
  with_dc(api, d->dc).drawEllipse(rect(d->TL, d->BR));
}
void draw_line(wmfAPI* api, wmfDrawLine_t* d) {
  with_dc(api, d->dc, false).drawLine(point(d->from), point(d->to));
}
void poly_line(wmfAPI* api, wmfPolyLine_t* d) {
  with_dc(api, d->dc, false).drawPolyline(polygon(d->pt, d->count));
}
Qt::FillRule fill_rule(const wmfDC* dc) {
  return dc->polyfillmode == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
}
void draw_polygon(wmfAPI* api, wmfPolyLine_t* d) {
  with_dc(api, d->dc).drawPolygon(polygon(d->pt, d->count), fill_rule(d->dc));
}
void draw_polypolygon(wmfAPI* api, wmfPolyPoly_t* d) {
  QPainterPath path;
  // All polygons go into one path so that the fill rule sees them together. Under the odd-even
  // rule an inner polygon becomes a hole; drawn one by one it would be painted over the outer one.
  path.setFillRule(fill_rule(d->dc));
  for (int i = 0; i < d->npoly; ++i) {
    path.addPolygon(polygon(d->pt[i], d->count[i]));
    path.closeSubpath();
  }
  with_dc(api, d->dc).drawPath(path);
}
void draw_rectangle(wmfAPI* api, wmfDrawRectangle_t* d) {
  QPainter& p = with_dc(api, d->dc);
  // Width and height are those of the whole corner ellipse, while Qt wants its radii, hence the
  // halves.
  if (d->width > 0 || d->height > 0)
    p.drawRoundedRect(rect(d->TL, d->BR), d->width / 2, d->height / 2);
  else
    p.drawRect(rect(d->TL, d->BR));
}
// Only two operations have a fixed colour. The rest use the brush, so a null brush paints nothing.
void rop_draw(wmfAPI* api, wmfROP_Draw_t* d) {
  QPainter& p = with_dc(api, d->dc);
  const QRectF r = rect(d->TL, d->BR);
  if (d->ROP == 0x00000042)
    p.fillRect(r, Qt::black);  // BLACKNESS
  else if (d->ROP == 0x00FF0062)
    p.fillRect(r, Qt::white);  // WHITENESS
  else
    p.fillRect(r, p.brush());  // PATCOPY and the rest
}

// A DIB of the metafile, through the BMP decoder (which checks it).
void bmp_read(wmfAPI*, wmfBMP_Read_t* r) {
  // Cleared first, so that each early return below leaves a bitmap that bmp_draw skips.
  r->bmp.data = nullptr;
  // The buffer starts at the info header, without a file header. Being longer than 40 bytes also
  // covers the fixed offsets read below.
  if (!r->buffer || r->length <= 40) return;
  // Makes room for the 14-byte file header the BMP decoder expects. The vector starts zeroed, so
  // fields not written here are 0.
  std::vector<std::uint8_t> file(14 + std::size_t(r->length));
  file[0] = 'B';
  file[1] = 'M';
  const std::uint32_t total = std::uint32_t(file.size());
  std::memcpy(&file[2], &total, 4);
  // Pixel data after the header and the colour table.
  const std::uint8_t* h = r->buffer;
  const std::uint32_t header = le32(h), bits = le16(h + 14);
  std::uint32_t colours = r->length >= 36 ? le32(h + 32) : 0;
  // At 8 bits or fewer, a count of 0 means a full table: 8 bits give 256 colours.
  if (colours == 0 && bits <= 8) colours = 1u << bits;
  // A 40-byte header with 256 colours puts the pixels at 14 + 40 + 1024 = 1078. The sum is 64-bit,
  // so a huge header value cannot wrap to a small offset.
  const std::uint64_t offset = 14ull + header + 4ull * std::min<std::uint32_t>(colours, 256);
  // An offset past the end is cut to the file's size, which the BMP check refuses as truncated.
  const std::uint32_t off = std::uint32_t(std::min<std::uint64_t>(offset, total));
  std::memcpy(&file[10], &off, 4);
  std::memcpy(&file[14], r->buffer, std::size_t(r->length));
  DecodedPicture d = decode_with_qt(file.data(), file.size(), "bmp");
  if (d.image.isNull()) return;
  // Owned through bmp.data from here on until bmp_free deletes it. This memory comes from plain
  // new and is not counted in the Budget.
  auto* image =
      new (std::nothrow) QImage(d.image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  if (!image) return;
  r->bmp.width = std::uint16_t(image->width());
  r->bmp.height = std::uint16_t(image->height());
  r->bmp.data = image;
}
void bmp_free(wmfAPI*, wmfBMP* bmp) {
  // Deleting null does nothing, so a bitmap that bmp_read refused can be passed here too.
  delete static_cast<QImage*>(bmp->data);
  bmp->data = nullptr;
}
// For an image 100 rows high, a crop with y 10 and height 20 starts at row 100 - 10 - 20 = 70 from
// the top.
void bmp_draw(wmfAPI* api, wmfBMP_Draw_t* d) {
  const QImage* image = static_cast<const QImage*>(d->bmp.data);
  if (!image) return;
  QPainter& p = with_dc(api, d->dc);
  // The crop is counted from the bitmap's bottom row, as DIBs store it.
  const QRect source(d->crop.x, image->height() - d->crop.y - d->crop.h, d->crop.w, d->crop.h);
  // Each source pixel covers pixel_width by pixel_height units, so the target's size follows the
  // crop and not the whole bitmap.
  const QRectF target(point(d->pt),
                      QSizeF(d->crop.w * d->pixel_width, d->crop.h * d->pixel_height));
  p.drawImage(target, *image, source);
}

QFont font_of(const wmfDC* dc, double height) {
  QFont f(dc->font && dc->font->lfFaceName ? QString::fromLatin1(dc->font->lfFaceName)
                                           : QString("Liberation Sans"));
  // The height may be negative, huge or not finite. Its magnitude is capped before the conversion
  // to int, and the result is at least 1 because Qt refuses a pixel size of 0.
  const double pixels = std::isfinite(height) ? std::min(std::abs(height), 100000.0) : 12.0;
  f.setPixelSize(std::max(1, int(pixels)));
  if (dc->font) {
    f.setWeight(dc->font->lfWeight >= 700 ? QFont::Bold : QFont::Normal);
    f.setItalic(dc->font->lfItalic);
    f.setUnderline(dc->font->lfUnderline);
    f.setStrikeOut(dc->font->lfStrikeOut);
  }
  return f;
}

QString text_of(const wmfDC* dc, const char* str) {
  // This character set is read as Cp1251; any other, or no font at all, as Cp1252.
  const bool cyrillic = dc->font && dc->font->lfCharSet == 204;
  return QString::fromStdString(
      platform::ToUtf8(cyrillic ? platform::CodePage::Cp1251 : platform::CodePage::Cp1252, str));
}

void draw_text(wmfAPI* api, wmfDrawText_t* d) {
  if (!d->str) return;
  QPainter& p = *canvas(api).painter;
  // Set before save(), so restore() takes back only the moves made for this text. Pen and brush
  // are not needed, so with_dc is not used.
  p.setTransform(canvas(api).to_image);
  const QFont f = font_of(d->dc, d->font_height);
  p.setFont(f);
  p.save();
  p.translate(point(d->pt));
  // The escapement is in tenths of a degree counter-clockwise, while Qt turns clockwise: 900
  // becomes -90.
  if (d->dc->font && d->dc->font->lfEscapement != 0) p.rotate(-d->dc->font->lfEscapement / 10.0);
  // Only a font that states a width is stretched. With a height of 20 and an average character 10
  // wide, natural is 0.5, and a ratio of 0.6 scales by 1.2. Coming after the rotation, the stretch
  // runs along the baseline.
  if (d->font_ratio > 0 && d->dc->font && d->dc->font->lfWidth != 0) {
    const double natural = QFontMetricsF(f).averageCharWidth() / std::max(1.0, d->font_height);
    if (natural > 0) p.scale(d->font_ratio / natural, 1);
  }
  const QString text = text_of(d->dc, d->str);
  if (d->dc->bgmode == OPAQUE) {
    const QFontMetricsF m(f);
    // The origin lies on the baseline, so the box starts one ascent above it. It must be filled
    // before the text is drawn.
    p.fillRect(QRectF(0, -m.ascent(), m.horizontalAdvance(text), m.height()),
               colour(d->dc->bgcolor));
  }
  draw_metafile_text(p, QPointF(0, 0), f, text, colour(d->dc->textcolor));
  p.restore();
}

void region_paint(wmfAPI* api, wmfPolyRectangle_t* d) {
  QPainter& p = with_dc(api, d->dc);
  for (unsigned i = 0; i < d->count; ++i) p.fillRect(rect(d->TL[i], d->BR[i]), p.brush());
}
void region_frame(wmfAPI* api, wmfPolyRectangle_t* d) {
  QPainter& p = with_dc(api, d->dc);
  for (unsigned i = 0; i < d->count; ++i) {
    const QRectF r = rect(d->TL[i], d->BR[i]);
    // Moves every side inwards. The path's default odd-even rule then fills only the band between
    // the two rectangles.
    const QRectF inner = r.adjusted(d->width, d->height, -d->width, -d->height);
    QPainterPath frame;
    frame.addRect(r);
    frame.addRect(inner);
    p.fillPath(frame, p.brush());
  }
}
void region_clip(wmfAPI* api, wmfPolyRectangle_t* d) {
  QPainter& p = *canvas(api).painter;
  // The clip path is read in the painter's current coordinates, so the transform has to be in
  // place first.
  p.setTransform(canvas(api).to_image);
  // An empty list lifts the clip; an empty clip path would hide everything drawn afterwards.
  if (d->count == 0) {
    p.setClipping(false);
    return;
  }
  QPainterPath clip;
  for (unsigned i = 0; i < d->count; ++i) clip.addRect(rect(d->TL[i], d->BR[i]));
  // Replaces the clip set before instead of narrowing it.
  p.setClipPath(clip);
}

void nothing(wmfAPI*) {}
void no_flood(wmfAPI*, wmfFlood_t*) {}
void no_udata(wmfAPI*, wmfUserData_t*) {}

// No state is kept for a font here: font_of builds the QFont anew for each text.
void map_font(wmfAPI*, wmfFont* font) { font->user_data = nullptr; }
// A text's width for a font one unit high.
float string_width(wmfAPI*, wmfFont* font, char* str) {
  if (!str) return 0;
  QFont f(font && font->lfFaceName ? QString::fromLatin1(font->lfFaceName)
                                   : QString("Liberation Sans"));
  // Measured at 100 pixels and divided back, which loses less to rounding than measuring at one
  // pixel.
  f.setPixelSize(100);
  return float(QFontMetricsF(f).horizontalAdvance(QString::fromLatin1(str)) / 100.0);
}

// Installs our drawing functions and font measures into a new player.
void install(wmfAPI* api) {
  // Both tables come from the player's own allocator, so they count in the Budget and are released
  // with the player.
  auto* f = static_cast<wmfFunctionReference*>(wmf_malloc(api, sizeof(wmfFunctionReference)));
  auto* fonts = static_cast<wmfFontData*>(wmf_malloc(api, sizeof(wmfFontData)));
  api->function_reference = f;
  api->font_data = fonts;
  if (!f || !fonts) return;
  *f = wmfFunctionReference{
      nothing,    nothing,      nothing,          nothing,        no_flood,     no_flood,
      draw_pixel, draw_pie,     draw_chord,       draw_arc,       draw_ellipse, draw_line,
      poly_line,  draw_polygon, draw_polypolygon, draw_rectangle, rop_draw,     bmp_draw,
      bmp_read,   bmp_free,     draw_text,        no_udata,       no_udata,     no_udata,
      no_udata,   region_frame, region_paint,     region_clip};
  fonts->map = map_font;
  fonts->stringwidth = string_width;
  fonts->user_data = nullptr;
}

// A non-zero result tells the player to stop. The count is not reset between wmf_scan and
// wmf_play, so the calls of both share one bound.
int status(void* context, float) { return ++static_cast<Canvas*>(context)->steps > kWmfStepsMax; }

}  // namespace

// Goes over the records twice through the library: wmf_scan finds the box they cover, then
// wmf_play paints into an image whose size was settled in between.
DecodedPicture decode_wmf(const std::uint8_t* data, std::size_t size) {
  if (std::string why = wmf_refusal(data, size); !why.empty()) return picture_failure(why);
  if (size > std::size_t(LONG_MAX)) return picture_failure("WMF: файл слишком велик");
  const bool placeable = size >= 4 && le32(data) == 0x9AC6CDD7u;
  // Must outlive the player, whose last blocks go through budget_free in wmf_lite_destroy.
  Budget budget;
  wmfAPI_Options options{};
  options.context = &budget;
  options.malloc = budget_malloc;
  options.realloc = budget_realloc;
  options.free = budget_free;
  options.function = install;
  wmfAPI* api = nullptr;
  // The flags say which option fields count, here the allocator and the install function, and let
  // playing go on past errors that are not fatal.
  const unsigned long flags =
      WMF_OPT_ALLOC | WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR;
  if (wmf_lite_create(&api, flags, &options) != wmf_E_None || !api) {
    if (api) wmf_lite_destroy(api);
    return picture_failure("WMF: проигрыватель не создан");
  }
  Canvas c;
  api->user_data = &c;
  wmf_status_function(api, &c, status);
  // Must live until wmf_mem_close, since the player reads from this buffer during both passes.
  std::vector<std::uint8_t> copy(data,
                                 data + size);  // the library reads through a non-const pointer
  DecodedPicture result;
  wmfD_Rect box{};
  if (wmf_mem_open(api, copy.data(), long(size)) != wmf_E_None ||
      wmf_scan(api, 0, &box) != wmf_E_None) {
    result = picture_failure("WMF: файл повреждён");
  } else {
    // The player's units are points. A placeable file states its extent,
    // from the window origin; a plain one is what its records cover.
    QRectF extent(QPointF(box.TL.x, box.TL.y), QPointF(box.BR.x, box.BR.y));
    // The header's box is in units of which inch make one inch: 2880 units at 1440 an inch are 144
    // points. A box with no width, no height or no scale leaves the scanned extent in place.
    if (placeable) {
      const double inch = le16(data + 14);
      const double pw = double(std::int16_t(le16(data + 10))) - std::int16_t(le16(data + 6));
      const double ph = double(std::int16_t(le16(data + 12))) - std::int16_t(le16(data + 8));
      if (inch > 0 && pw > 0 && ph > 0) extent = QRectF(0, 0, pw * 72 / inch, ph * 72 / inch);
    }
    unsigned int w = 0, h = 0;
    const double bw = extent.width(), bh = extent.height();
    if (wmf_display_size(api, &w, &h, 96, 96) != wmf_E_None || w == 0 || h == 0) {
      // The extent the records cover, as damaged files give it.
      auto side = [](double v) {
        // NaN, infinity and anything up to 1 become 1, so the conversion to unsigned below is
        // defined.
        return std::isfinite(v) && v > 1 ? std::min(v, double(kMetafileSideMax)) : 1.0;
      };
      w = unsigned(side(bw));
      h = unsigned(side(bh));
    }
    // The image may get another size than w by h, so the scale below is worked out from pixels.
    const QSize pixels = metafile_image_size(QSizeF(w, h));
    QImage image = metafile_image(pixels);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    c.painter = &painter;
    // Points are moved to the extent's origin first and then scaled. An extent of 144 by 72 on 192
    // by 96 pixels scales by 4/3, taking its far corner to (192, 96). The test also keeps the
    // division from a zero side.
    if (bw > 0 && bh > 0 && std::isfinite(bw) && std::isfinite(bh))
      c.to_image = QTransform::fromScale(pixels.width() / bw, pixels.height() / bh)
                       .translate(-extent.left(), -extent.top());
    const wmf_error_t played = wmf_play(api, 0, &box);
    // Painting ends before the image is handed to the result, and the Canvas drops its pointer to
    // a painter that goes with this block.
    painter.end();
    c.painter = nullptr;
    // A glitch counts as played, and what was drawn up to then is kept.
    if (played != wmf_E_None && played != wmf_E_Glitch)
      result = picture_failure("WMF: файл повреждён");
    else
      result.image = image;
  }
  // Reached after failures too. The stream is closed before the player that owns it is destroyed.
  wmf_mem_close(api);
  wmf_lite_destroy(api);
  return result;
}

}  // namespace terminal::screen
