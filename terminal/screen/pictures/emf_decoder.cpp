// EMF: a small player of our own on QPainter for the records that
// metafiles commonly hold: mapping modes, window and viewport, the world
// transform, saving and restoring the state, clipping, paths with Bézier
// curves, pens, brushes and fonts, shapes, text and DIB blits. Record
// layouts are libuemf's. Every record's size must lie inside the file and
// pass libuemf's own check, and every count and offset inside a record is
// checked against the record before it is used. Unknown records are
// passed over.
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <cmath>
#include <cstring>
#include <vector>

#include "terminal/screen/pictures/metafile_canvas.h"
#include "terminal/screen/pictures/picture_decoder.h"

extern "C" {
#include <uemf.h>
#include <uemf_safe.h>
}

namespace terminal::screen {
namespace {

// Turns the bytes of an EMF picture into an image by replaying its records in file order on a
// QPainter. decode_emf checks the header, works out the image size and the transform from
// reference device pixels to image pixels, then walks the records and hands them to the player's
// play, which tries one family function after another until one claims the record. Setting records
// only change the current State, which is pushed to the painter just before something is drawn.
// Between a begin-path and an end-path record, lines and shapes collect in a shared path that
// later records fill, stroke or turn into a clip. The object table must be sized before the first
// record is played.
constexpr std::uint32_t kRecordsMax = 2'000'000;
// Upper bound for the object table, whatever handle count the header gives, so the header alone
// cannot ask for a huge allocation.
constexpr std::uint32_t kObjectsMax = 65535;
// Saves beyond this depth are ignored, which bounds the memory a file of save records can take,
// since a State holds a whole clip path.
constexpr int kSavedStatesMax = 1024;
// MODIFYWORLDTRANSFORM's mode 4 (set), which libuemf does not name.
constexpr std::uint32_t kSetWorldTransform = 4;

// One record: its bytes (4-aligned, nSize long).
struct Record {
  const std::uint8_t* p;
  std::size_t size;
  // Reads four bytes without looking at size, so a Record must be at least that long. decode_emf
  // refuses records under 8 bytes before it builds one.
  std::uint32_t type() const {
    std::uint32_t t;
    std::memcpy(&t, p, 4);
    return t;
  }
  // A fixed part of type T at the start; false when the record is shorter.
  template <typename T>
  bool get(T& out) const {
    // On a short record out is left as it was, so callers must not read it after false unless they
    // initialised it. A record longer than T is fine; the tail is ignored.
    if (size < sizeof(T)) return false;
    std::memcpy(&out, p, sizeof(T));
    return true;
  }
  // `count` items of `item` bytes at `offset` lie inside the record.
  bool holds(std::uint64_t offset, std::uint64_t count, std::uint64_t item) const {
    // Divides instead of multiplying, so a huge count cannot overflow. In a 100-byte record with
    // offset 28 and 8-byte items, (100 - 28) / 8 allows up to 9 items. The offset test comes first
    // because size - offset would wrap otherwise.
    return offset <= size && count <= (size - offset) / (item ? item : 1);
  }
};

QColor colour(U_COLORREF c) { return QColor(c.Red, c.Green, c.Blue); }

// One slot of the handle table. kind tells which of the three values counts; None marks a slot
// that is empty or was deleted, and selecting it changes nothing.
struct Object {
  enum Kind { None, Pen, Brush, Font } kind = None;
  QPen pen;
  QBrush brush;
  U_LOGFONT font{};
};

// The drawing state that a save record copies whole and a restore record puts back. The path being
// built is not in here, so it outlives a restore.
struct State {
  int map_mode = U_MM_TEXT;
  QPointF window_org, viewport_org;
  QSizeF window_ext{1, 1}, viewport_ext{1, 1};
  QTransform world;
  // Width 0 makes a cosmetic pen in Qt: one pixel wide whatever the transform.
  QPen pen{Qt::black, 0};
  QBrush brush{Qt::white};
  U_LOGFONT font{};
  bool has_font = false;
  QColor text_colour = Qt::black, back_colour = Qt::white;
  bool opaque_back = true;
  std::uint32_t text_align = 0;
  Qt::FillRule fill_rule = Qt::OddEvenFill;
  QPointF position;
  // Tells whether clip is in force. An empty clip with this set is a real, empty region and not
  // the same as having no clip.
  bool clipped = false;
  // Kept in image pixels so that later changes of mapping or world transform do not move a clip
  // that is already set.
  QPainterPath clip;  // in image pixels
};

class EmfPlayer {
 public:
  EmfPlayer(QPainter& painter, const QTransform& reference_to_image, double reference_pixels_per_mm)
      : p_(painter), to_image_(reference_to_image), ref_per_mm_(reference_pixels_per_mm) {}

  // Must run before the first record: while the table is empty, creating records are ignored and
  // no handle can be selected.
  void set_objects(std::uint32_t count) { objects_.resize(std::min(count, kObjectsMax)); }
  // False at the end-of-file record.
  bool play(const Record& r);

