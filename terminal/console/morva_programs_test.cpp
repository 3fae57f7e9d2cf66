// The console terminal's printing and its window programs: raw jobs on the
// style's CUPS queue, font printing through the preview program's silent
// print, the printer selection and the splash picture, which need a
// display, and what happens without one.
#include "print/testing/style_test_support.h"
#include "terminal/console/morva_terminal_fixture.h"
#include "tests/cups/cups_server.h"
#include "tests/xvfb/xvfb_server.h"

namespace {

using namespace morva_testing;
namespace st = ::print::style;

class MorvaPrograms : public MorvaTerminal {
 protected:
  void SetUp() override {
    MorvaTerminal::SetUp();
    env_.Set("CUPS_SERVER", cups_.socketPath());
  }
  // The current style on the raw queue, printing with the printer font or
  // not, without the selection program before each job.
  // The printer font reads the host's code page 866 (charset 255, OEM).
  void WriteStyle(const char* printTtFont, const char* queue = tests::CupsServer::kRawQueue) {
    platform::SettingsStore store(dir_.File("registry.sqlite"));
    ::print::testing::WriteCurrentStyle(
        store, queue, {{st::kPrintTtFont, printTtFont}, {st::kFontCharset, "255"}},
        st::kConsoleVersion);
    platform::RegIni(store, st::SettingsKey(st::kConsoleVersion))
        .WriteInteger(st::kAlwaysShowMenu, "", 0);
  }
  // Opens a job named "Job": true when the terminal answers that it is open.
  bool OpenJob() {
    host().Send(
        std::string("\0\x0c"
                    "Job\x1b"
                    "COPIES=1\0",
                    15));
    auto reply = host().ReadUntil("\x1b", kWait);
    return reply && reply->rfind("1FONT_NAME=", 0) == 0;
  }
  bool BoxShows(const std::string& text) {
    return term().PumpUntil([&] {
      for (int row = 0; row < kRows; ++row)
        if (term().RowText(row).find(text) != std::string::npos) return true;
      return false;
    });
  }

  tests::CupsServer cups_;
};

TEST_F(MorvaPrograms, ARawJobGoesToTheStylesQueue) {
  WriteStyle("0");
  Start();
  EnterExtendedMode();
  ASSERT_TRUE(OpenJob());
  // Data with 0x00 escaped, a page eject, the close.
  host().Send(
      std::string("\0\x20"
                  "abc\x01\x64\xff\xff\0"
                  "\0\x37"
                  "\0\x0d",
                  14));
  std::vector<std::string> jobs = cups_.WaitForRawJobs(tests::CupsServer::kRawQueue, 1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0], std::string("abc\0\xff\x0c", 6));
}

TEST_F(MorvaPrograms, FontPrintingWithoutADisplayIsRefusedWithItsMessage) {
  WriteStyle("1");
  Start();
  EnterExtendedMode();
  host().Send(
      std::string("\0\x0c"
                  "Job\x1b"
                  "COPIES=1\0",
                  15));
  ASSERT_TRUE(BoxShows("Печать шрифтом принтера из консольного терминала"));
  term().Send("\r");
  EXPECT_TRUE(host().Expect("2\x1b", kWait));
}

// With a display the preview program prints the job silently with the
// style's font, on the style's queue.
TEST_F(MorvaPrograms, FontPrintingOnADisplayGoesThroughTheSilentPrint) {
  tests::XvfbServer x;
  env_.Set("DISPLAY", x.display());
  env_.Set("QT_QPA_PLATFORM", "xcb");
  WriteStyle("1", tests::CupsServer::kPdfQueue);
  Start();
  EnterExtendedMode();
  ASSERT_TRUE(OpenJob());
  host().Send(std::string("\0\x20", 2) + Cp866("Итого: 12") + "\r\n\r\nend" +
              std::string("\0\0\x0d", 3));
  const std::vector<std::string> pdfs = cups_.WaitForPdfFiles(tests::CupsServer::kPdfQueue, 1);
  ASSERT_EQ(pdfs.size(), 1u);
  const std::string text = tests::CupsServer::PdfText(pdfs[0]);
  EXPECT_NE(text.find("Итого: 12"), std::string::npos) << text;
  EXPECT_NE(text.find("end"), std::string::npos) << text;
}

TEST_F(MorvaPrograms, CtrlAltPWithoutADisplaySaysSo) {
  Start();
  host();
  ASSERT_TRUE(ScreenShows(5, "Telnet for Halden"));
  term().Send("\x1b\x10");  // Ctrl+Alt+P: ESC and Ctrl+P
  ASSERT_TRUE(BoxShows("Нет графического дисплея"));
  term().Send("\r");
  EXPECT_EQ(Typed("", false), "");
}

TEST_F(MorvaPrograms, CtrlAltPStartsThePrinterSelectionOnADisplay) {
  tests::XvfbServer x;
  env_.Set("DISPLAY", x.display());
  env_.Set("QT_QPA_PLATFORM", "xcb");
  Start();
  host();
  ASSERT_TRUE(ScreenShows(5, "Telnet for Halden"));
  term().Send("\x1b[27;7;112~");  // Ctrl+Alt+P in xterm's modifyOtherKeys form
  const std::string window = tests::WaitForWindow("Выбор принтера");
  ASSERT_FALSE(window.empty());
  EXPECT_TRUE(platform::NamedMutex::IsHeld("Print_Menu1"));
  tests::XdoTool("windowfocus --sync " + window + " key Escape");
  // The selection has ended and the keys reach the host again.
  EXPECT_EQ(Typed("", false), "");
  EXPECT_FALSE(platform::NamedMutex::IsHeld("Print_Menu1"));
}

// SHOW_PICTURE with a display: the splash picture for its four seconds,
// watching the run's mutex, before the connection; then no pause.
TEST_F(MorvaPrograms, TheSplashPictureShowsBeforeTheConnection) {
  tests::XvfbServer x;
  env_.Set("DISPLAY", x.display());
  env_.Set("QT_QPA_PLATFORM", "xcb");
  Start("SHOW_PICTURE=1\n");
  ASSERT_FALSE(tests::WaitForWindow("Form1").empty());
  host();  // connected once the splash is over
  EXPECT_FALSE(tests::WindowShown("Form1"));
  EXPECT_TRUE(ScreenShows(5, "Telnet for Halden"));
}

}  // namespace
