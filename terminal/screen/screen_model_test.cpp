/*
 * Drives ScreenModel through its public operations and checks cells, Dirty flags, dirty rectangle,
 * cursor and failure texts. The Screen80x25 tests start from a cleared grid with nothing pending,
 * so what they find dirty comes from their own calls. The later tests build models of other sizes
 * or flavours. The last part runs random operations on a ScreenModel and on a plain cell array
 * side by side and compares them after each step, to catch shortcuts such as re-linked rows or
 * postponed fills that change a result.
 */
#include "terminal/screen/screen_model.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace terminal::screen {
namespace {

// Views the string's own buffer without copying, so the string must outlive the use of the
// pointer. No terminator is counted on; callers pass the length separately.
const std::uint8_t* bytes(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

void print(ScreenModel& m, const std::string& s, std::uint16_t attr = 7) {
  m.print_string(bytes(s), int(s.size()), attr);
}

// The flags of single cells and the dirty rectangle are separate state. Tests that look at flags
// clear them here as well as calling EndScrOut for the rectangle.
void clear_all_dirty(ScreenModel& m) {
  for (int y = 0; y < m.screen_rows(); ++y)
    for (int x = 0; x < m.screen_cols(); ++x) m.clear_dirty(x, y);
}

class Screen80x25 : public ::testing::Test {
 protected:
  // The order matters: the clear comes first, then EndScrOut resets the rectangle, and last the
  // flags are cleared, so that nothing the set-up did shows up in a test's expectations.
  Screen80x25() {
    m.clear_screen(24, 7);
    m.EndScrOut();
    clear_all_dirty(m);
  }
  ScreenModel m{80, 25};
};

// Columns 75 to 79 take the five characters A to E, the other five start row 4, and the cursor
// ends behind them at column 5.
TEST_F(Screen80x25, TextAtColumn75WrapsOntoTheNextRow) {
  m.goto_xy_cur(75, 3);
  print(m, "ABCDEFGHIJ", 0x1E);
  EXPECT_EQ(m.row_text(3, 75, 5), "ABCDE");
  EXPECT_EQ(m.row_text(4, 0, 5), "FGHIJ");
  EXPECT_EQ(m.cell(79, 3).Attr, 0x1E);
  EXPECT_EQ(m.cursor().x, 5);
  EXPECT_EQ(m.cursor().y, 4);
  // One wrap: rows 3 and 4 over the whole width.
  EXPECT_EQ(m.dirty_rect(), (CellRect{0, 3, 79, 4}));
  EXPECT_TRUE(m.is_dirty(0, 3));
  EXPECT_TRUE(m.is_dirty(79, 4));
  EXPECT_FALSE(m.is_dirty(0, 5));
}

// Three characters from column 10 fill 10 to 12. The rectangle and the flags reach to 13, the cell
// the cursor moves onto.
TEST_F(Screen80x25, TextWithoutWrapMarksItsCellsAndTheOneAfter) {
  m.goto_xy_cur(10, 2);
  print(m, "abc");
  EXPECT_EQ(m.dirty_rect(), (CellRect{10, 2, 13, 2}));
  EXPECT_TRUE(m.is_dirty(13, 2));
  EXPECT_FALSE(m.is_dirty(14, 2));
  EXPECT_FALSE(m.is_dirty(9, 2));
  EXPECT_EQ(m.cursor().x, 13);
}

// The wrap happens as soon as column 79 is filled, not when a next character arrives: ten
// characters from column 70 already leave the cursor at the start of row 11.
TEST_F(Screen80x25, TextUpToTheLastColumnMovesTheCursorToTheNextRow) {
  m.goto_xy_cur(70, 10);
  print(m, "0123456789");
  EXPECT_EQ(m.cursor().x, 0);
  EXPECT_EQ(m.cursor().y, 11);
}

// Filling cell (79, 24) scrolls at once. Row 1 moves onto row 0, so "top" is lost, and the text
// just written on row 24 ends up on row 23.
TEST_F(Screen80x25, TextUpToTheLastCellScrollsInTheCurrentAttribute) {
  m.set_current_attr(0x17);
  m.goto_xy_cur(0, 0);
  print(m, "top");
  m.goto_xy_cur(70, 24);
  print(m, "0123456789", 0x4F);
  EXPECT_EQ(m.cursor().x, 0);
  EXPECT_EQ(m.cursor().y, 24);
  EXPECT_EQ(m.row_text(23, 70, 10), "0123456789");
  EXPECT_EQ(m.cell(75, 23).Attr, 0x4F);
  EXPECT_EQ(m.row_text(24), std::string(80, ' '));
  EXPECT_EQ(m.cell(0, 24).Attr, 0x17);    // current_attr, not the text's
  EXPECT_NE(m.row_text(0, 0, 3), "top");  // scrolled away
}

TEST_F(Screen80x25, LongTextAtTheBottomScrollsOncePerWrap) {
  m.goto_xy_cur(0, 24);
  std::string text;
  for (int i = 0; i < 30; ++i) text += std::string(80, char('A' + i % 26));
  print(m, text + "xy");
  for (int y = 0; y < 24; ++y) EXPECT_EQ(m.row_text(y), std::string(80, char('A' + (y + 6) % 26)));
  EXPECT_EQ(m.row_text(24, 0, 3), "xy ");
  EXPECT_EQ(m.cursor().x, 2);
  EXPECT_EQ(m.dirty_rect(), (CellRect{0, 0, 79, 24}));
}

TEST_F(Screen80x25, GotoClampsIntoTheScreen) {
  m.goto_xy_cur(-5, 1000);
  EXPECT_EQ(m.cursor().x, 0);
  EXPECT_EQ(m.cursor().y, 24);
  // Each coordinate is clamped on its own, here x to the right edge and y to the top.
  m.goto_xy_cur(500, -1);
  int x = -1, y = -1;
  m.get_xy_cur(x, y);
  EXPECT_EQ(x, 79);
  EXPECT_EQ(y, 0);
}

TEST_F(Screen80x25, CursorStates) {
  m.show_cursor(80);
  EXPECT_TRUE(m.cursor().visible);
  EXPECT_EQ(m.cursor().size, 80);
  m.hide_cursor();
  EXPECT_FALSE(m.cursor().visible);
  EXPECT_EQ(m.cursor().size, 1);
}

// Each row gets its number as text and as attribute, so a move that left either behind would be
// noticed.
TEST_F(Screen80x25, RollUpMovesRowsWithTheirDirtyFlagsAndBlanksTheBottomRow) {
  for (int y = 0; y < 25; ++y) {
    m.goto_xy_cur(0, y);
    print(m, "row" + std::to_string(y), std::uint16_t(y));
  }
  m.EndScrOut();
  clear_all_dirty(m);
  m.set_dirty(3, 5);  // a row 5 cell still to be drawn
  m.roll_up_screen(0, 1, 79, 24, 7, 1);
  for (int y = 0; y < 24; ++y) {
    // Padding to six characters also checks the cells behind the text, where a digit left over
    // from a longer row name would show.
    EXPECT_EQ(m.row_text(y, 0, 6), ("row" + std::to_string(y + 1) + "   ").substr(0, 6));
    EXPECT_EQ(m.cell(0, y).Attr, y + 1);
  }
  EXPECT_EQ(m.row_text(24), std::string(80, ' '));
  EXPECT_EQ(m.cell(40, 24).Attr, 7);
  EXPECT_TRUE(m.is_dirty(3, 4));  // kept its flag, one row higher
  // Counts flagged cells over rows 0 to 23; the one expected is the flag that moved from (3, 5) to
  // (3, 4).
  int dirty_rows = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 80; ++x) dirty_rows += m.is_dirty(x, y);
  EXPECT_EQ(dirty_rows, 1);  // moved rows not flagged anew
  for (int x = 0; x < 80; ++x) EXPECT_TRUE(m.is_dirty(x, 24));
  EXPECT_EQ(m.dirty_rect(), (CellRect{0, 0, 79, 24}));
}

TEST_F(Screen80x25, RollByNothingChangesNothing) {
  print(m, "keep");
  // Resets the rectangle after the print, so that a clean rectangle at the end speaks for the two
  // rolls alone.
  m.EndScrOut();
  m.roll_up_screen(0, 0, 79, 24, 7, 0);
  m.roll_down_screen(0, 0, 79, 24, 7, -3);
  EXPECT_EQ(m.row_text(0, 0, 4), "keep");
  EXPECT_TRUE(m.dirty_rect_clean());
}

TEST_F(Screen80x25, RollOfAWholeScreenRegionGrowsTheDirtyRectOverTheTargets) {
  // The target rows start above the screen; the part on it is still drawn.
  m.roll_up_screen(0, 0, 79, 24, 7, 2);
  // Rolling rows 0 to 24 up by 2 aims at rows -2 to 22; with the blanked rows 23 and 24 the
  // visible part is the whole screen.
  EXPECT_EQ(m.dirty_rect(), (CellRect{0, 0, 79, 24}));
}

TEST_F(Screen80x25, PaintClampsAndInvalidates) {
  // The rectangle is cut to columns 75 to 79 and rows 0 to 1. Column 74 is read below as well, to
  // show that the left edge was not widened.
  m.paint_sim_screen(75, -3, 200, 1, 0x30, '*');
  EXPECT_EQ(m.row_text(0, 74, 6), " *****");
  EXPECT_EQ(m.row_text(1, 75, 5), "*****");
  EXPECT_EQ(m.cell(79, 1).Attr, 0x30);
  EXPECT_EQ(m.dirty_rect(), (CellRect{75, 0, 79, 1}));
  EXPECT_TRUE(m.is_dirty(75, 0));
  EXPECT_FALSE(m.is_dirty(74, 0));
}

TEST_F(Screen80x25, PutStringRunsOnInArrayOrderAndStopsAtTheLastCell) {
  m.goto_xy_cur(3, 3);
  const std::string text = "0123456789";
  m.put_string(76, 23, bytes(text), int(text.size()), 0x20);
  EXPECT_EQ(m.row_text(23, 76, 4), "0123");
  EXPECT_EQ(m.row_text(24, 0, 6), "456789");
  // Two characters fit before the last cell and the other eight are dropped. The blank row 0
  // checked below shows that the text neither scrolls nor starts again at the top.
  m.put_string(78, 24, bytes(text), int(text.size()), 0x20);
  EXPECT_EQ(m.row_text(24, 78, 2), "01");
  EXPECT_EQ(m.row_text(0, 0, 8), std::string(8, ' '));
  // Neither the cursor nor the dirty rectangle move.
  EXPECT_EQ(m.cursor().x, 3);
  EXPECT_TRUE(m.dirty_rect_clean());
  EXPECT_FALSE(m.is_dirty(76, 23));
}

TEST(DirtyRect, StartsResetAndGrowsByTheVisiblePartOfEachRectangle) {
  ScreenModel m(80, 25);
  // The reset rectangle is inside out, with its left and top at the far edges and its right and
  // bottom at -1. Growing it by minimum and maximum then yields exactly the first rectangle added.
  EXPECT_EQ(m.dirty_rect(), (CellRect{79, 24, -1, -1}));
  EXPECT_TRUE(m.dirty_rect_clean());
  m.add_dirty_rect(10, 5, 12, 6, false);
  EXPECT_EQ(m.dirty_rect(), (CellRect{10, 5, 12, 6}));
  EXPECT_FALSE(m.is_dirty(10, 5));
  // The union takes the smaller left and top and the larger right and bottom: {10, 5, 12, 6} with
  // {3, 20, 4, 21} gives {3, 5, 12, 21}.
  m.add_dirty_rect(3, 20, 4, 21, true);
  EXPECT_EQ(m.dirty_rect(), (CellRect{3, 5, 12, 21}));
  EXPECT_TRUE(m.is_dirty(4, 21));
  // Reaching past the screen: clamped to its edges.
  m.add_dirty_rect(70, 22, 500, 400, true);
  EXPECT_EQ(m.dirty_rect(), (CellRect{3, 5, 79, 24}));
  EXPECT_TRUE(m.is_dirty(79, 24));
  // Wholly off the screen or empty: nothing.
  m.add_dirty_rect(-9, -9, -1, -1, true);
  // x1 is greater than x2, so this is empty. Had it counted, its row 2 would have pulled the top
  // edge up from 5.
  m.add_dirty_rect(5, 2, 4, 2, true);
  EXPECT_EQ(m.dirty_rect(), (CellRect{3, 5, 79, 24}));
}

TEST(Resize, KeepsTheTopLeftBlockAndClampsTheCursor) {
  ScreenModel m(10, 5);
  m.clear_screen(4, 0x11);
  m.goto_xy_cur(9, 4);
  m.goto_xy_cur(0, 0);
  // The two literals join into one string of 15 characters: ten fill row 0 and the rest wrap onto
  // row 1.
  print(m,
        "abcdefghij"
        "klmno",
        0x22);
  m.goto_xy_cur(9, 4);
  m.resize(6, 8);
  EXPECT_EQ(m.screen_cols(), 6);
  EXPECT_EQ(m.screen_rows(), 8);
  EXPECT_EQ(m.row_text(0), "abcdef");
  EXPECT_EQ(m.row_text(1), "klmno ");
  // Column 5 of row 1 lies behind "klmno", so it keeps the attribute of the earlier clear; the
  // resize blanks in attribute 7 only cells the old grid did not have.
  EXPECT_EQ(m.cell(5, 1).Attr, 0x11);
  EXPECT_EQ(m.cell(0, 7).Attr, 7);  // new cells cleared in attribute 7
  EXPECT_EQ(m.cursor().x, 5);
  EXPECT_EQ(m.cursor().y, 4);
  EXPECT_EQ(m.dirty_rect(), (CellRect{0, 0, 5, 7}));
  EXPECT_TRUE(m.is_dirty(5, 7));
}

TEST(RichCells, TextOverAPictureCellResetsOnlyWhatClearCellResets) {
  ScreenModel m(20, 4);
  FCHAR_INFO c;
  c.Char = 'P';
  c.Picture = CellText("map.png");
  c.PictureWidth = 4;
  c.BackPictureAttr = 0x55;
  c.LineTop = 2;
  c.LineColor = make_rgb(9, 9, 9);
  // set_cell stores the flag as given, which is why the cell must read back as not dirty.
  c.Dirty = 0;
  m.set_cell(2, 1, c);
  FCHAR_INFO back = m.cell(2, 1);
  EXPECT_TRUE(same_drawing(back, c));
  EXPECT_FALSE(m.is_dirty(2, 1));
  m.goto_xy_cur(2, 1);
  print(m, "t", 0x1E);
  back = m.cell(2, 1);
  EXPECT_EQ(back.Char, 't');
  EXPECT_EQ(back.Attr, 0x1E);
  EXPECT_TRUE(back.Picture.empty());
  EXPECT_EQ(back.LineTop, 0);
  EXPECT_EQ(back.BackPictureTransparency, 1);
  // Width, background attribute and line colour survive the text, while picture name, line and
  // transparency went back to their cleared values. A shortcut that dropped all the extra fields
  // of a cell would fail here.
  EXPECT_EQ(back.PictureWidth, 4);
  EXPECT_EQ(back.BackPictureAttr, 0x55);
  EXPECT_EQ(back.LineColor, make_rgb(9, 9, 9));
}

TEST(Failures, AreReportedWithTheOperationsName) {
  // Declared outside the loop so that it outlives both models, which are handed a plain pointer to
  // it.
  struct Thrower : ScreenRenderer {
    void shift_drawn_rows(const RowShift&) override {}
    void draw_screen_rect(ScreenModel&, const CellRect&) override {
      throw std::runtime_error("boom");
    }
    void refresh_cursor(ScreenModel&, const CursorState&, const CursorState&) override {}
  } thrower;
  std::vector<std::string> shown;
  for (ScreenFlavour flavour : {ScreenFlavour::Window, ScreenFlavour::Console}) {
    ScreenModel m(10, 3, flavour);
    m.set_renderer(&thrower);
    m.set_failure_reporter([&](const std::string& caption, const std::string& text) {
      shown.push_back(caption + "|" + text);
    });
    m.goto_xy_cur(4, 1);
    // Leaves something to draw, so that EndScrOut reaches the renderer and its exception. The
    // cursor also moves on to column 5, yet the drawn cursor must stay as it was.
    print(m, "x");
    const CellRect before = m.dirty_rect();
    const CursorState drawn = m.drawn_cursor();
    m.EndScrOut();
    EXPECT_EQ(m.dirty_rect(), before);  // kept for the next call
    EXPECT_EQ(m.drawn_cursor(), drawn);
  }
  // Asserted rather than expected, because the next lines index the vector.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "Morva Error|Ошибка при выводе на экран! (EndScrOut) boom");
  EXPECT_EQ(shown[1], "Morva Error|Опшипка при выводе на экран! (EndScrOut) boom");
}

TEST(ConsoleFlavour, GrowsTheDirtyRectOverSourceAndTargetRows) {
  ScreenModel m(40, 10, ScreenFlavour::Console);
  m.roll_up_screen(5, 4, 20, 7, 7, 2);
  // Source rows 4 to 7 and target rows 2 to 5 together span 2 to 7.
  EXPECT_EQ(m.dirty_rect(), (CellRect{5, 2, 20, 7}));
  // Without this reset the next rectangle would be joined to the first. The roll down then has
  // sources 1 to 3 and targets 2 to 4, which gives rows 1 to 4.
  m.EndScrOut();
  m.roll_down_screen(0, 1, 39, 3, 7, 1);
  EXPECT_EQ(m.dirty_rect(), (CellRect{0, 1, 39, 4}));
  EXPECT_TRUE(m.pending_shifts().empty());
}

// --- the model against a literal, cell-by-cell reference ------------------------

// The operations written out one cell at a time, exactly as the terminal
// defines them; the fast paths of ScreenModel must agree with it on every
// field of every cell.
struct Reference {
  int cols, rows;
  // Row by row, with Dirty inside each cell, so copying a cell carries its flag along.
  std::vector<FCHAR_INFO> cells;
  int cx = 0, cy = 0;
  std::uint16_t current_attr = 7;

