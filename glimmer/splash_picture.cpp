/*
 * Paints the splash into an RGB32 image with one QPainter, in layers from back to front: sky with
 * stars, sea with ripples, then the lighthouse. The layers share the picture rectangle and the
 * horizon height, and the order matters because the beam, rock and reflection lie over what is
 * already painted. Large shapes scale with the picture, while star sizes, stroke lengths and some
 * offsets are fixed in pixels. Scattered details come from a generator with a fixed seed, so equal
 * sizes give equal positions.
 */
#include "glimmer/splash_picture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdint>

namespace glimmer {
namespace {

// A small fixed generator so that the stars sit in the same places every run.
class StarField {
 public:
  // A linear congruential step; unsigned arithmetic wraps modulo 2^32 by definition. The low 8
  // bits are dropped because they repeat with short periods, which leaves a value below 2^24.
  std::uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }

 private:
  // Each StarField starts from this seed, so the stars and the ripples draw from the same
  // sequence.
  std::uint32_t state_ = 20061u;
};

void DrawSky(QPainter& p, const QRectF& r, qreal horizon) {
  QLinearGradient sky(r.topLeft(), QPointF(r.left(), horizon));
  sky.setColorAt(0.0, QColor(8, 12, 38));
  sky.setColorAt(0.7, QColor(28, 40, 92));
  sky.setColorAt(1.0, QColor(92, 72, 120));
  p.fillRect(QRectF(r.left(), r.top(), r.width(), horizon - r.top()), sky);

  StarField stars;
  for (int i = 0; i < 90; ++i) {
    // The four draws per star must keep their number and order: one draw more or less would move
    // the stars that follow.
    const qreal x = r.left() + stars.Next() % 10000 / 10000.0 * r.width();
    // The factor 0.9 keeps a strip above the horizon free of stars: at height 191 the horizon is
    // at 118.42 and star centres stay above about 106.6.
    const qreal y = r.top() + stars.Next() % 10000 / 10000.0 * (horizon - r.top()) * 0.9;
    // 106 possible remainders give shades from 150 to 255, the top of the colour range.
    const int shade = 150 + int(stars.Next() % 106);
    const qreal radius = stars.Next() % 4 == 0 ? 1.2 : 0.6;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(shade, shade, 255));
    p.drawEllipse(QPointF(x, y), radius, radius);
  }
}

void DrawSea(QPainter& p, const QRectF& r, qreal horizon) {
  QLinearGradient sea(QPointF(r.left(), horizon), r.bottomLeft());
  sea.setColorAt(0.0, QColor(30, 36, 80));
  sea.setColorAt(1.0, QColor(4, 8, 24));
  p.fillRect(QRectF(r.left(), horizon, r.width(), r.bottom() - horizon), sea);
  // Ripples: short light strokes, denser near the horizon.
  StarField waves;
  p.setPen(QPen(QColor(120, 130, 190, 110), 1.0));
  for (int i = 0; i < 70; ++i) {
    // t is the nearness to the viewer, from 0 to 0.999. Squaring it crowds strokes towards the
    // horizon: t = 0.5 lies a quarter of the way down and gets a length of 4 + 9 = 13.
    const qreal t = waves.Next() % 1000 / 1000.0;
    const qreal y = horizon + 2 + t * t * (r.bottom() - horizon - 2);
    const qreal x = r.left() + waves.Next() % 1000 / 1000.0 * r.width();
    const qreal len = 4 + t * 18;
    p.drawLine(QPointF(x, y), QPointF(x + len, y));
  }
}

void DrawLighthouse(QPainter& p, const QRectF& r, qreal horizon) {
  // The foot stands a little below the horizon, in the water. For 406 x 191 this gives base
  // 129.88, cx 89.32, w 14.21, h 80.22 and a lamp height of about 41.1.
  const qreal base = horizon + r.height() * 0.06;
  const qreal cx = r.left() + r.width() * 0.22;
  const qreal w = r.width() * 0.035, h = r.height() * 0.42;
  const QPointF lamp(cx, base - h - w * 0.6);

  // The beam fans out to the right and fades.
  QPainterPath beam;
  beam.moveTo(lamp);
  beam.lineTo(r.right(), lamp.y() - r.height() * 0.22);
  beam.lineTo(r.right(), lamp.y() + r.height() * 0.10);
  beam.closeSubpath();
  // The gradient runs level from the lamp to the right edge and ends fully transparent, so the
  // beam has no hard end there.
  QLinearGradient beamFade(lamp, QPointF(r.right(), lamp.y()));
  beamFade.setColorAt(0.0, QColor(255, 240, 170, 170));
  beamFade.setColorAt(1.0, QColor(255, 240, 170, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(beamFade);
  p.drawPath(beam);

  // Rock, tower with stripes, lamp room.
  p.setBrush(QColor(10, 10, 18));
  p.drawEllipse(QPointF(cx, base + 3), w * 3.2, w * 0.9);
  QPainterPath tower;
  tower.moveTo(cx - w, base);
  tower.lineTo(cx - w * 0.6, base - h);
  tower.lineTo(cx + w * 0.6, base - h);
  tower.lineTo(cx + w, base);
  tower.closeSubpath();
  p.setBrush(QColor(225, 225, 232));
  p.drawPath(tower);
  p.setBrush(QColor(170, 40, 40));
  for (int band = 0; band < 3; ++band) {
    // The stripes start at 15, 45 and 75 percent of the tower height and are 12 percent high; y
    // grows downwards, so y1 is the upper edge.
    const qreal y0 = base - h * (0.15 + band * 0.3), y1 = y0 - h * 0.12;
    // The half width shrinks evenly from w at the foot to 0.6 w at the top, so the stripes follow
    // the slanted walls: at 15 percent of the height it is 0.94 w.
    const qreal half0 = w - (w * 0.4) * (base - y0) / h, half1 = w - (w * 0.4) * (base - y1) / h;
    p.drawPolygon(QPolygonF({QPointF(cx - half0, y0), QPointF(cx + half0, y0),
                             QPointF(cx + half1, y1), QPointF(cx - half1, y1)}));
  }
  p.setBrush(QColor(20, 20, 28));
  p.drawRect(QRectF(cx - w * 0.8, base - h - w * 0.2, w * 1.6, w * 0.3));
  QRadialGradient glow(lamp, w * 2.2);
  glow.setColorAt(0.0, QColor(255, 255, 220));
  glow.setColorAt(0.4, QColor(255, 220, 120, 200));
  glow.setColorAt(1.0, QColor(255, 200, 80, 0));
  p.setBrush(glow);
  p.drawEllipse(lamp, w * 2.2, w * 2.2);

  // The light's reflection glimmering on the water below the beam.
  p.setBrush(QColor(255, 230, 150, 90));
  // Each streak lies 5 pixels lower, 6 percent of the width further right and is wider than the
  // one before; the half width grows from 8 to 25.5.
  for (int i = 0; i < 8; ++i) {
    const qreal y = base + 6 + i * 5;
    const qreal x = cx + w * 2 + i * r.width() * 0.06;
    p.drawEllipse(QPointF(x, y), 8 + i * 2.5, 1.0);
  }
}

}  // namespace

QImage SplashPicture(const QSize& size) {
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(0, 0, size.width(), size.height());
  const qreal horizon = r.height() * 0.62;
  DrawSky(p, r, horizon);
  DrawSea(p, r, horizon);
  DrawLighthouse(p, r, horizon);
  return image;
}

}  // namespace glimmer
