// Where the page panel goes for each zoom choice, in the integer arithmetic
// the preview window has always used.
#pragma once

#include "vidette/printer_metrics.h"

namespace vidette {

constexpr int kZoomCount = 9;
constexpr int kZoomPageWidth = 7;
constexpr int kZoomWholePage = 8;

// The percentage of zoom indices 0..6 (200, 150, 100, 75, 50, 25, 10).
int ZoomPercent(int index);

struct ScrollBoxSize {
  int width = 0;        // outer width of the scroll box
  int clientWidth = 0;  // inside the box
  int clientHeight = 0;
  int vScrollBarWidth = 0;  // the system's vertical scroll bar width
};

struct ZoomLayout {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int hRange = 0;  // scrollable extents; 0 is no scrolling
  int vRange = 0;
};

// A device without a paper size yields an empty panel rather than a
// division by zero.
ZoomLayout ComputeZoomLayout(int index, const DeviceCaps& caps, const ScrollBoxSize& box);

}  // namespace vidette