  Reference(int c, int r) : cols(c), rows(r), cells(std::size_t(c) * r) {
    for (FCHAR_INFO& cell : cells) clear_cell(cell);
  }
  // Has no bounds check; callers must pass a position on the grid.
  FCHAR_INFO& at(int x, int y) { return cells[std::size_t(y) * cols + x]; }
  // Clips to the grid itself, so callers may pass ranges that reach past it; an inverted range
  // marks nothing.
  void mark(int x1, int y1, int x2, int y2) {
    for (int y = std::max(y1, 0); y <= std::min(y2, rows - 1); ++y)
      for (int x = std::max(x1, 0); x <= std::min(x2, cols - 1); ++x) at(x, y).Dirty = 1;
  }
  // Clearing comes first so that extra fields are reset just as clear_cell does it, and the rest
  // stay. Flagging the cell is left to the caller.
  void write(int x, int y, std::uint16_t ch, std::uint16_t attr) {
    FCHAR_INFO& c = at(x, y);
    clear_cell(c);
    c.Char = ch;
    c.Attr = attr;
  }
  void paint(int x1, int y1, int x2, int y2, std::uint16_t attr, std::uint16_t ch) {
    x1 = std::max(x1, 0), y1 = std::max(y1, 0);
    x2 = std::min(x2, cols - 1), y2 = std::min(y2, rows - 1);
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) write(x, y, ch, attr);
    mark(x1, y1, x2, y2);
  }
  // Clamping pulls a region lying off the grid onto its edge row or column, where paint would skip
  // it: rows -2 to -1 become row 0. Targets may lie outside the region as long as they are on the
  // grid.
  void roll(int x1, int y1, int x2, int y2, std::uint16_t attr, int count, bool down) {
    x1 = std::clamp(x1, 0, cols - 1), x2 = std::clamp(x2, 0, cols - 1);
    y1 = std::clamp(y1, 0, rows - 1), y2 = std::clamp(y2, 0, rows - 1);
    if (count <= 0 || x1 > x2 || y1 > y2) return;
    // Moves one row and blanks its source. A target off the grid loses the row, but the source is
    // still blanked.
    auto step = [&](int y) {
      const int t = down ? y + count : y - count;
      for (int x = x1; x <= x2; ++x) {
        if (t >= 0 && t < rows) at(x, t) = at(x, y);
        write(x, y, ' ', attr);
      }
    };
    // Rows are taken from the side they move towards, so each is read before another lands on it.
    // Rolling rows 1 to 3 up by 1 goes 1 to 0, 2 to 1, 3 to 2 and leaves row 3 blank; the reverse
    // order would overwrite row 2 before it was moved.
    if (down) {
      for (int y = y2; y >= y1; --y) step(y);
      mark(x1, y1, x2, y1 + count - 1);
    } else {
      for (int y = y1; y <= y2; ++y) step(y);
      mark(x1, y2 - count + 1, x2, y2);
    }
  }
  void resize(int c, int r) {
    Reference bigger(c, r);
    for (int y = 0; y < r; ++y)
      for (int x = 0; x < c; ++x) {
        FCHAR_INFO& cell = bigger.at(x, y);
        if (x < cols && y < rows) {
          cell = at(x, y);
        } else {
          cell.Char = ' ';
          cell.Attr = 7;
        }
        // Overrides the flag copied from the old cell, since the whole screen has to be redrawn.
        cell.Dirty = 1;
      }
    bigger.cx = std::min(cx, c - 1);
    bigger.cy = std::min(cy, r - 1);
    bigger.current_attr = current_attr;
    *this = bigger;
  }
  // w counts the wraps, including those that scroll and leave y on the bottom row. The marked rows
  // therefore start at y - w, which can be negative and is clipped by mark. Empty text still marks
  // the cell under the cursor.
  void print(const std::string& s, std::uint16_t attr) {
    const int x0 = cx;
    int y = cy, c = cx, w = 0;
    for (char ch : s) {
      // The cast keeps bytes above 127 from being sign-extended where char is signed.
      write(c, y, std::uint8_t(ch), attr);
      if (c != cols - 1) {
        ++c;
        continue;
      }
      if (y == rows - 1)
        roll(0, 1, cols - 1, rows - 1, current_attr, 1, false);
      else
        ++y;
      c = 0;
      ++w;
    }
    if (w > 0)
      mark(0, y - w, cols - 1, y);
    else
      mark(x0, y, x0 + int(s.size()), y);
    cx = std::min(c, cols - 1);
    cy = y;
  }
};

