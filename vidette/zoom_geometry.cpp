/*
 * Computes where the previewed page sits in the scroll box and how far it scrolls, keeping the
 * paper's proportions from its size in millimetres.
 */
#include "vidette/zoom_geometry.h"

namespace vidette {

int ZoomPercent(int index) {
  static const int kPercent[] = {200, 150, 100, 75, 50, 25, 10};
  return index >= 0 && index < 7 ? kPercent[index] : 100;
}

ZoomLayout ComputeZoomLayout(int index, const DeviceCaps& caps, const ScrollBoxSize& box) {
  ZoomLayout z;
  // These three values are divisors below; without them the default layout is returned.
  if (caps.horzSizeMm <= 0 || caps.vertSizeMm <= 0 || caps.logPixelsX <= 0) return z;
  const long long hs = caps.horzSizeMm;
  const long long vs = caps.vertSizeMm;
  if (index == kZoomWholePage) {
    long long height = box.clientHeight - 16;
    // For 210 x 297 mm in an 800 x 600 client area, height 584 gives width 412, left 194 and top
    // 8.
    long long width = hs * height / vs;
    if (width > box.clientWidth - 16) {
      width = box.clientWidth - 16;
      height = width * vs / hs;
    }
    z.width = static_cast<int>(width);
    z.height = static_cast<int>(height);
    z.left = (box.clientWidth - z.width) / 2;
    z.top = (box.clientHeight - z.height) / 2;
    return z;
  }
  // At 100 percent, 4960 dots at 600 per inch give 4960 * 100 * 96 / 600 / 100 = 793 pixels.
  long long width;
  if (index == kZoomPageWidth)
    width = box.width - box.vScrollBarWidth - 20;
  else
    width = static_cast<long long>(caps.horzRes) * ZoomPercent(index) * 96 / caps.logPixelsX / 100;
  z.left = 8;
  z.top = 8;
  z.width = static_cast<int>(width);
  z.height = static_cast<int>(width * vs / hs);
  z.vRange = z.height + 16;
  z.hRange = index == kZoomPageWidth ? 0 : z.width + 16;
  return z;
}

}  // namespace vidette
