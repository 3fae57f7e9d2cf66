// The screen writer as a terminal shows its output: the probe program runs
// the cell model and the writer in a pseudo-terminal, a terminal emulator
// reads what it writes.
#include "terminal/console/tty_screen_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "terminal/console/console_probe_session.h"

namespace terminal::console {
namespace {

// What the writer sent for the last EndScrOut: the output since `from`,
// without the probe's answer.
std::string WrittenSince(tests::PtyTerminal& t, std::size_t from) {
  std::string out = t.Output().substr(from);
  return out.substr(0, out.rfind("\x1b]1;"));
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class TtyScreenWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The start-up screen: cleared in attribute 7, drawn once.
    probe_.Command("clear 7");
    ASSERT_GT(probe_.End(), 0);
  }
  tests::PtyTerminal& t() { return probe_.term(); }

  ProbeSession probe_{{"writer"}};
};

TEST_F(TtyScreenWriterTest, TheAlternateScreenIsUsedAndLeftAtTheEnd) {
  EXPECT_TRUE(t().AltScreen());
  probe_.Command("quit");
  EXPECT_EQ(t().WaitExit(), 0);
  EXPECT_FALSE(t().AltScreen());
  EXPECT_TRUE(t().CursorVisible());
}

TEST_F(TtyScreenWriterTest, TheSixteenConsoleColoursBecomeTheTerminalsColours) {
  // Console order: 1 blue, 2 green, 4 red; ANSI order: 1 red, 2 green, 4 blue.
  const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int i = 0; i < 16; ++i)
    probe_.Command("paint " + std::to_string(i) + " 3 " + std::to_string(i) + " 3 " +
                   std::to_string(i | (15 - i) << 4) + " 88");
  ASSERT_GT(probe_.End(), 0);
  for (int i = 0; i < 16; ++i) {
    const tests::VtCell c = t().Cell(i, 3);
    EXPECT_EQ(c.text, "X");
    EXPECT_EQ(c.fg, ansi[i]) << "console colour " << i;
    EXPECT_EQ(c.bg, ansi[15 - i]) << "console colour " << 15 - i;
    EXPECT_EQ(ansi_color(i), ansi[i]);
  }
  // A background index above 15 draws black.
  probe_.Command("paint 0 4 0 4 " + std::to_string(0x10F) + " 89");
  ASSERT_GT(probe_.End(), 0);
  EXPECT_EQ(t().Cell(0, 4).fg, 15);
  EXPECT_EQ(t().Cell(0, 4).bg, 0);
}

TEST_F(TtyScreenWriterTest, CodePage866TextArrivesAsUtf8AndControlsNeverReachTheTerminal) {
  // "Привет", a double frame, and the controls ESC, BEL, CR in cells.
  probe_.Command("put 0 1 30 " + Hex("\x8f\xe0\xa8\xa2\xa5\xe2 \xc9\xcd\xbb|\x1b\x07\x0d|\x7f"));
  ASSERT_GT(probe_.End(), 0);
  EXPECT_EQ(t().RowText(1), "Привет ╔═╗|←•♪|⌂");
  EXPECT_EQ(t().Cell(0, 1).fg, 11);  // 14 yellow on 1 blue
  EXPECT_EQ(t().Cell(0, 1).bg, 4);
  EXPECT_EQ(t().RowText(0), "");
  EXPECT_EQ(t().RowText(2), "");
}

TEST_F(TtyScreenWriterTest, OnlyChangedCellsAreWrittenAndColoursOnlyWhenTheyChange) {
  probe_.Command("put 0 0 7 " + Hex(std::string(80, 'a')));
  for (int y = 1; y < 25; ++y)
    probe_.Command("put 0 " + std::to_string(y) + " 7 " + Hex(std::string(80, 'b')));
  const long full = probe_.End();
  EXPECT_GT(full, 80 * 25);

  // The same text again changes nothing: nothing is written.
  probe_.Command("put 0 0 7 " + Hex(std::string(80, 'a')));
  EXPECT_EQ(probe_.End(), 0);

  // One cell: a cursor move, the character, the cursor back.
  std::size_t from = t().Output().size();
  probe_.Command("put 40 12 7 " + Hex("Z"));
  const long one = probe_.End();
  EXPECT_GT(one, 0);
  EXPECT_LT(one, 24) << testing::PrintToString(WrittenSince(t(), from));
  EXPECT_EQ(t().Cell(40, 12).text, "Z");
  EXPECT_EQ(t().Cell(39, 12).text, "b");

  // A run in one new colour: one SGR for the run.
  from = t().Output().size();
  probe_.Command("put 10 5 " + std::to_string(0x4E) + " " + Hex("Colour run"));
  ASSERT_GT(probe_.End(), 0);
  const std::string written = WrittenSince(t(), from);
  EXPECT_EQ(Count(written, "m"), 1u) << testing::PrintToString(written);
  EXPECT_EQ(t().RowText(5).substr(10, 10), "Colour run");
  EXPECT_EQ(t().Cell(12, 5).bg, 1);

  // Two changed cells far apart in one row: the gap is skipped.
  from = t().Output().size();
  probe_.Command("put 0 20 7 " + Hex("1"));
  probe_.Command("put 70 20 7 " + Hex("2"));
  EXPECT_LT(probe_.End(), 40);
  EXPECT_EQ(t().RowText(20), "1" + std::string(69, 'b') + "2" + std::string(9, 'b'));
}