 private:
  // One function per family of records; each is true when the record is
  // one of its own, false for a record of another family.
  bool play_lines(const Record& r);
  bool play_shapes(const Record& r);
  bool play_paths(const Record& r);
  bool play_attributes(const Record& r);
  bool play_mapping(const Record& r);
  bool play_objects(const Record& r);
  bool play_clipping(const Record& r);
  bool play_text_and_bitmaps(const Record& r);
  QTransform page() const;
  // QTransform products apply the left factor first: logical units go through the world transform,
  // then the page mapping to reference pixels, then to image pixels. Swapping factors changes the
  // result.
  QTransform full() const { return s_.world * page() * to_image_; }
  void apply(bool fill = true);
  void draw(const QPainterPath& path, bool fill, bool stroke);
  // Shared end of the shape records: inside a path bracket the outline is only collected,
  // otherwise it is drawn at once with the current pen and, if fill is set, the brush.
  void shape(const QPainterPath& path, bool fill = true) {
    if (in_path_) {
      path_.addPath(path);
      return;
    }
    draw(path, fill, true);
  }
  template <typename Point>
  bool points(const Record& r, std::size_t offset, std::uint32_t count, QPolygonF& out);
  void poly(const Record& r, bool sixteen);
  void poly_poly(const Record& r, bool sixteen);
  void text(const Record& r, bool wide);
  void select(std::uint32_t index);
  void stretch_dib(const Record& r);
  void clip_rect(const Record& r, bool intersect);
  void select_clip(const QPainterPath& region_in_image, std::uint32_t mode);
  // Normalised, since a record may give the corners in either order; Qt would otherwise get a
  // negative width or height.
  static QRectF rect(const U_RECTL& r) {
    return QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)).normalized();
  }

  // Borrowed from decode_emf, which must keep the painter active for as long as the player is
  // used.
  QPainter& p_;
  QTransform to_image_;
  double ref_per_mm_;
  State s_;
  std::vector<State> saved_;
  std::vector<Object> objects_;
  bool in_path_ = false;
  QPainterPath path_;  // logical units
};

// Builds the page mapping from the map mode and the window and viewport settings. For x in
// anisotropic mode with window origin 100 and extent 1000, viewport origin 20 and extent 500,
// logical 300 becomes (300 - 100) * 0.5 + 20 = 120.
QTransform EmfPlayer::page() const {
  // Logical units to reference device pixels.
  double sx = 1, sy = 1;
  const double per_mm = ref_per_mm_;
  switch (s_.map_mode) {
    // The fixed modes take their unit from the device's pixels per millimetre, here a tenth of a
    // millimetre. Their y axis points up while the device's points down, hence the negative sy.
    case U_MM_LOMETRIC:
      sx = per_mm / 10;
      sy = -sx;
      break;
    case U_MM_HIMETRIC:
      sx = per_mm / 100;
      sy = -sx;
      break;
    case U_MM_LOENGLISH:
      sx = per_mm * 25.4 / 100;
      sy = -sx;
      break;
    case U_MM_HIENGLISH:
      sx = per_mm * 25.4 / 1000;
      sy = -sx;
      break;
    // A twip is 1/1440 inch, and 25.4 turns millimetres into inches.
    case U_MM_TWIPS:
      sx = per_mm * 25.4 / 1440;
      sy = -sx;
      break;
    case U_MM_ISOTROPIC:
    case U_MM_ANISOTROPIC:
      // A zero window extent would divide by zero; the scale then stays 1.
      if (s_.window_ext.width() != 0 && s_.window_ext.height() != 0) {
        sx = s_.viewport_ext.width() / s_.window_ext.width();
        sy = s_.viewport_ext.height() / s_.window_ext.height();
        // Isotropic mode needs equal scales, so both take the smaller size and keep their own
        // sign: 2 and -3 become 2 and -2.
        if (s_.map_mode == U_MM_ISOTROPIC) {
          const double m = std::min(std::abs(sx), std::abs(sy));
          sx = std::copysign(m, sx);
          sy = std::copysign(m, sy);
        }
      }
      break;
    default: break;  // text: one unit a pixel
  }
  return QTransform::fromTranslate(-s_.window_org.x(), -s_.window_org.y()) *
         QTransform::fromScale(sx, sy) *
         QTransform::fromTranslate(s_.viewport_org.x(), s_.viewport_org.y());
}

// Brings the painter in line with s_ just before drawing. Setting records never touch the painter,
// so drawing without this call would use the settings of an earlier record.
void EmfPlayer::apply(bool fill) {
  p_.setTransform(full());
  p_.setPen(s_.pen);
  p_.setBrush(fill ? s_.brush : Qt::NoBrush);
  // The painter reads a clip path in its current logical coordinates, so the clip in image pixels
  // is mapped back through the inverse. This has to come after setTransform with the same full().
  if (s_.clipped)
    p_.setClipPath(full().inverted().map(s_.clip));
  else
    p_.setClipping(false);
}

void EmfPlayer::draw(const QPainterPath& path, bool fill, bool stroke) {
  apply(fill);
  // Has to follow apply, which sets the pen from the state.
  if (!stroke) p_.setPen(Qt::NoPen);
  QPainterPath filled = path;
  filled.setFillRule(s_.fill_rule);
  p_.drawPath(filled);
}

// Reads count points of the given 16-bit or 32-bit type into out as doubles. On false the points
// do not fit in the record and out is untouched. The check also bounds the reserve, because count
// can't exceed what the record's bytes hold.
template <typename Point>
bool EmfPlayer::points(const Record& r, std::size_t offset, std::uint32_t count, QPolygonF& out) {
  if (!r.holds(offset, count, sizeof(Point))) return false;
  out.clear();
  out.reserve(int(count));
  for (std::uint32_t i = 0; i < count; ++i) {
    Point pt;
    std::memcpy(&pt, r.p + offset + std::size_t(i) * sizeof(Point), sizeof pt);
    out << QPointF(pt.x, pt.y);
  }
  return true;
}

