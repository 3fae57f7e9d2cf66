// EndScrOut and the renderer: a renderer that keeps its drawn image as cells
// (a stand-in for pixels) must always end up showing exactly the model, while
// drawing only what is flagged and shifting what scrolled.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "terminal/screen/cell_image_renderer.h"
#include "terminal/screen/screen_model.h"

namespace terminal::screen {
namespace {

// The pointer aims into `s` and carries no length, so `s` must outlive the call that reads it and
// the size is passed separately.
const std::uint8_t* bytes(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

using ImageRenderer = CellImageRenderer;

TEST(EndScrOut, DrawsNothingWhenNothingChanged) {
  ScreenModel m(80, 25);
  ImageRenderer r(80, 25);
  m.set_renderer(&r);
  m.EndScrOut();
  EXPECT_TRUE(r.rects.empty());
  EXPECT_TRUE(r.cursors.empty());
}

TEST(EndScrOut, RefreshesOnlyTheCursorWhenOnlyItChanged) {
  ScreenModel m(80, 25);
  ImageRenderer r(80, 25);
  m.set_renderer(&r);
  m.goto_xy_cur(3, 4);
  m.EndScrOut();
  EXPECT_TRUE(r.rects.empty());
  ASSERT_EQ(r.cursors.size(), 1u);
  EXPECT_EQ(r.cursors[0].first.x, 3);
  // `second` is the cursor as it was last drawn. Nothing had been drawn yet, so its x is still the
  // initial 0.
  EXPECT_EQ(r.cursors[0].second.x, 0);
  // The position stays at 3,4; a change of the cursor's look alone must also cause a refresh.
  m.show_cursor(50);
  m.EndScrOut();
  EXPECT_EQ(r.cursors.size(), 2u);
  m.EndScrOut();
  EXPECT_EQ(r.cursors.size(), 2u);
  EXPECT_EQ(m.drawn_cursor(), m.cursor());
}

TEST(EndScrOut, DrawsTheDirtyRectThenTheCursorAndResets) {
  ScreenModel m(80, 25);
  ImageRenderer r(80, 25);
  m.set_renderer(&r);
  m.goto_xy_cur(5, 2);
  const std::string s = "hello";
  m.print_string(bytes(s), 5, 7);
  m.EndScrOut();
  ASSERT_EQ(r.rects.size(), 1u);
  // The five letters fill columns 5 to 9, but the rectangle reaches column 10, one past the last
  // letter, hence six drawn cells below.
  EXPECT_EQ(r.rects[0], (CellRect{5, 2, 10, 2}));
  EXPECT_EQ(r.drawn_cells, 6);
  EXPECT_EQ(r.cursors.size(), 1u);
  EXPECT_TRUE(m.dirty_rect_clean());
  EXPECT_EQ(r.window(9, 2).Char, 'o');
}

TEST(EndScrOut, ScrollsOfOneBatchBecomeOneShift) {
  ScreenModel m(80, 25);
  ImageRenderer r(80, 25);
  m.set_renderer(&r);
  for (int i = 0; i < 5; ++i) m.roll_up_screen(0, 1, 79, 24, 7, 1);
  ASSERT_EQ(m.pending_shifts().size(), 1u);
  // The source rows stay 1 to 24 although the count grew to 5: rows 1 to 4 now have targets above
  // the screen, which the renderer drops, and row 5 lands on row 0.
  EXPECT_EQ(m.pending_shifts()[0], (RowShift{CellRect{0, 1, 79, 24}, 5, false}));
  // Scrolls of a region inside the screen by the same count: the rows
  // below the region's top by all but the last count move by all of them.
  for (int i = 0; i < 3; ++i) m.roll_up_screen(0, 5, 79, 10, 7, 2);
  for (int i = 0; i < 4; ++i) m.roll_down_screen(3, 12, 70, 20, 7, 1);
  ASSERT_EQ(m.pending_shifts().size(), 3u);
  // Three scrolls by 2 give count 6, and the top moves down by the first two: 5 + 4 = 9. Row 9
  // goes to 7, 5 and then 3.
  EXPECT_EQ(m.pending_shifts()[1], (RowShift{CellRect{0, 9, 79, 10}, 6, false}));
  // Downwards the bottom edge shrinks instead: 20 - 3 = 17, and row 17 ends on row 21 after four
  // single steps.
  EXPECT_EQ(m.pending_shifts()[2], (RowShift{CellRect{3, 12, 70, 17}, 4, true}));
  // Another count starts a shift of its own.
  m.roll_down_screen(3, 12, 70, 20, 7, 2);
  EXPECT_EQ(m.pending_shifts().size(), 4u);
  m.EndScrOut();
  EXPECT_EQ(r.shifts.size(), 4u);
  EXPECT_TRUE(m.pending_shifts().empty());
  const auto [x, y] = r.FirstDifference(m);
  EXPECT_EQ(x, -1) << y;
}

TEST(EndScrOut, TooManyDifferentScrollsRedrawEverything) {
  ScreenModel m(30, 20);
  ImageRenderer r(30, 20);
  m.set_renderer(&r);
  // The left column changes on every pass, so no scroll can join the one before it and the list of
  // shifts outgrows what the model keeps.
  for (int i = 0; i < 100; ++i) m.roll_down_screen(i % 7, 3, 20, 9, 7, 1);
  EXPECT_TRUE(m.pending_shifts().empty());
  EXPECT_EQ(m.dirty_rect(), (CellRect{0, 0, 29, 19}));
  m.EndScrOut();
  EXPECT_TRUE(r.shifts.empty());
  EXPECT_EQ(r.drawn_cells, 30 * 20);
}

TEST(EndScrOut, TheDrawnImageAlwaysShowsTheModel) {
  for (int seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    const int cols = 4 + int(rng() % 60), rows = 2 + int(rng() % 25);
    ScreenModel m(cols, rows);
    ImageRenderer r(cols, rows);
    m.set_renderer(&r);
    // Gives a repeated scroll a valid region even when it comes before any random one was chosen.
    RowShift last{CellRect{0, 0, cols - 1, rows - 1}, 1, false};
    for (int step = 0; step < 600; ++step) {
      const int op = int(rng() % 9);
      // Coordinates run from -1 to `cols`, one beyond each edge, and the two corners are drawn
      // independently, so clipped and reversed rectangles both occur.
      auto rx = [&] { return int(rng() % (cols + 2)) - 1; };
      auto ry = [&] { return int(rng() % (rows + 2)) - 1; };
      if (op < 3) {
        const bool full = rng() % 3 != 0;
        const bool lf = rng() % 2;
        const bool again = rng() % 2;  // scrolls of one region come in runs
        if (lf) {
          m.roll_up_screen(0, 1, cols - 1, rows - 1, 7, 1);
        } else {
          if (!again)
            last = RowShift{CellRect{full ? 0 : rx(), ry(), full ? cols - 1 : rx(), ry()},
                            int(rng() % (rows + 1)), rng() % 2 == 0};
          m.roll_updown_screen(last.from.x1, last.from.y1, last.from.x2, last.from.y2,
                               std::uint16_t(rng() % 256), last.count, last.down);
        }
      } else if (op < 6) {
        // Lengths run from 0 to twice the width less one, so empty strings and ones longer than a
        // row are covered.
        std::string s(rng() % (cols * 2), 'x');
        // The characters span '!' to 'z', so no control codes are printed.
        for (char& ch : s) ch = char('!' + rng() % 90);
        m.print_string(bytes(s), int(s.size()), std::uint16_t(rng() % 256));
      } else if (op == 6) {
        m.goto_xy_cur(rx(), ry());
      } else if (op == 7) {
        m.paint_sim_screen(rx(), ry(), rx(), ry(), std::uint16_t(rng() % 256), '#');
      } else {
        // Image and model may differ between draws, so they are compared only right after one.
        m.EndScrOut();
        const auto [x, y] = r.FirstDifference(m);
        if (x >= 0) {
          ADD_FAILURE() << "step " << step << " cell " << x << "," << y;
          // Leaves the whole test, remaining seeds included, at the first mismatch.
          return;
        }
      }
    }
  }
}

}  // namespace
}  // namespace terminal::screen
