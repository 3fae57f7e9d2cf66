/*
 * Checks that an output error covers the bottom row for one redraw and that the old row is back
 * for the next. The redraw hook stands in for the window and records the row each time.
 */
#include "terminal/print/screen_output_error.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"

namespace terminal {
namespace {

TEST(ScreenOutputErrorTest, BottomRowShowsTheMessageThenComesBack) {
  screen::ScreenModel model(40, 5);
  const std::string before = "bottom row text";
  model.put_string(0, 4, reinterpret_cast<const std::uint8_t*>(before.data()),
                   static_cast<int>(before.size()), 0x1E);
  // Clears the mark left by the setup text, so the hook sees only marking done by the flash.
  model.EndScrOut();
  std::vector<std::string> drawn;
  ScreenOutputError flash(model, [&] {
    drawn.push_back(model.row_text(4));
    EXPECT_FALSE(model.dirty_rect_clean()) << "the row was marked for redrawing";
    model.EndScrOut();
  });
  ShowOutputError(32, &flash);
  ASSERT_EQ(drawn.size(), 2u);
  // The message has 34 characters and is padded with six spaces to the model's 40 columns.
  EXPECT_EQ(platform::ToUtf8(platform::CodePage::Cp866, drawn[0]),
            "Error:Печать на неоткрытый принтер      ");
  EXPECT_EQ(drawn[1].substr(0, before.size()), before);
  EXPECT_EQ(model.cell(0, 4).Attr, 0x1E) << "the cells come back with their attributes";
}

}  // namespace
}  // namespace terminal