// Stops at the first differing cell, so one fault gives one message instead of thousands; the
// cursor is compared once all cells agree.
void expect_same(ScreenModel& m, Reference& r, int step) {
  for (int y = 0; y < r.rows; ++y)
    for (int x = 0; x < r.cols; ++x) {
      const FCHAR_INFO got = m.cell(x, y);
      const FCHAR_INFO& want = r.at(x, y);
      if (!same_drawing(got, want) || got.Dirty != want.Dirty) {
        ADD_FAILURE() << "step " << step << ": cell " << x << "," << y << " char " << got.Char
                      << " want " << want.Char << " dirty " << int(got.Dirty) << " want "
                      << int(want.Dirty);
        return;
      }
    }
  EXPECT_EQ(m.cursor().x, r.cx) << "step " << step;
  EXPECT_EQ(m.cursor().y, r.cy) << "step " << step;
}

// Sets fields that plain text cannot, to push a row out of the text-only form. The remainder
// becomes an int before it is negated because rng yields unsigned values.
FCHAR_INFO random_rich(std::mt19937& rng) {
  FCHAR_INFO c;
  c.Char = std::uint16_t('a' + rng() % 26);
  c.Attr = std::uint16_t(rng() % 256);
  c.PointerShape = std::int16_t(-int(rng() % 22));
  c.Picture = CellText("pic" + std::to_string(rng() % 3));
  c.BackPictureAttr = std::uint16_t(rng() % 256);
  c.LineLeft = int(rng() % 3);
  c.PictureExtra[1] = int(rng() % 9);
  c.Extra2[3] = std::int16_t(rng() % 100);
  return c;
}