// Handles the ten single-figure records. They share one layout: 8 bytes of type and size and 16 of
// bounds put the count at 24 and the points at 28.
void EmfPlayer::poly(const Record& r, bool sixteen) {
  // Bounds, then the count and the points.
  std::uint32_t count = 0;
  if (!r.holds(24, 1, 4)) return;
  std::memcpy(&count, r.p + 24, 4);
  QPolygonF pts;
  if (!(sixteen ? points<U_POINT16>(r, 28, count, pts) : points<U_POINTL>(r, 28, count, pts)))
    return;
  // The 16-bit types run in the same order as the 32-bit ones, so shifting by the distance between
  // the two Bézier types lets the rest of the function compare against one set. The 16-bit
  // POLYLINETO, 89, becomes 89 - 85 + 2 = 6.
  const std::uint32_t base = sixteen ? r.type() - U_EMR_POLYBEZIER16 + U_EMR_POLYBEZIER : r.type();
  QPainterPath path;
  const bool from_position = base == U_EMR_POLYBEZIERTO || base == U_EMR_POLYLINETO;
  // The "TO" forms start where drawing last stopped: at the end of the open path if it has
  // elements, otherwise at the current position. The other forms start at their own first point,
  // which is why first is 1 for them.
  if (from_position) {
    if (in_path_ && path_.elementCount() > 0)
      path = QPainterPath(path_.currentPosition());
    else
      path.moveTo(s_.position);
  } else if (!pts.isEmpty()) {
    path.moveTo(pts[0]);
  }
  const int first = from_position ? 0 : 1;
  if (base == U_EMR_POLYBEZIER || base == U_EMR_POLYBEZIERTO) {
    // A curve takes three points after its start, so a POLYBEZIER of 7 points gives two curves.
    // Points left over from an incomplete triple are ignored.
    for (int i = first; i + 2 < pts.size(); i += 3) path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
  } else {
    for (int i = first; i < pts.size(); ++i) path.lineTo(pts[i]);
  }
  if (base == U_EMR_POLYGON) path.closeSubpath();
  // Taken from the path and not from the last point, so leftover Bézier points do not move the
  // position. Forms with their own start leave it alone.
  if (from_position && !pts.isEmpty()) s_.position = path.currentPosition();
  if (in_path_) {
    // connectPath carries on the open figure. addPath would begin a new one here, and a later
    // close-figure record would then close only that part.
    if (from_position && path_.elementCount() > 0)
      path_.connectPath(path);
    else
      path_.addPath(path);
    return;
  }
  draw(path, base == U_EMR_POLYGON, true);
}

// Several polylines or polygons in one record: the number of figures at 24, the total of points at
// 28, the per-figure counts from 32, then the points. With two figures the points start at 32 + 2
// * 4 = 40.
void EmfPlayer::poly_poly(const Record& r, bool sixteen) {
  std::uint32_t polys = 0, total = 0;
  if (!r.holds(24, 2, 4)) return;
  std::memcpy(&polys, r.p + 24, 4);
  std::memcpy(&total, r.p + 28, 4);
  if (!r.holds(32, polys, 4)) return;
  const std::size_t at = 32 + std::size_t(polys) * 4;
  QPolygonF pts;
  if (!(sixteen ? points<U_POINT16>(r, at, total, pts) : points<U_POINTL>(r, at, total, pts)))
    return;
  const bool polygon = r.type() == U_EMR_POLYPOLYGON || r.type() == U_EMR_POLYPOLYGON16;
  QPainterPath path;
  std::uint64_t used = 0;
  for (std::uint32_t i = 0; i < polys; ++i) {
    std::uint32_t n = 0;
    std::memcpy(&n, r.p + 32 + std::size_t(i) * 4, 4);
    // used never exceeds total, so the subtraction cannot wrap. With a total of 7 and counts 4 and
    // 5, the second asks for more than the 3 left, and the whole record is dropped before anything
    // is drawn.
    if (n > total - used) return;
    QPolygonF one = pts.mid(int(used), int(n));
    used += n;
    if (one.isEmpty()) continue;
    path.moveTo(one[0]);
    for (int k = 1; k < one.size(); ++k) path.lineTo(one[k]);
    if (polygon) path.closeSubpath();
  }
  // The figures go out as one path, so the fill rule works across them and one polygon can cut a
  // hole in another.
  shape(path, polygon);
}

// Makes a stock or table object current. The stock flag is tested first because such values are
// constants and not indexes into objects_.
void EmfPlayer::select(std::uint32_t index) {
  if (index & U_STOCK_OBJECT) {
    switch (index) {
      case U_WHITE_BRUSH: s_.brush = QBrush(Qt::white); break;
      case U_LTGRAY_BRUSH: s_.brush = QBrush(QColor(192, 192, 192)); break;
      case U_GRAY_BRUSH: s_.brush = QBrush(QColor(128, 128, 128)); break;
      case U_DKGRAY_BRUSH: s_.brush = QBrush(QColor(64, 64, 64)); break;
      case U_BLACK_BRUSH: s_.brush = QBrush(Qt::black); break;
      case U_NULL_BRUSH: s_.brush = Qt::NoBrush; break;
      case U_WHITE_PEN: s_.pen = QPen(Qt::white, 0); break;
      case U_BLACK_PEN: s_.pen = QPen(Qt::black, 0); break;
      case U_NULL_PEN: s_.pen = Qt::NoPen; break;
      default: s_.has_font = false; break;  // the stock fonts
    }
    return;
  }
  if (index >= objects_.size()) return;
  const Object& o = objects_[index];
  // The object is copied into the state, so deleting or replacing the table slot later does not
  // affect what is already selected.
  if (o.kind == Object::Pen) s_.pen = o.pen;
  if (o.kind == Object::Brush) s_.brush = o.brush;
  if (o.kind == Object::Font) {
    s_.font = o.font;
    s_.has_font = true;
  }
}

