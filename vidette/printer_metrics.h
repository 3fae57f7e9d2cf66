// Device numbers of a printer (the values Windows' GetDeviceCaps gives) and
// the measures the preview derives from them.
#pragma once

namespace vidette {

struct DeviceCaps {
  int horzRes = 0;     // printable width, pixels
  int vertRes = 0;     // printable height, pixels
  int horzSizeMm = 0;  // printable width, millimetres
  int vertSizeMm = 0;  // printable height, millimetres
  int logPixelsX = 0;  // resolution, pixels per inch
  int logPixelsY = 0;
};

struct MarginsMm {
  int left = 0;
  int top = 0;
  int bottom = 0;
};

struct PrinterMetrics {
  int pxPerMmX = 0;  // integer division: 2400 px over 203 mm is 11
  int pxPerMmY = 0;
  int leftPx = 0;
  int topPx = 0;
  int bottomPx = 0;
  int lineHeightPx = 1;
};

// A size of 0 mm (a device that reports none) gives 0 pixels per millimetre
// rather than a division by zero.
PrinterMetrics ComputeMetrics(const DeviceCaps& caps, const MarginsMm& margins, int lineHeightPx);

// The font height in pixels of a device with logPixelsY for a size in points.
int PointsToPixels(double points, int logPixelsY);

}  // namespace vidette