TEST(ScreenModelAgainstReference, RandomOperationsGiveTheSameCells) {
  for (int seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    // Seeded with the loop number, so a failing seed and step can be run again.
    std::mt19937 rng(seed);
    int cols = 3 + int(rng() % 40), rows = 2 + int(rng() % 20);
    ScreenModel m(cols, rows);
    Reference r(cols, rows);
    // True for seeds 3 and 6. In the other runs operation 8 does nothing and the rows stay text
    // only.
    const bool with_rich = seed % 3 == 0;
    for (int step = 0; step < 300; ++step) {
      const int op = int(rng() % 10);
      // Gives -2 to cols + 1, so coordinates fall off both edges and pairs may come out inverted.
      auto rx = [&] { return int(rng() % (cols + 4)) - 2; };
      auto ry = [&] { return int(rng() % (rows + 4)) - 2; };
      if (op < 3) {
        // Whole-width scrolls are the fast path; make them frequent.
        const bool full = rng() % 2;
        int x1 = full ? 0 : rx(), x2 = full ? cols - 1 : rx();
        int y1 = ry(), y2 = ry();
        // Ranges from -1 to rows: rolls that do nothing as well as ones that push every row off
        // the screen.
        const int count = int(rng() % (rows + 2)) - 1;
        const std::uint16_t attr = std::uint16_t(rng() % 256);
        const bool down = rng() % 2;
        m.roll_updown_screen(x1, y1, x2, y2, attr, count, down);
        r.roll(x1, y1, x2, y2, attr, count, down);
      } else if (op < 6) {
        // Lengths run from 0 to 3 * cols - 1, covering empty text and several wraps in one call.
        std::string s(rng() % (cols * 3), 'x');
        for (char& ch : s) ch = char(' ' + rng() % 90);
        const std::uint16_t attr = std::uint16_t(rng() % 256);
        m.print_string(bytes(s), int(s.size()), attr);
        r.print(s, attr);
      } else if (op == 6) {
        const int x = rx(), y = ry();
        m.goto_xy_cur(x, y);
        r.cx = std::clamp(x, 0, cols - 1);
        r.cy = std::clamp(y, 0, rows - 1);
      } else if (op == 7) {
        const int x1 = rx(), y1 = ry(), x2 = rx(), y2 = ry();
        const std::uint16_t attr = std::uint16_t(rng() % 256);
        m.paint_sim_screen(x1, y1, x2, y2, attr, '.');
        r.paint(x1, y1, x2, y2, attr, '.');
      } else if (op == 8 && with_rich) {
        const int x = int(rng() % cols), y = int(rng() % rows);
        FCHAR_INFO c = random_rich(rng);
        c.Dirty = rng() % 2;
        m.set_cell(x, y, c);
        r.at(x, y) = c;
      } else if (op == 9 && rng() % 4) {
        const std::uint16_t attr = std::uint16_t(rng() % 256);
        m.set_current_attr(attr);
        r.current_attr = attr;
        const int x = int(rng() % cols), y = int(rng() % rows);
        // The loop does not call EndScrOut, so flags need clearing here; otherwise nearly all
        // cells would end up dirty and a wrongly moved flag would go unseen.
        m.clear_dirty(x, y);
        r.at(x, y).Dirty = 0;
      } else if (op == 9) {
        // Changes the outer variables, so the coordinates and lengths drawn in later steps fit the
        // new grid.
        cols = 3 + int(rng() % 40);
        rows = 2 + int(rng() % 20);
        m.resize(cols, rows);
        r.resize(cols, rows);
      }
      expect_same(m, r, step);
      // Once the two differ, later steps would just repeat the same difference.
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace terminal::screen