// Builds a Qt pen from style bits and width. Widths up to 1 become the cosmetic width 0, so thin
// lines do not vanish when the picture is scaled down; wider pens scale with the transform.
QPen pen_of(std::uint32_t style, double width, U_COLORREF c) {
  if ((style & U_PS_STYLE_MASK) == U_PS_NULL) return Qt::NoPen;
  QPen pen(colour(c), width > 1 ? width : 0);
  switch (style & U_PS_STYLE_MASK) {
    case U_PS_DASH: pen.setStyle(Qt::DashLine); break;
    case U_PS_DOT: pen.setStyle(Qt::DotLine); break;
    case U_PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
    case U_PS_DASHDOTDOT: pen.setStyle(Qt::DashDotDotLine); break;
    default: break;
  }
  return pen;
}

// Null gives no brush and hatched one of six patterns; the other styles become a solid fill of the
// brush colour.
QBrush brush_of(const U_LOGBRUSH& b) {
  if (b.lbStyle == U_BS_NULL) return Qt::NoBrush;
  if (b.lbStyle == U_BS_HATCHED) {
    static const Qt::BrushStyle hatch[] = {Qt::HorPattern,   Qt::VerPattern,
                                           Qt::FDiagPattern, Qt::BDiagPattern,
                                           Qt::CrossPattern, Qt::DiagCrossPattern};
    // The remainder keeps the index inside the table for any value in the file, so 7 picks entry
    // 1.
    return QBrush(colour(b.lbColor), hatch[b.lbHatch % 6]);
  }
  return QBrush(colour(b.lbColor));
}

