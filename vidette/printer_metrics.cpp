/*
 * Converts device numbers, millimetre margins and point sizes into whole pixels.
 */
#include "vidette/printer_metrics.h"

#include <algorithm>
#include <cmath>

namespace vidette {

PrinterMetrics ComputeMetrics(const DeviceCaps& caps, const MarginsMm& margins, int lineHeightPx) {
  PrinterMetrics m;
  // The truncated ratio carries into the margins: 2400 px over 203 mm is 11, so a 10 mm margin is
  // 110 px, not 118.
  m.pxPerMmX = caps.horzSizeMm > 0 ? caps.horzRes / caps.horzSizeMm : 0;
  m.pxPerMmY = caps.vertSizeMm > 0 ? caps.vertRes / caps.vertSizeMm : 0;
  m.leftPx = margins.left * m.pxPerMmX;
  m.topPx = margins.top * m.pxPerMmY;
  m.bottomPx = margins.bottom * m.pxPerMmY;
  m.lineHeightPx = std::max(1, lineHeightPx);
  return m;
}

int PointsToPixels(double points, int logPixelsY) {
  // 10 points at 600 pixels per inch is 83.3, rounded to 83.
  return std::max(1, static_cast<int>(std::lround(points * logPixelsY / 72.0)));
}

}  // namespace vidette
