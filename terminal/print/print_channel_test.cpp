#include "terminal/print/print_channel.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "terminal/print/local_file.h"
#include "terminal/print/testing/print_channel_fakes.h"
#include "tests/file_size_limit.h"

namespace terminal::print {
namespace {

namespace fs = std::filesystem;
// A std::string and not a literal, so that "2" + kEsc joins the two into the expected reply.
const std::string kEsc = "\x1b";

using testing::FakeHost;
using testing::FakePages;
using testing::FakeRaw;

class PrintChannelTest : public ::testing::Test {
 protected:
  // Gives each test its own directory, so the numbering of preview files starts again from
  // prev.txt.
  void SetUp() override {
    char tmpl[] = "/tmp/channel-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    config_.previewDir = dir_;
    // Top 10 mm, bottom 20 mm, left 5 mm.
    host_.settings.topMm = 10;
    host_.settings.bottomMm = 20;
    host_.settings.leftMm = 5;
  }
  void TearDown() override { fs::remove_all(dir_); }

  PrintChannel& Channel() {
    if (!channel_) channel_ = std::make_unique<PrintChannel>(host_, pages_, raw_, config_);
    return *channel_;
  }
  std::optional<std::string> Open(const std::string& title = "Doc", const std::string& style = "") {
    return Channel().OpenPrintChannel(title, style);
  }
  void Print(std::string bytes) {
    Channel().PrintText(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
  }
  std::string File(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string dir_;
  PrintChannelConfig config_;
  FakeHost host_;
  FakePages pages_;
  FakeRaw raw_;
  std::unique_ptr<PrintChannel> channel_;
};

// Without the menu, a nonzero output device sends font printing to the preview, while raw printing
// goes to the printer whatever the device is. With the menu, choosing the preview (selection 2)
// wins even over raw printing, and the other selections follow the font flag.
TEST_F(PrintChannelTest, SinkChoice) {
  using S = PrintChannel::State;
  // A selection is the chosen device plus one, so devAfter is selection - 1 in the menu rows:
  // selection 3 leaves device 2. The rows without the menu do not use either field.
  struct Case {
    const char* name;
    long showMenu, outputDev;
    int selection;
    long devAfter;
    bool fontPrinting;
    S sink;
  } cases[] = {
      {"no menu, printer device, font", 0, 0, 0, 0, true, S::FontPrinting},
      {"no menu, printer device, raw", 0, 0, 0, 0, false, S::RawPrinting},
      {"no menu, preview device, font", 0, 1, 0, 0, true, S::PreviewFile},
      {"no menu, preview device, raw", 0, 1, 0, 0, false, S::RawPrinting},
      {"no menu, file device, font", 0, 2, 0, 0, true, S::PreviewFile},
      {"menu, printer chosen, font", 1, 1, 1, 0, true, S::FontPrinting},
      {"menu, printer chosen, raw", 1, 1, 1, 0, false, S::RawPrinting},
      {"menu, preview chosen, raw", 1, 0, 2, 1, false, S::PreviewFile},
      {"menu, file device chosen, font", 1, 0, 3, 2, true, S::FontPrinting},
      {"menu, file device chosen, raw", 1, 0, 5, 4, false, S::RawPrinting},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // The old channel goes before the fakes are replaced, so whatever its destructor does to an
    // open job is not counted in the next case.
    channel_.reset();
    host_ = FakeHost{};
    host_.alwaysShowMenu = c.showMenu;
    host_.outputDev = c.outputDev;
    host_.selection = c.selection;
    host_.outputDevAfterSelection = c.devAfter;
    host_.settings.fontPrinting = c.fontPrinting;
    pages_ = FakePages{};
    raw_ = FakeRaw{};
    // The reply is the same for every sink: the host learns that the open succeeded and which
    // style holds, not where the output goes.
    EXPECT_EQ(Open(), "1FONT_NAME=#FONT_SIZE=8" + kEsc);
    EXPECT_EQ(Channel().state(), c.sink);
    EXPECT_EQ(host_.selectionTitles.size(), c.showMenu ? 1u : 0u);
    EXPECT_EQ(host_.foreground, c.showMenu ? 1 : 0);
    EXPECT_EQ(host_.applied, 1);
  }
}

// Walks through the steps at which an open can fail, in their order: no printer, selection
// cancelled, page document not begun, raw printer not opened, raw document not started. Each must
// answer "2" ESC and leave the channel closed, so the same channel object serves for all of them.
TEST_F(PrintChannelTest, RefusedOpens) {
  host_.printers = false;
  EXPECT_EQ(Open(), "2" + kEsc);
  EXPECT_EQ(host_.messages,
            std::vector<std::string>{
                "Morva: Нет ни одного принтера! Для выполнения печати создайте принтер."});
  EXPECT_EQ(Channel().state(), PrintChannel::State::Closed);

  host_.printers = true;
  host_.alwaysShowMenu = 1;
  host_.selection = 0;
  // A cancelled selection comes after the style text was stored and the window raised, but before
  // the style is applied; the three checks below fix that order.
  EXPECT_EQ(Open("Doc", "COPIES=2"), "2" + kEsc) << "selection cancelled";
  EXPECT_EQ(host_.foreground, 1);
  EXPECT_EQ(host_.applied, 0);
  EXPECT_EQ(host_.stored, std::vector<std::string>{"COPIES=2"}) << "stored before the selection";

  host_.alwaysShowMenu = 0;
  pages_.beginFails = true;
  EXPECT_EQ(Open(), "2" + kEsc);
  EXPECT_EQ(host_.messages.back(), "Morva Error: Printer is not ready");

  host_.settings.fontPrinting = false;
  raw_.openFails = true;
  EXPECT_EQ(Open(), "2" + kEsc);
  raw_.openFails = false;
  // Here the raw printer opens but its document does not start, so the channel has a handle to
  // give back before it refuses.
  raw_.startFails = true;
  EXPECT_EQ(Open(), "2" + kEsc);
  EXPECT_FALSE(raw_.open) << "a printer whose document did not start is let go";
  EXPECT_EQ(Channel().state(), PrintChannel::State::Closed);
  raw_.startFails = false;
  EXPECT_TRUE(Open().has_value()) << "and the next open is answered";
}

// The second open gives no reply at all, only an output error with its command number, 12. The
// first job must go on untouched, which the text printed afterwards and the single document show.
TEST_F(PrintChannelTest, SecondOpenIsRefusedWithoutReply) {
  ASSERT_EQ(Open("One"), "1FONT_NAME=#FONT_SIZE=8" + kEsc);
  EXPECT_EQ(Open("Two", "COPIES=3"), std::nullopt);
  EXPECT_EQ(host_.errors, std::vector<int>{12});
  EXPECT_TRUE(host_.stored.empty()) << "the refused open changes nothing";
  Print("still here");
  Channel().ClosePrintChannel();
  ASSERT_EQ(pages_.lines.size(), 1u);
  EXPECT_EQ(pages_.lines[0].text, "still here");
  EXPECT_EQ(pages_.documents, 1);
}

// Each command sent to a closed channel reports its own number, so the list follows the order of
// the calls: print 32, eject 55, close 13.
TEST_F(PrintChannelTest, CommandsWithoutAChannel) {
  Print("x");
  Channel().EjectPageCommand();
  Channel().ClosePrintChannel();
  EXPECT_EQ(host_.errors, (std::vector<int>{32, 55, 13}));
}

// The title is converted once for both uses: the selection window and the printed document must
// show the same text. Code page 1251 has no box-drawing characters, so the vertical line becomes
// "|".
TEST_F(PrintChannelTest, TitlesReachThePrinterInWindowsLetters) {
  host_.alwaysShowMenu = 1;
  ASSERT_TRUE(Open("\x91\xE7\xA5\xE2 \xB3", "").has_value());  // "Счет" and a box line
  EXPECT_EQ(host_.selectionTitles, std::vector<std::string>{"Счет |"});
  EXPECT_EQ(pages_.title, "Счет |");
  Channel().ClosePrintChannel();
  host_.alwaysShowMenu = 0;
  host_.settings.fontPrinting = false;
  // An empty title is replaced by a fixed document name, so the queue never shows a nameless job.
  ASSERT_TRUE(Open("", "").has_value());
  EXPECT_EQ(raw_.title, "Morva_doc");
  EXPECT_TRUE(host_.stored.empty()) << "an empty style text is not stored";
}

// Drawing starts one pixel inside the margins, at 115 + 1 = 116 and 230 + 1 = 231. The next line
// is lower by the font height of 100 plus the gap of 7, at 338. The last line has no CR LF and
// must be drawn all the same.
TEST_F(PrintChannelTest, FontPrintingLinesAndMargins) {
  host_.settings.lineGap = 7;
  ASSERT_TRUE(Open().has_value());
  // 23 pixels per millimetre: top 230, left 115, bottom 460.
  EXPECT_EQ(Channel().curX(), 116);
  EXPECT_EQ(Channel().curY(), 231);
  Print("Total\r\n12");
  Channel().ClosePrintChannel();
  ASSERT_EQ(pages_.lines.size(), 2u);
  EXPECT_EQ(pages_.lines[0].text, "Total");
  EXPECT_EQ(pages_.lines[0].x, 116);
  EXPECT_EQ(pages_.lines[0].y, 231);
  EXPECT_EQ(pages_.lines[1].text, "12");
  EXPECT_EQ(pages_.lines[1].x, 116);
  EXPECT_EQ(pages_.lines[1].y, 231 + 100 + 7);
  EXPECT_FALSE(pages_.printing);
}

// A lone CR or LF stays in the text of its line. The empty line gives no draw call but takes its
// height: the first line is at 231, the empty one at 331 and "d" at 431.
TEST_F(PrintChannelTest, OnlyCrLfBreaksALine) {
  ASSERT_TRUE(Open().has_value());
  Print("a\rb\nc\r\n\r\nd");
  ASSERT_EQ(pages_.lines.size(), 2u);
  EXPECT_EQ(pages_.lines[0].text, "a\rb\nc");
  EXPECT_EQ(pages_.lines[1].text, "d");
  EXPECT_EQ(pages_.lines[1].y, 231 + 200) << "an empty line still moves down";
}

TEST_F(PrintChannelTest, TextIsTranslatedAndReadInTheFontsCharset) {
  host_.settings.translate = true;
  ASSERT_TRUE(Open().has_value());
  Print("\x80\xA9\xE0\xC4");  // "Айр" and a box line in code page 866
  EXPECT_EQ(pages_.lines.at(0).text, "Айр-");
  // The channel keeps the settings it got at the open, so the job has to be closed before a
  // changed translate flag or charset can count.
  Channel().ClosePrintChannel();

  host_.settings.translate = false;
  pages_.charset = 255;  // an OEM font shows the 866 bytes themselves
  pages_.lines.clear();
  ASSERT_TRUE(Open().has_value());
  Print("\x80\xA9\xE0");
  EXPECT_EQ(pages_.lines.at(0).text, "Айр");
}

// An eject only marks the page as finished. The second eject in a row carries out the first, which
// makes the empty page, and the one still waiting at the close is dropped. So text and two ejects
// give two pages, not three.
TEST_F(PrintChannelTest, PendingEjectGivesNoEmptyLastPage) {
  ASSERT_TRUE(Open().has_value());
  Print("text");
  Channel().EjectPageCommand();
  Channel().EjectPageCommand();
  Channel().ClosePrintChannel();
  EXPECT_EQ(pages_.pages, 2) << "the text and one empty page";

  ASSERT_TRUE(Open().has_value());
  Print("one");
  Channel().EjectPageCommand();
  EXPECT_EQ(pages_.pages, 1) << "the eject waits for the next text";
  Print("two");
  Channel().EjectPageCommand();
  Channel().ClosePrintChannel();
  EXPECT_EQ(pages_.pages, 2);
  EXPECT_EQ(pages_.lines.back().page, 2);
  EXPECT_EQ(pages_.lines.back().y, 231) << "at the top margin";
}

// No eject is sent here: the break comes from the drawing position alone. Of the 65 lines, L0 to
// L61 stay on page 1 and L62 to L64 go to page 2.
TEST_F(PrintChannelTest, PageBreakAtTheBottomMargin) {
  ASSERT_TRUE(Open().has_value());
  // Page 6814 px, bottom margin 460: after a line, the next one moves to a
  // new page when it would start below 6354 - 100. From 231 in steps of
  // 100, line 61 still starts at 6331 and line 62 goes to the next page.
  std::string text;
  for (int i = 0; i < 65; ++i) text += "L" + std::to_string(i) + "\r\n";
  Print(text);
  Channel().ClosePrintChannel();
  ASSERT_EQ(pages_.lines.size(), 65u);
  EXPECT_EQ(pages_.lines[61].page, 1);
  EXPECT_EQ(pages_.lines[61].y, 231 + 61 * 100);
  EXPECT_EQ(pages_.lines[62].page, 2);
  EXPECT_EQ(pages_.lines[62].y, 231);
  EXPECT_EQ(pages_.pages, 2);
}

TEST_F(PrintChannelTest, RawPrintingPassesBytesUnchanged) {
  host_.settings.fontPrinting = false;
  host_.settings.translate = true;
  host_.settings.copies = 2;
  host_.settings.landscape = true;
  ASSERT_TRUE(ParseEjectSequence("27,69", config_.eject));
  ASSERT_TRUE(Open("Doc").has_value());
  EXPECT_EQ(raw_.printer, "Halden_Raw");
  EXPECT_EQ(raw_.copies, 2);
  EXPECT_TRUE(raw_.landscape);
  Print(std::string("\x00\x01\xff\x1b\x80", 5));
  Channel().EjectPageCommand();
  Channel().ClosePrintChannel();
  EXPECT_EQ(raw_.bytes, std::string("\x00\x01\xff\x1b\x80\x1b"
                                    "E",
                                    7));
  EXPECT_EQ(raw_.ended, 1);
  EXPECT_FALSE(raw_.open);
  Channel().ClosePrintChannel();
  EXPECT_EQ(host_.errors, std::vector<int>{13});
}

// A new preview takes the first free name, so prev1.txt follows while prev.txt exists and is used
// again once it was deleted. Either the configuration flag or the style's translate flag is enough
// to have the text translated.
TEST_F(PrintChannelTest, PreviewFiles) {
  host_.outputDev = 1;
  ASSERT_TRUE(Open().has_value());
  EXPECT_EQ(Channel().previewName(), "prev.txt");
  Print("\x80\xC4\r\n");
  Channel().EjectPageCommand();
  Print("p2");
  Channel().ClosePrintChannel();
  EXPECT_EQ(host_.previews, std::vector<std::string>{"prev.txt"});
  EXPECT_EQ(File("prev.txt"), "\x80\xC4\r\n\x1bp2") << "bytes as sent, ESC per eject";

  // The next file while the preview program still has the first.
  config_.translatePreview = true;
  channel_.reset();
  ASSERT_TRUE(Open().has_value());
  EXPECT_EQ(Channel().previewName(), "prev1.txt");
  Print("\x80\xC4");
  // The preview program is started at the close, so the failure can be set after the job was
  // opened and written.
  host_.previewStarts = false;
  Channel().ClosePrintChannel();
  EXPECT_FALSE(fs::exists(dir_ + "/prev1.txt")) << "deleted when the preview cannot start";

  config_.translatePreview = false;
  host_.settings.translate = true;
  channel_.reset();
  ASSERT_TRUE(Open().has_value());
  EXPECT_EQ(Channel().previewName(), "prev1.txt");
  Print("\x80\xC4");
  host_.previewStarts = true;
  Channel().ClosePrintChannel();
  EXPECT_EQ(File("prev1.txt"), "\xC0-") << "translated when the style says so";

  // The program ends in the middle of a job: its half file goes too.
  channel_.reset();
  ASSERT_TRUE(Open().has_value());
  const std::string half = dir_ + "/" + Channel().previewName();
  Print("half a job");
  ASSERT_TRUE(fs::exists(half));
  channel_.reset();
  EXPECT_FALSE(fs::exists(half)) << "a half-written preview file stayed";

  // The channel does not create the directory: a preview file that cannot be made refuses the
  // open.
  config_.previewDir = dir_ + "/missing";
  channel_.reset();
  EXPECT_EQ(Open(), "2" + kEsc);
}

// A job that cannot be written whole is reported once and dropped: a
// preview of half a job is not shown, half a raw job is not printed; the
// next job works again.
TEST_F(PrintChannelTest, JobThatDoesNotFitOnTheDiskIsReportedAndDropped) {
  host_.outputDev = 1;
  ASSERT_TRUE(Open().has_value());
  const std::string path = dir_ + "/" + Channel().previewName();
  {
    // The first 3000 bytes fit under the limit of 4096, the second 3000 do not. The eject then
    // writes to a job that is already broken and must not bring a second message.
    tests::ScopedFileSizeLimit full(4096);
    Print(std::string(3000, 'x'));
    Print(std::string(3000, 'y'));
    Channel().EjectPageCommand();
  }
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0], "Morva Error: Не удалось записать файл " + path +
                                   ": на диске нет места. Задание печати отменено.");
  Channel().ClosePrintChannel();
  EXPECT_TRUE(host_.previews.empty()) << "half a job was shown";
  EXPECT_FALSE(fs::exists(path));