// Draws one string, wide or 8-bit; both record types are read through the same structure. The
// baseline start is worked out relative to the reference point, so the painter can be moved and
// rotated about that point first.
void EmfPlayer::text(const Record& r, bool wide) {
  U_EMREXTTEXTOUTW t;
  if (!r.get(t)) return;
  const std::uint32_t n = t.emrtext.nChars;
  if (!r.holds(t.emrtext.offString, n, wide ? 2 : 1)) return;
  QString text;
  if (wide) {
    // Copied into its own buffer because the string's offset comes from the file and need not be
    // aligned for 16-bit units.
    std::vector<char16_t> units(n);
    if (n > 0) std::memcpy(units.data(), r.p + t.emrtext.offString, std::size_t(n) * 2);
    text = QString::fromUtf16(units.data(), int(n));
  } else {
    text = QString::fromLatin1(reinterpret_cast<const char*>(r.p + t.emrtext.offString), int(n));
  }
  // The face name is a fixed array that may lack a terminator; the search then stops at its end
  // and the whole array is the name.
  QFont f(s_.has_font ? QString::fromUtf16(reinterpret_cast<const char16_t*>(s_.font.lfFaceName),
                                           int(std::find(std::begin(s_.font.lfFaceName),
                                                         std::end(s_.font.lfFaceName), 0) -
                                               std::begin(s_.font.lfFaceName)))
                      : QString("Liberation Sans"));
  // Negative and positive heights are treated alike, so -24 gives 24. Widening to 64 bits first
  // matters because the lowest 32-bit value has no positive counterpart. A missing font or a zero
  // height gives 12.
  const std::int64_t height =
      s_.has_font && s_.font.lfHeight != 0 ? std::abs(std::int64_t(s_.font.lfHeight)) : 12;
  // This is a size in logical units; the painter's transform scales it along with the rest of the
  // drawing.
  f.setPixelSize(int(std::min<std::int64_t>(height, 100000)));
  if (s_.has_font) {
    f.setWeight(s_.font.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
    f.setItalic(s_.font.lfItalic);
    f.setUnderline(s_.font.lfUnderline);
    f.setStrikeOut(s_.font.lfStrikeOut);
  }
  apply();
  p_.setFont(f);
  const QFontMetricsF m(f);
  QPointF at(t.emrtext.ptlReference.x, t.emrtext.ptlReference.y);
  if (s_.text_align & U_TA_UPDATECP) at = s_.position;
  const double w = m.horizontalAdvance(text);
  QPointF origin(0, 0);
  // The centre flag, 6, contains the bit of the right flag, 2, so the full mask has to be
  // compared, and before the test for right. For a width of 80, centred text starts at -40 and
  // right-aligned text at -80.
  if ((s_.text_align & U_TA_CENTER) == U_TA_CENTER)
    origin.rx() = -w / 2;
  else if (s_.text_align & U_TA_RIGHT)
    origin.rx() = -w;
  // The same overlap exists here: baseline, 24, includes bottom, 8. Without either, the reference
  // point is the top of the text, so the baseline lies one ascent below it.
  if ((s_.text_align & U_TA_BASELINE) == U_TA_BASELINE)
    origin.ry() = 0;
  else if (s_.text_align & U_TA_BOTTOM)
    origin.ry() = -m.descent();
  else
    origin.ry() = m.ascent();
  p_.save();
  p_.translate(at);
  // Escapement is in tenths of a degree counter-clockwise while Qt turns clockwise, hence the
  // minus: 900 becomes rotate(-90). It follows the translation so that the text turns about its
  // reference point.
  if (s_.has_font && s_.font.lfEscapement != 0) p_.rotate(-(s_.font.lfEscapement / 10.0));
  if (s_.opaque_back)
    p_.fillRect(QRectF(origin.x(), origin.y() - m.ascent(), w, m.height()), s_.back_colour);
  draw_metafile_text(p_, origin, f, text, s_.text_colour);
  p_.restore();
  if (s_.text_align & U_TA_UPDATECP) s_.position = at + QPointF(w, 0);
}

// Draws a device-independent bitmap by wrapping it in a BMP file in memory and giving that to the
// shared Qt decoder. A bitmap that cannot be decoded is left out and the picture goes on.
void EmfPlayer::stretch_dib(const Record& r) {
  U_EMRSTRETCHDIBITS d;
  if (!r.get(d)) return;
  // 40 bytes is the size of the plain bitmap info header; a shorter one is refused. Both ranges
  // are checked before the buffer is sized from their lengths.
  if (d.cbBmiSrc < 40 || !r.holds(d.offBmiSrc, d.cbBmiSrc, 1) ||
      !r.holds(d.offBitsSrc, d.cbBitsSrc, 1))
    return;
  // A BMP file of the record's header, colours and bits.
  std::vector<std::uint8_t> file(14 + std::size_t(d.cbBmiSrc) + d.cbBitsSrc);
  file[0] = 'B';
  file[1] = 'M';
  // The pixel data follows the 14-byte file header and the info block with its colours: a bare
  // 40-byte header gives 54, one with 256 four-byte colours 14 + 1064 = 1078.
  const std::uint32_t total = std::uint32_t(file.size()), offset = 14 + d.cbBmiSrc;
  std::memcpy(&file[2], &total, 4);
  std::memcpy(&file[10], &offset, 4);
  std::memcpy(file.data() + 14, r.p + d.offBmiSrc, d.cbBmiSrc);
  if (d.cbBitsSrc > 0) std::memcpy(file.data() + 14 + d.cbBmiSrc, r.p + d.offBitsSrc, d.cbBitsSrc);
  const DecodedPicture bitmap = decode_with_qt(file.data(), file.size(), "bmp");
  if (bitmap.image.isNull()) return;
  apply();
  const QRectF target(d.Dest.x, d.Dest.y, d.cDest.x, d.cDest.y);
  const QRectF source(d.Src.x, d.Src.y, d.cSrc.x, d.cSrc.y);
  // A negative extent runs left or up from its corner, so x 100 with width -40 covers 60 to 100.
  p_.drawImage(target.normalized(), bitmap.image, source.normalized());
}

// Combines the current clip with a region already in image pixels. With no clip in force,
// intersecting or uniting simply takes the region.
void EmfPlayer::select_clip(const QPainterPath& region, std::uint32_t mode) {
  switch (mode) {
    case U_RGN_AND: s_.clip = s_.clipped ? s_.clip.intersected(region) : region; break;
    case U_RGN_OR: s_.clip = s_.clipped ? s_.clip.united(region) : region; break;
    case U_RGN_DIFF: s_.clip = s_.clipped ? s_.clip.subtracted(region) : QPainterPath(); break;
    case U_RGN_XOR:
      s_.clip =
          s_.clipped ? s_.clip.united(region).subtracted(s_.clip.intersected(region)) : region;
      break;
    default: s_.clip = region; break;  // copy
  }
  s_.clipped = true;
}

// Shared by the intersect and exclude records, which carry the same rectangle. It is mapped to
// image pixels at once, under the transform in force when the record is played.
void EmfPlayer::clip_rect(const Record& r, bool intersect) {
  U_EMRINTERSECTCLIPRECT c;
  if (!r.get(c)) return;
  QPainterPath region;
  region.addRect(rect(c.rclClip));
  const QPainterPath in_image = full().map(region);
  if (intersect) {
    select_clip(in_image, U_RGN_AND);
  } else {
    // Excluding from no clip at all: from the whole picture.
    if (!s_.clipped) {
      s_.clip = QPainterPath();
      // A rectangle of a million pixels either side of the origin stands for "everything", so that
      // there is something to subtract from.
      s_.clip.addRect(QRectF(-1e6, -1e6, 2e6, 2e6));
      s_.clipped = true;
    }
    s_.clip = s_.clip.subtracted(in_image);
  }
}

// Lines and polygons from the current position or a point list.
bool EmfPlayer::play_lines(const Record& r) {
  switch (r.type()) {
    case U_EMR_POLYBEZIER:
    case U_EMR_POLYGON:
    case U_EMR_POLYLINE:
    case U_EMR_POLYBEZIERTO:
    case U_EMR_POLYLINETO: poly(r, false); return true;
    case U_EMR_POLYBEZIER16:
    case U_EMR_POLYGON16:
    case U_EMR_POLYLINE16:
    case U_EMR_POLYBEZIERTO16:
    case U_EMR_POLYLINETO16: poly(r, true); return true;
    case U_EMR_POLYPOLYLINE:
    case U_EMR_POLYPOLYGON: poly_poly(r, false); return true;
    case U_EMR_POLYPOLYLINE16:
    case U_EMR_POLYPOLYGON16: poly_poly(r, true); return true;
    case U_EMR_MOVETOEX: {
      U_EMRMOVETOEX m;
      if (!r.get(m)) return true;
      s_.position = QPointF(m.ptl.x, m.ptl.y);
      if (in_path_) path_.moveTo(s_.position);
      return true;
    }
    case U_EMR_LINETO: {
      U_EMRLINETO l;
      if (!r.get(l)) return true;
      const QPointF to(l.ptl.x, l.ptl.y);
      if (in_path_) {
        // Without this a Qt path would begin its first line at (0, 0) instead of the current
        // position.
        if (path_.elementCount() == 0) path_.moveTo(s_.position);
        path_.lineTo(to);
      } else {
        QPainterPath line(s_.position);
        line.lineTo(to);
        draw(line, false, true);
      }
      s_.position = to;
      return true;
    }
    default: return false;
  }
}

// Ellipses, rectangles and arcs.
bool EmfPlayer::play_shapes(const Record& r) {
  switch (r.type()) {
    case U_EMR_ELLIPSE:
    case U_EMR_RECTANGLE: {
      U_EMRELLIPSE e;
      if (!r.get(e)) return true;
      QPainterPath path;
      if (r.type() == U_EMR_ELLIPSE)
        path.addEllipse(rect(e.rclBox));
      else
        path.addRect(rect(e.rclBox));
      shape(path);
      return true;
    }
    case U_EMR_ROUNDRECT: {
      U_EMRROUNDRECT e;
      if (!r.get(e)) return true;
      QPainterPath path;
      // The record gives the full width and height of the corner ellipse and Qt wants radii, so a
      // corner of 20 by 10 becomes 10 and 5.
      path.addRoundedRect(rect(e.rclBox), e.szlCorner.cx / 2.0, e.szlCorner.cy / 2.0);
      shape(path);
      return true;
    }
    case U_EMR_ARC:
    case U_EMR_CHORD:
    case U_EMR_PIE:
    case U_EMR_ARCTO: {
      U_EMRARC a;
      if (!r.get(a)) return true;
      const QRectF box = rect(a.rclBox);
      const QPointF c = box.center();
      auto angle = [&](const U_POINTL& pt) {
        // Qt measures angles counter-clockwise from three o'clock while y grows downwards, so y is
        // negated: a point straight above the centre gives 90.
        return std::atan2(-(pt.y - c.y()), pt.x - c.x()) * 180 / M_PI;
      };
      const double start = angle(a.ptlStart);
      double span = angle(a.ptlEnd) - start;
      // The sweep is kept positive. From 90 to 0 the difference is -90 and becomes 270; equal
      // angles give 360, the whole ellipse.
      if (span <= 0) span += 360;
      QPainterPath path;
      if (r.type() == U_EMR_PIE) path.moveTo(c);
      path.arcMoveTo(box, start);
      if (r.type() == U_EMR_PIE) path.lineTo(path.currentPosition());
      path.arcTo(box, start, span);
      if (r.type() != U_EMR_ARC && r.type() != U_EMR_ARCTO) path.closeSubpath();
      shape(path, r.type() == U_EMR_CHORD || r.type() == U_EMR_PIE);
      return true;
    }
    default: return false;
  }
}

// Building a path and drawing it.
bool EmfPlayer::play_paths(const Record& r) {
  switch (r.type()) {
    case U_EMR_BEGINPATH:
      in_path_ = true;
      path_ = QPainterPath();
      return true;
    // Only collecting stops; path_ stays for a fill, stroke or clip record that follows.
    case U_EMR_ENDPATH: in_path_ = false; return true;
    case U_EMR_ABORTPATH:
      in_path_ = false;
      path_ = QPainterPath();
      return true;
    case U_EMR_CLOSEFIGURE: path_.closeSubpath(); return true;
    case U_EMR_FILLPATH:
      // Calls draw and not shape, which could add the path to itself. The path is used up
      // afterwards, so a second fill draws nothing.
      draw(path_, true, false);
      path_ = QPainterPath();
      return true;
    case U_EMR_STROKEPATH:
      draw(path_, false, true);
      path_ = QPainterPath();
      return true;
    case U_EMR_STROKEANDFILLPATH:
      draw(path_, true, true);
      path_ = QPainterPath();
      return true;
    default: return false;
  }
}

// Background mode, fill rule, text alignment and colours.
bool EmfPlayer::play_attributes(const Record& r) {
  switch (r.type()) {
    case U_EMR_SETBKMODE: {
      U_EMRSETBKMODE m;
      if (r.get(m)) s_.opaque_back = m.iMode == U_OPAQUE;
      return true;
    }
    case U_EMR_SETPOLYFILLMODE: {
      U_EMRSETPOLYFILLMODE m;
      if (r.get(m)) s_.fill_rule = m.iMode == U_WINDING ? Qt::WindingFill : Qt::OddEvenFill;
      return true;
    }
    case U_EMR_SETTEXTALIGN: {
      U_EMRSETTEXTALIGN m;
      if (r.get(m)) s_.text_align = m.iMode;
      return true;
    }
    case U_EMR_SETTEXTCOLOR:
    case U_EMR_SETBKCOLOR: {
      U_EMRSETTEXTCOLOR c;
      if (r.get(c))
        (r.type() == U_EMR_SETTEXTCOLOR ? s_.text_colour : s_.back_colour) = colour(c.crColor);
      return true;
    }
    default: return false;
  }
}

// Window and viewport, map mode, the world transform and the saved states.
bool EmfPlayer::play_mapping(const Record& r) {
  switch (r.type()) {
    case U_EMR_SETWINDOWEXTEX:
    case U_EMR_SETVIEWPORTEXTEX: {
      U_EMRSETWINDOWEXTEX e;
      if (!r.get(e)) return true;
      (r.type() == U_EMR_SETWINDOWEXTEX ? s_.window_ext : s_.viewport_ext) =
          QSizeF(e.szlExtent.cx, e.szlExtent.cy);
      return true;
    }
    case U_EMR_SETWINDOWORGEX:
    case U_EMR_SETVIEWPORTORGEX: {
      U_EMRSETWINDOWORGEX o;
      if (!r.get(o)) return true;
      (r.type() == U_EMR_SETWINDOWORGEX ? s_.window_org : s_.viewport_org) =
          QPointF(o.ptlOrigin.x, o.ptlOrigin.y);
      return true;
    }
    case U_EMR_SETMAPMODE: {
      U_EMRSETMAPMODE m;
      if (r.get(m)) s_.map_mode = int(m.iMode);
      return true;
    }
    case U_EMR_SAVEDC:
      // The whole state is copied, clip and selected objects included.
      if (int(saved_.size()) < kSavedStatesMax) saved_.push_back(s_);
      return true;
    case U_EMR_RESTOREDC: {
      U_EMRRESTOREDC d;
      if (!r.get(d)) return true;
      // Negative: that many states back; positive: that state by number.
      const std::int64_t n = d.iRelative;
      // With three states saved, -1 gives index 2, the latest, and 1 gives index 0, the first.
      // Zero gives -1 and is ignored, like other numbers outside the stack.
      const std::int64_t target = n < 0 ? std::int64_t(saved_.size()) + n : n - 1;
      if (target < 0 || target >= std::int64_t(saved_.size())) return true;
      s_ = saved_[std::size_t(target)];
      // Drops the restored state together with those saved after it, so it cannot be restored
      // twice.
      saved_.resize(std::size_t(target));
      return true;
    }
    case U_EMR_SETWORLDTRANSFORM:
    case U_EMR_MODIFYWORLDTRANSFORM: {
      U_EMRMODIFYWORLDTRANSFORM m{};
      if (r.type() == U_EMR_SETWORLDTRANSFORM) {
        U_EMRSETWORLDTRANSFORM w;
        if (!r.get(w)) return true;
        m.xform = w.xform;
        m.iMode = kSetWorldTransform;
      } else if (!r.get(m)) {
        return true;
      }
      const U_XFORM& x = m.xform;
      const float v[6] = {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy};
      // The floats come straight from the file; one infinity or NaN would spread into later
      // coordinates, so the record is ignored and the old transform stays.
      if (!std::all_of(std::begin(v), std::end(v), [](float f) { return std::isfinite(f); }))
        return true;
      const QTransform t(x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy);
      if (m.iMode == U_MWT_IDENTITY) s_.world = QTransform();
      // A left product applies the new transform before the existing one, a right product after
      // it.
      if (m.iMode == U_MWT_LEFTMULTIPLY) s_.world = t * s_.world;
      if (m.iMode == U_MWT_RIGHTMULTIPLY) s_.world = s_.world * t;
      if (m.iMode == kSetWorldTransform) s_.world = t;
      return true;
    }
    default: return false;
  }
}

// Pens, brushes and fonts: made, selected, deleted.
bool EmfPlayer::play_objects(const Record& r) {
  switch (r.type()) {
    case U_EMR_SELECTOBJECT: {
      U_EMRSELECTOBJECT o;
      if (r.get(o)) select(o.ihObject);
      return true;
    }
    case U_EMR_DELETEOBJECT: {
      U_EMRDELETEOBJECT o;
      // Clearing the slot sets its kind to None, and the handle can then be filled again by a
      // creating record.
      if (r.get(o) && o.ihObject < objects_.size()) objects_[o.ihObject] = Object{};
      return true;
    }
    case U_EMR_CREATEPEN: {
      U_EMRCREATEPEN c;
      if (!r.get(c) || c.ihPen >= objects_.size()) return true;
      objects_[c.ihPen].kind = Object::Pen;
      objects_[c.ihPen].pen = pen_of(c.lopn.lopnStyle, c.lopn.lopnWidth.x, c.lopn.lopnColor);
      return true;
    }
    case U_EMR_EXTCREATEPEN: {
      U_EMREXTCREATEPEN c;
      if (!r.get(c) || c.ihPen >= objects_.size()) return true;
      objects_[c.ihPen].kind = Object::Pen;
      objects_[c.ihPen].pen = c.elp.elpBrushStyle == U_BS_NULL
                                  ? QPen(Qt::NoPen)
                                  : pen_of(c.elp.elpPenStyle, c.elp.elpWidth, c.elp.elpColor);
      return true;
    }
    case U_EMR_CREATEBRUSHINDIRECT: {
      U_EMRCREATEBRUSHINDIRECT c;
      if (!r.get(c) || c.ihBrush >= objects_.size()) return true;
      objects_[c.ihBrush].kind = Object::Brush;
      objects_[c.ihBrush].brush = brush_of(c.lb);
      return true;
    }
    case U_EMR_EXTCREATEFONTINDIRECTW: {
      U_EMR emr;
      std::uint32_t index = 0;
      // Only the part up to the end of the basic font description is needed, so a record that
      // stops there is accepted and anything after it is ignored.
      if (!r.holds(0, 1, sizeof emr + 4 + sizeof(U_LOGFONT))) return true;
      std::memcpy(&index, r.p + sizeof emr, 4);
      if (index >= objects_.size()) return true;
      objects_[index].kind = Object::Font;
      std::memcpy(&objects_[index].font, r.p + sizeof emr + 4, sizeof(U_LOGFONT));
      return true;
    }
    default: return false;
  }
}

// The clip region.
bool EmfPlayer::play_clipping(const Record& r) {
  switch (r.type()) {
    case U_EMR_EXCLUDECLIPRECT: clip_rect(r, false); return true;
    case U_EMR_INTERSECTCLIPRECT: clip_rect(r, true); return true;
    case U_EMR_SELECTCLIPPATH: {
      U_EMRSELECTCLIPPATH c;
      if (!r.get(c)) return true;
      // The fill rule is set on a copy because it decides which areas of a self-crossing path
      // belong to the clip.
      QPainterPath region = path_;
      region.setFillRule(s_.fill_rule);
      select_clip(full().map(region), c.iMode);
      path_ = QPainterPath();
      return true;
    }
    case U_EMR_EXTSELECTCLIPRGN: {
      U_EMREXTSELECTCLIPRGN c;
      // Only the fixed 16 bytes are copied: type, size, data length and mode. The rest of c stays
      // unset and must not be read.
      if (!r.holds(0, 1, 16)) return true;
      std::memcpy(&c, r.p, 16);
      // No region data with copy mode means removing the clip; other modes without data change
      // nothing.
      if (c.cbRgnData == 0) {
        if (c.iMode == U_RGN_COPY) s_.clipped = false;
        return true;
      }
      U_RGNDATAHEADER h;
      if (!r.holds(16, 1, sizeof h)) return true;
      std::memcpy(&h, r.p + 16, sizeof h);
      if (!r.holds(16 + sizeof h, h.nCount, sizeof(U_RECTL))) return true;
      QPainterPath region;  // in reference device pixels
      for (std::uint32_t i = 0; i < h.nCount; ++i) {
        U_RECTL rc;
        std::memcpy(&rc, r.p + 16 + sizeof h + std::size_t(i) * sizeof rc, sizeof rc);
        region.addRect(rect(rc));
      }
      // The rectangles are in device pixels, so world and page mapping are left out; using full()
      // would transform them twice.
      select_clip(to_image_.map(region), c.iMode);
      return true;
    }
    default: return false;
  }
}

// Text, bitmaps and blits.
bool EmfPlayer::play_text_and_bitmaps(const Record& r) {
  switch (r.type()) {
    case U_EMR_EXTTEXTOUTW: text(r, true); return true;
    case U_EMR_EXTTEXTOUTA: text(r, false); return true;
    case U_EMR_STRETCHDIBITS: stretch_dib(r); return true;
    case U_EMR_BITBLT: {
      // Without a source bitmap a blit fills with the brush.
      U_EMRBITBLT b;
      if (!r.get(b) || b.cbBmiSrc != 0) return true;
      apply();
      p_.fillRect(QRectF(b.Dest.x, b.Dest.y, b.cDest.x, b.cDest.y).normalized(), s_.brush);
      return true;
    }
    default: return false;
  }
}

// The chain stops at the first family that returns true, so a record is handled at most once. Only
// the end-of-file record returns false, and the caller then stops.
bool EmfPlayer::play(const Record& r) {
  if (r.type() == U_EMR_EOF) return false;
  // Each family ignores the records of the others; a record of no family
  // is skipped.
  play_lines(r) || play_shapes(r) || play_paths(r) || play_attributes(r) || play_mapping(r) ||
      play_objects(r) || play_clipping(r) || play_text_and_bitmaps(r);
  return true;
}

}  // namespace

