#include "vidette/zoom_geometry.h"

#include <gtest/gtest.h>

namespace vidette {
namespace {

// A4 at 600 dpi with 4 mm unprintable borders: 4760 x 6814 pixels, 201 x 288 mm.
constexpr DeviceCaps kPortrait{4760, 6814, 201, 288, 600, 600};
constexpr DeviceCaps kLandscape{6814, 4760, 288, 201, 600, 600};
constexpr ScrollBoxSize kBox{1000, 996, 700, 17};

struct ZoomCase {
  int index;
  ZoomLayout expected;
};

TEST(ApplyZoom, AllNineIndicesPortrait) {
  auto fixed = [](int percent) {
    const int w = 4760 * percent * 96 / 600 / 100;
    const int h = w * 288 / 201;
    return ZoomLayout{8, 8, w, h, w + 16, h + 16};
  };
  const ZoomCase cases[] = {
      {0, fixed(200)},
      {1, fixed(150)},
      {2, fixed(100)},
      {3, fixed(75)},
      {4, fixed(50)},
      {5, fixed(25)},
      {6, fixed(10)},
      // page width: box width - scroll bar - 20, no horizontal range
      {7, {8, 8, 963, 963 * 288 / 201, 0, 963 * 288 / 201 + 16}},
      // whole page: height first, centred
      {8, {(996 - 684 * 201 / 288) / 2, 8, 684 * 201 / 288, 684, 0, 0}},
  };
  for (const auto& c : cases) {
    const ZoomLayout z = ComputeZoomLayout(c.index, kPortrait, kBox);
    EXPECT_EQ(z.left, c.expected.left) << c.index;
    EXPECT_EQ(z.top, c.expected.top) << c.index;
    EXPECT_EQ(z.width, c.expected.width) << c.index;
    EXPECT_EQ(z.height, c.expected.height) << c.index;
    EXPECT_EQ(z.hRange, c.expected.hRange) << c.index;
    EXPECT_EQ(z.vRange, c.expected.vRange) << c.index;
  }
  // The arithmetic truncates step by step: 100% of 4760 px at 600 dpi is 761 px.
  EXPECT_EQ(ComputeZoomLayout(2, kPortrait, kBox).width, 761);
  EXPECT_EQ(ComputeZoomLayout(2, kPortrait, kBox).height, 1090);
}

TEST(ApplyZoom, WholeLandscapePageLimitedByWidthAndCentredVertically) {
  const ScrollBoxSize narrow{800, 800, 700, 17};
  const ZoomLayout z = ComputeZoomLayout(kZoomWholePage, kLandscape, narrow);
  // 684 high would need 684 * 288 / 201 = 980 > 784: the width wins.
  EXPECT_EQ(z.width, 784);
  EXPECT_EQ(z.height, 784 * 201 / 288);
  EXPECT_EQ(z.left, 8);
  EXPECT_EQ(z.top, (700 - 784 * 201 / 288) / 2);
  EXPECT_GT(z.top, 8);
  EXPECT_EQ(z.hRange, 0);
  EXPECT_EQ(z.vRange, 0);
}

TEST(ApplyZoom, DeviceWithoutPaperSizeGivesEmptyPanel) {
  const ZoomLayout z = ComputeZoomLayout(2, {100, 100, 0, 0, 0, 0}, kBox);
  EXPECT_EQ(z.width, 0);
  EXPECT_EQ(z.height, 0);
}

TEST(ApplyZoom, Percentages) {
  const int expected[] = {200, 150, 100, 75, 50, 25, 10};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(ZoomPercent(i), expected[i]);
}

}  // namespace
}  // namespace vidette
