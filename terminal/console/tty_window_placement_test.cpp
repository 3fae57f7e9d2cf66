/*
 * Checks the placement sequences as plain strings, with no terminal behind them. One test feeds
 * replies to the parser and compares the rectangle it computes. The other builds orders from one
 * placement that it changes from step to step, so its expectations depend on the order of the
 * lines.
 */
#include "terminal/console/tty_window_placement.h"

#include <gtest/gtest.h>

namespace terminal::console {
namespace {

TEST(TtyWindowPlacement, ReadsBothAnswersWhereverTheyStand) {
  // Right and bottom are sums: left 10 and width 640 give 650, top 20 and height 400 give 420.
  const struct {
    const char* reply;
    bool complete;
    int left, top, right, bottom;
  } cases[] = {
      {"\x1b[3;10;20t\x1b[4;400;640t", true, 10, 20, 650, 420},
      {"\x1b[4;400;640tnoise\x1b[3;0;0t", true, 0, 0, 640, 400},
      {"\x1b[?1;2c\x1b[3;5;6t\x1b[4;;t", true, 5, 6, 5, 6},  // empty numbers are 0
      {"\x1b[3;10;20t", false, 0, 0, 0, 0},
      {"\x1b[3;10t\x1b[4;400;640t", false, 0, 0, 0, 0},  // too few numbers
      {"\x1b[3;10;20;1t\x1b[4;400;640t", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
    WindowPlacement p;
    ASSERT_EQ(parse_placement_reply(c.reply, p), c.complete);
    // After a failed parse there is no rectangle to compare.
    if (!c.complete) continue;
    EXPECT_EQ(p.left, c.left);
    EXPECT_EQ(p.top, c.top);
    EXPECT_EQ(p.right, c.right);
    EXPECT_EQ(p.bottom, c.bottom);
    EXPECT_EQ(p.showCmd, ::print::style::kShowNormal);
  }
}

TEST(TtyWindowPlacement, OrdersMoveSizeAndShowTheWindow) {
  WindowPlacement p;
  p.left = 10, p.top = 20, p.right = 650, p.bottom = 420;
  p.showCmd = ::print::style::kShowNormal;
  EXPECT_EQ(placement_orders(p), "\x1b[3;10;20t\x1b[4;400;640t");
  p.showCmd = ::print::style::kShowMaximized;
  EXPECT_EQ(placement_orders(p), "\x1b[3;10;20t\x1b[4;400;640t\x1b[9;1t");
  p.right = p.left;  // no size stored: only the move
  p.showCmd = ::print::style::kShowMinimized;
  EXPECT_EQ(placement_orders(p), "\x1b[3;10;20t\x1b[2t");
  EXPECT_EQ(window_stay_order(2), "\x1b[9;1t");
  EXPECT_EQ(window_stay_order(3), "\x1b[2t");
  EXPECT_EQ(window_stay_order(5), "");
  EXPECT_EQ(raise_order(), "\x1b[5t");
}

}  // namespace
}  // namespace terminal::console
