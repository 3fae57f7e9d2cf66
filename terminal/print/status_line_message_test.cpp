/*
 * Checks the error row at three levels: the composed text, the hand-over to a recording screen
 * along with standard error, and the flash on a real ScreenModel. The model test uses the redraw
 * callback to look at the row in the middle of the flash, which can't be seen once the call has
 * returned.
 */
#include "terminal/print/status_line_message.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "terminal/screen/screen_model.h"

namespace terminal::print {
namespace {

std::string Utf8(const std::string& cp866) {
  return platform::ToUtf8(platform::CodePage::Cp866, cp866);
}

TEST(OutputErrorTest, RowsCarryTheMessageInCodePage866) {
  const std::string row = ComposeOutputErrorRow(12, 80);
  ASSERT_EQ(row.size(), 80u);
  const std::string text = "Error:Повторное открытие вывода на принтер";
  // "Error:" and the message make 42 characters, so 38 blanks fill the row of 80.
  EXPECT_EQ(Utf8(row), text + std::string(80 - 42, ' '));
  EXPECT_EQ(static_cast<unsigned char>(row[6]), 0x8F) << "П in code page 866";

  EXPECT_EQ(ComposeOutputErrorRow(99, 20), "Error:" + std::string(14, ' '))
      << "a code without a message shows the prefix alone";
  // The message is cut to the width minus six.
  EXPECT_EQ(Utf8(ComposeOutputErrorRow(45, 16)), "Error:Чтение из ");
  EXPECT_EQ(ComposeOutputErrorRow(45, 4), "Erro");
}

TEST(OutputErrorTest, EveryCodeHasItsMessage) {
  for (int code : {12, 13, 32, 41, 42, 43, 44, 45, 47, 55})
    EXPECT_STRNE(OutputErrorMessage(code), "") << code;
  EXPECT_STREQ(OutputErrorMessage(47), "Вывод строки с выравниванием в неоткрытый файл");
  EXPECT_STREQ(OutputErrorMessage(55), "Выброс страницы на неоткрытом принтере");
}

// Keeps the rows instead of drawing them; the fixed width of 40 is what the expected row is
// composed with.
struct RecordingScreen : OutputErrorScreen {
  int Columns() override { return 40; }
  void FlashBottomRow(const std::string& row) override { rows.push_back(row); }
  std::vector<std::string> rows;
};

TEST(OutputErrorTest, ShowFlashesTheRowAndWritesStandardError) {
  RecordingScreen screen;
  testing::internal::CaptureStderr();
  ShowOutputError(44, &screen);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Error:Закрытие неоткрытого файла\n");
  ASSERT_EQ(screen.rows.size(), 1u);
  EXPECT_EQ(screen.rows[0], ComposeOutputErrorRow(44, 40));
}

TEST(ScreenOutputErrorTest, BottomRowShowsTheMessageThenComesBack) {
  screen::ScreenModel model(40, 5);
  const std::string before = "bottom row text";
  model.put_string(0, 4, reinterpret_cast<const std::uint8_t*>(before.data()),
                   static_cast<int>(before.size()), 0x1E);
  // Clears the dirty area left by put_string, so the check in the callback sees only what the
  // flash marked.
  model.EndScrOut();
  std::vector<std::string> drawn;
  ScreenOutputError flash(model, [&] {
    drawn.push_back(model.row_text(4));
    EXPECT_FALSE(model.dirty_rect_clean()) << "the row was marked for redrawing";
    // Clears it again, so the second redraw proves that restoring the row marks it too.
    model.EndScrOut();
  });
  ShowOutputError(32, &flash);
  // One redraw with the message and one with the old row, in that order.
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(platform::ToUtf8(platform::CodePage::Cp866, drawn[0]),
            "Error:Печать на неоткрытый принтер      ");
  EXPECT_EQ(drawn[1].substr(0, before.size()), before);
  EXPECT_EQ(model.cell(0, 4).Attr, 0x1E) << "the cells come back with their attributes";
}

}  // namespace
}  // namespace terminal::print