  // The broken mark belongs to one job, so an open after the failure starts with a clean one and
  // its preview is shown.
  ASSERT_TRUE(Open().has_value());
  Print("whole");
  Channel().ClosePrintChannel();
  EXPECT_EQ(host_.previews.size(), 1u) << "the next job is shown";

  host_.outputDev = 0;
  host_.settings.fontPrinting = false;
  ASSERT_TRUE(Open().has_value());
  raw_.writeFails = true;
  Print("half");
  Print("more");
  Channel().ClosePrintChannel();
  // The count includes the message of the preview job above, so two failed raw writes added just
  // one.
  EXPECT_EQ(host_.messages.size(), 2u);
  EXPECT_EQ(raw_.ended, 0) << "half a raw job was printed";
  EXPECT_FALSE(raw_.open);
}

// After a reconnect the host does not know of the old job, so each kind of sink is dropped in
// turn: the preview file is deleted, the page document is ended and the raw document is let go
// without being ended.
TEST_F(PrintChannelTest, CloseAllOutputsDropsEverything) {
  setenv("TMPDIR", dir_.c_str(), 1);
  LocalFile local;
  ASSERT_TRUE(local.OpenLocalFile("L.TXT", 'W'));
  host_.outputDev = 1;
  ASSERT_TRUE(Open().has_value());
  Print("unseen");
  bool busyCleared = false;
  CloseAllOutputs([&] { busyCleared = true; }, local, Channel());
  unsetenv("TMPDIR");
  EXPECT_TRUE(busyCleared);
  EXPECT_FALSE(local.IsOpen());
  EXPECT_EQ(Channel().state(), PrintChannel::State::Closed);
  EXPECT_FALSE(fs::exists(dir_ + "/prev.txt"));
  EXPECT_TRUE(host_.previews.empty()) << "no preview after a reconnect";

  host_.outputDev = 0;
  ASSERT_TRUE(Open().has_value());
  Print("half");
  Channel().DropChannel();
  EXPECT_FALSE(pages_.printing);
  EXPECT_TRUE(Open().has_value()) << "a new job opens after the drop";
  Channel().ClosePrintChannel();

  // A raw job cut off by the broken connection never reaches the queue.
  host_.settings.fontPrinting = false;
  ASSERT_TRUE(Open().has_value());
  Print("half of a raw job");
  Channel().DropChannel();
  EXPECT_EQ(raw_.ended, 0) << "the half job was printed";
  EXPECT_FALSE(raw_.open);
  EXPECT_EQ(Channel().state(), PrintChannel::State::Closed);
}

}  // namespace
}  // namespace terminal::print