TEST_F(TtyScreenWriterTest, ScrolledRowsShowWhereTheModelMovedThem) {
  for (int y = 0; y < 25; ++y)
    probe_.Command("put 0 " + std::to_string(y) + " 7 " + Hex("row " + std::to_string(y)));
  ASSERT_GT(probe_.End(), 0);
  // The terminal scrolls its own rows: far fewer bytes than the rows moved.
  probe_.Command("roll 0 2 79 24 23 1 up");  // rows 2..24 move up one, the last row blanks in blue
  const long up = probe_.End();
  EXPECT_GT(up, 0);
  EXPECT_LT(up, 300);
  EXPECT_EQ(t().RowText(0), "row 0");
  EXPECT_EQ(t().RowText(1), "row 2");
  EXPECT_EQ(t().RowText(2), "row 3");
  EXPECT_EQ(t().RowText(23), "row 24");
  EXPECT_EQ(t().RowText(24), "");
  EXPECT_EQ(t().Cell(5, 24).bg, 4);

  probe_.Command("roll 0 0 79 24 7 2 down");
  const long down = probe_.End();
  EXPECT_GT(down, 0);
  EXPECT_LT(down, 400);
  EXPECT_EQ(t().RowText(0), "");
  EXPECT_EQ(t().RowText(1), "");
  EXPECT_EQ(t().RowText(2), "row 0");
  EXPECT_EQ(t().RowText(3), "row 2");
  EXPECT_EQ(t().RowText(24), "row 23");
  EXPECT_EQ(t().Cell(5, 0).bg, 0);

  // A scroll inside part of the width is written cell by cell.
  probe_.Command("roll 0 2 39 24 7 1 up");
  ASSERT_GT(probe_.End(), 0);
  EXPECT_EQ(t().RowText(2), "row 2");
  EXPECT_EQ(t().RowText(24), "");
}

TEST_F(TtyScreenWriterTest, CursorPositionVisibilityAndShape) {
  struct Step {
    const char* command;
    bool visible;
    int shape;  // libvterm: 1 block, 2 underline
    bool blink;
  };
  const Step steps[] = {
      {"show 2", true, 2, false},  {"show 1", true, 2, false}, {"show 50", true, 1, true},
      {"show 80", true, 1, false}, {"hide", false, 1, false},
  };
  int x = 3;
  for (const Step& s : steps) {
    probe_.Command("cursor " + std::to_string(x) + " 7");
    probe_.Command(s.command);
    ASSERT_GE(probe_.End(), 0);
    EXPECT_EQ(t().CursorCol(), x) << s.command;
    EXPECT_EQ(t().CursorRow(), 7) << s.command;
    EXPECT_EQ(t().CursorVisible(), s.visible) << s.command;
    if (s.visible) {
      EXPECT_EQ(t().CursorShape(), s.shape) << s.command;
      EXPECT_EQ(t().CursorBlink(), s.blink) << s.command;
    }
    ++x;
  }
  EXPECT_EQ(cursor_shape(1), 4);
  EXPECT_EQ(cursor_shape(50), 1);
  EXPECT_EQ(cursor_shape(80), 2);
}

TEST_F(TtyScreenWriterTest, TheTitleKeepsItsTextWithoutControls) {
  probe_.Command("title " + Hex("Склад  Morva 3.14 to host:23\x1b]0;evil\x07\xc2\x9b"));
  probe_.End();
  EXPECT_EQ(t().Title(), "Склад  Morva 3.14 to host:23]0;evil");
}

TEST_F(TtyScreenWriterTest, AResizeRedrawsTheKeptCellsAtTheNewSize) {
  probe_.Command("put 0 0 7 " + Hex("top left"));
  probe_.Command("put 70 24 7 " + Hex("bottom"));
  ASSERT_GT(probe_.End(), 0);
  t().Resize(100, 30);
  ASSERT_GT(probe_.WaitAck("resize:100:30:"), 0);
  EXPECT_EQ(t().RowText(0), "top left");
  EXPECT_EQ(t().RowText(24), std::string(70, ' ') + "bottom");
  probe_.Command("put 95 29 7 " + Hex("end"));
  ASSERT_GT(probe_.End(), 0);
  EXPECT_EQ(t().RowText(29), std::string(95, ' ') + "end");
}

TEST_F(TtyScreenWriterTest, AModelLargerThanTheTerminalIsCutAtItsEdges) {
  probe_.Command("model 100 30");
  probe_.Command("put 0 0 7 " + Hex("first row"));
  probe_.Command("put 75 1 7 " + Hex("0123456789"));
  probe_.Command("put 0 27 7 " + Hex("below"));
  probe_.Command("put 79 24 7 " + Hex("Z"));  // the last cell: no wrap, no scroll
  probe_.Command("cursor 90 28");
  ASSERT_GT(probe_.End(), 0);
  EXPECT_EQ(t().RowText(0), "first row");
  EXPECT_EQ(t().RowText(1), std::string(75, ' ') + "01234");
  EXPECT_EQ(t().RowText(2), "");
  EXPECT_EQ(t().RowText(24), std::string(79, ' ') + "Z");
  EXPECT_EQ(t().CursorCol(), 79);
  EXPECT_EQ(t().CursorRow(), 24);
}

TEST(TtyScreenWriterCodePageTest, OutCodePage866SendsTheBytesUnchanged) {
  ProbeSession probe({"writer", "866"});
  probe.Command("put 0 0 7 " + Hex("\x8f\xe0\xa8\xa2\xa5\xe2\xc9\x1b"));
  ASSERT_GT(probe.End(), 0);
  const std::string& out = probe.term().Output();
  EXPECT_NE(out.find("\x8f\xe0\xa8\xa2\xa5\xe2\xc9 "), std::string::npos);
  EXPECT_EQ(encoding_for_out_code_page(866), TtyEncoding::Cp866);
  EXPECT_EQ(encoding_for_out_code_page(0), TtyEncoding::Utf8);
  EXPECT_EQ(encoding_for_out_code_page(1251), TtyEncoding::Utf8);
}

}  // namespace
}  // namespace terminal::console