// Gives the finished image, or a failure when the header or a record's size or content does not
// pass the checks. A file that ends without an end-of-file record, or reaches the record limit,
// still yields what was drawn so far.
DecodedPicture decode_emf(const std::uint8_t* data, std::size_t size) {
  // Records are read through 4-aligned copies.
  std::vector<std::uint32_t> words((size + 3) / 4);
  if (size) std::memcpy(words.data(), data, size);
  const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(words.data());
  U_EMRHEADER header{};
  if (size < 88) return picture_failure("EMF: заголовок обрезан");
  // Copies no more than the file holds, since libuemf's structure may be longer than the 88-byte
  // minimum; the rest stays zero.
  std::memcpy(&header, bytes, std::min(size, sizeof header));
  if (header.emr.nSize < 88 || header.emr.nSize % 4 != 0 || header.emr.nSize > size ||
      header.dSignature != U_ENHMETA_SIGNATURE)
    return picture_failure("EMF: заголовок повреждён");
  // The picture's size from its frame (0.01 mm) at 96 pixels an inch; the
  // reference device maps its pixels to millimetres.
  const U_RECTL& f = header.rclFrame;
  const double frame_w = double(f.right) - f.left, frame_h = double(f.bottom) - f.top;
  if (frame_w <= 0 || frame_h <= 0 || header.szlDevice.cx <= 0 || header.szlMillimeters.cx <= 0 ||
      header.szlDevice.cy <= 0 || header.szlMillimeters.cy <= 0)
    return picture_failure("EMF: размер картинки не задан");
  // There are 2540 hundredths of a millimetre in an inch, so a frame 21000 wide is 21000 / 2540 *
  // 96, about 794 pixels.
  const QSize pixels = metafile_image_size(QSizeF(frame_w / 2540 * 96, frame_h / 2540 * 96));
  const double ref_x = double(header.szlDevice.cx) / header.szlMillimeters.cx;  // pixels per mm
  const double ref_y = double(header.szlDevice.cy) / header.szlMillimeters.cy;
  // Reference pixels to image pixels: the frame's corner at the origin.
  const QTransform to_image =
      QTransform::fromTranslate(-double(f.left) / 100 * ref_x, -double(f.top) / 100 * ref_y) *
      QTransform::fromScale(pixels.width() / (frame_w / 100 * ref_x),
                            pixels.height() / (frame_h / 100 * ref_y));
  QImage image = metafile_image(pixels);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  EmfPlayer player(painter, to_image, ref_x);
  player.set_objects(header.nHandles);
  // Starts after the header, which is itself a record and has been read already.
  std::size_t at = header.emr.nSize;
  std::uint32_t records = 0;
  while (at + 8 <= size && records++ < kRecordsMax) {
    U_EMR emr;
    std::memcpy(&emr, bytes + at, sizeof emr);
    // A size under 8 could keep the loop from advancing, and one that is no multiple of 4 would
    // break the alignment of later records. The size is compared with size - at, which the loop
    // condition keeps positive.
    if (emr.nSize < 8 || emr.nSize % 4 != 0 || emr.nSize > size - at) {
      painter.end();
      return picture_failure("EMF: запись выходит за конец файла");
    }
    const char* record = reinterpret_cast<const char*>(bytes + at);
    // Runs after the size test, because libuemf's check takes only the pointer and must be able to
    // rely on the size stored in the record.
    if (!U_emf_record_safe(record)) {
      painter.end();
      return picture_failure("EMF: запись " + std::to_string(emr.iType) + " повреждена");
    }
    if (!player.play(Record{bytes + at, emr.nSize})) break;
    at += emr.nSize;
  }
  // The painter is ended before the image is copied into the result, so that nothing is still
  // painting on it.
  painter.end();
  return DecodedPicture{image, {}};
}

}  // namespace terminal::screen
