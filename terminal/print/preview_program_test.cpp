// The vidette executable as the terminals start it, on a private X server
// and a private CUPS server: the terminal's preview command line (the file
// is loaded and deleted, the pages show and turn), the watch of the
// terminal's mutex with its message boxes, the silent print, and the start
// rules for a missing file and a bad page-break argument.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/codepage.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/settings_store.h"
#include "print/qt/qt_printer_device.h"
#include "print/style/style_layout.h"
#include "terminal/print/print_channel.h"
#include "terminal/print/program_starts.h"
#include "terminal/print/testing/print_channel_fakes.h"
#include "tests/cups/cups_server.h"
#include "tests/xvfb/xvfb_server.h"
#include "vidette/print_test_support.h"

namespace vidette {
namespace {

using Clock = std::chrono::steady_clock;
using tests::CupsServer;
using tests::WaitForWindow;
using tests::XdoTool;

const char* const kPreviewTitle = "Предварительный просмотр";

// Whether the child pid has ended; its exit code (-1 when another reaped it).
bool Ended(pid_t pid, int* code) {
  int status = 0;
  const pid_t r = waitpid(pid, &status, WNOHANG);
  if (r == pid) {
    *code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }
  if (r < 0 && errno == ECHILD) {
    *code = -1;
    return kill(pid, 0) != 0;
  }
  return false;
}

long MsSince(Clock::time_point t) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

bool WaitUntil(const std::function<bool()>& done, int limitMs = 30000) {
  const auto start = Clock::now();
  while (!done()) {
    if (MsSince(start) > limitMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The window's picture as the X server shows it.
QImage Grab(const std::string& windowId) {
  return QGuiApplication::primaryScreen()->grabWindow(std::stoul(windowId)).toImage();
}

// A white sheet with text: mostly white pixels, some dark ones. A window
// not drawn yet is black.
bool ShowsTextOnPaper(const QImage& image) {
  int dark = 0, white = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const int gray = qGray(image.pixel(x, y));
      if (gray < 100) ++dark;
      if (gray > 240) ++white;
    }
  return dark > 200 && white > image.width() * image.height() / 2;
}

// The terminal's side: its style operations answer nothing on their own.
class QuietStyleUi : public print::StyleUi {
 public:
  bool AskYesNo(const std::string&, const std::string&) override { return false; }
  void ShowMessage(const std::string&) override {}
};

class VidetteProgramTest : public testing::PrintTest {
 protected:
  VidetteProgramTest() {
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    setenv("VESTREL_REGISTRY", (dir_ + "registry.sqlite").c_str(), 1);
    WriteStyle({{"Printer_Font\\Font_Name", "Liberation Mono"}, {"Printer_Font\\Font_Size", "11"}});
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) cwd_ = cwd;
    EXPECT_EQ(chdir(dir_.c_str()), 0);  // the terminal's working directory
  }
  ~VidetteProgramTest() override {
    if (pid_ > 0) kill(pid_, SIGTERM);
    if (vidette_.pid() > 0 && vidette_.Running()) vidette_.Terminate(500);
    if (!cwd_.empty()) {
      EXPECT_EQ(chdir(cwd_.c_str()), 0);
    }
  }

  // The terminal's preview start (the console terminal passes its mutex);
  // the started program's window, found by its caption.
  void StartPreview(const std::string& previewName, const std::string& watchMutex = "") {
    print::QtPrinterDevice printer;
    QuietStyleUi ui;
    print::PrintStyles styles(*store_, printer, ui);
    terminal::print::ProgramStarts starts(*store_, styles, ui);
    EXPECT_TRUE(starts.StartPreview(previewName, watchMutex));
  }
  // The window shows a white sheet with text, drawn to the end (two equal
  // pictures in a row); Shift+End shows another page, Shift+Home the first
  // again. *window1 gets the whole window as first drawn.
  void ExpectPagesTurn(const std::string& window, QImage* window1) {
    const QRect sheet(12, 80, 600, 400);
    QImage first;
    ASSERT_TRUE(WaitUntil(
        [&] {
          const QImage previous = first;
          *window1 = Grab(window);
          first = window1->copy(sheet);
          return first == previous && ShowsTextOnPaper(first);
        },
        10000));
    // The page keys turn to a fixed page, so a key the server loses under
    // load is simply sent again.
    auto pressUntil = [&](const std::string& key, const std::function<bool(const QImage&)>& done) {
      for (int attempt = 0; attempt < 10; ++attempt) {
        XdoTool("windowfocus --sync " + window + " key " + key);
        if (WaitUntil([&] { return done(Grab(window).copy(sheet)); }, 1000)) return true;
      }
      return false;
    };
    EXPECT_TRUE(pressUntil("shift+End", [&](const QImage& page) { return page != first; }));
    EXPECT_TRUE(pressUntil("shift+Home", [&](const QImage& page) { return page == first; }));
  }

  // Answers the message box of that caption with Return, again when the
  // key was lost; false when no box came or it stayed.
  bool AnswerBox(const std::string& caption) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      const std::string box = WaitForWindow(caption);
      if (box.empty()) return false;
      XdoTool("windowfocus --sync " + box + " key Return");
      if (WaitUntil([&] { return !tests::WindowShown(caption); }, 1000)) return true;
    }
    return false;
  }
  // The preview window, and the program's pid to end it afterwards.
  std::string PreviewWindow() {
    const std::string window = WaitForWindow(kPreviewTitle);
    if (!window.empty()) pid_ = std::atoi(XdoTool("getwindowpid " + window).c_str());
    return window;
  }

  void StartVidette(const std::vector<std::string>& args) {
    std::vector<std::string> argv{platform::ExecutableDir() + "vidette"};
    argv.insert(argv.end(), args.begin(), args.end());
    platform::LaunchResult result;
    platform::LaunchOptions options;
    options.workingDir = dir_;
    vidette_ = platform::Process::Start(argv, options, result);
    ASSERT_TRUE(result.started) << result.message;
  }
  int WaitForEnd(int limitMs) {
    if (!WaitUntil([this] { return !vidette_.Running(); }, limitMs)) return -1;
    return vidette_.Wait();
  }

  std::string cwd_;
  pid_t pid_ = -1;  // a preview started by the terminal
  platform::Process vidette_;
};

TEST_F(VidetteProgramTest, StartedByTheTerminalsPreviewCommandLine) {
  std::vector<std::string> text{"Счет № 17 от 21.12.2026", "",
                                "Покупатель: АО \"Северный ветер\", г. Санкт-Петербург", ""};
  for (int i = 1; i <= 40; ++i)
    text.push_back("| " + std::to_string(i) + " | Бумага офисная А4, пачка | " +
                   std::to_string(i * 3) + " шт. |");
  text.push_back("\x1b");
  text.push_back("Итого к оплате: сто двадцать три рубля");
  text.push_back("\x1b");
  text.push_back("Третья страница: подписи");
  text.push_back("Руководитель ____________   Главный бухгалтер ____________");
  const std::string file = WriteFile("prev.txt", testing::Cp1251(text));

  StartPreview("prev.txt");
  const std::string window = PreviewWindow();
  ASSERT_FALSE(window.empty());
  EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(file); })) << "the file stays";

  QImage shown;
  ExpectPagesTurn(window, &shown);
  if (const char* shot = std::getenv("VIDETTE_SCREENSHOT"))
    shown.save(QString::fromLocal8Bit(shot));
}

// The host's print job to the preview device: the terminal's print channel
// writes the preview file (code page 866 turned into 1251, ESC between
// pages) and starts the preview on it when the host closes the channel.
TEST_F(VidetteProgramTest, HostPrintJobToThePreviewDevice) {
  struct PreviewHost : terminal::print::testing::FakeHost {
    std::function<bool(const std::string&)> start;
    bool StartPreview(const std::string& name) override { return start(name); }
  } host;
  host.outputDev = print::style::kDevicePreview;
  host.settings.fontPrinting = true;
  host.start = [this](const std::string& name) {
    StartPreview(name);
    return true;
  };
  terminal::print::testing::FakePages pages;
  terminal::print::testing::FakeRaw raw;
  terminal::print::PrintChannelConfig config;
  config.translatePreview = true;
  terminal::print::PrintChannel channel(host, pages, raw, config);

  const auto reply =
      channel.OpenPrintChannel(platform::FromUtf8(platform::CodePage::Cp866, "Счет"), "");
  ASSERT_TRUE(reply.has_value());
  ASSERT_EQ(reply->substr(0, 1), "1");
  ASSERT_EQ(channel.state(), terminal::print::PrintChannel::State::PreviewFile);
  auto send = [&channel](const std::string& utf8) {
    std::string bytes = platform::FromUtf8(platform::CodePage::Cp866, utf8);
    channel.PrintText(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
  };
  send("Накладная № 5 от 21.12.2026\r\n\r\n");
  for (int i = 1; i <= 30; ++i)
    send("Позиция " + std::to_string(i) + ": конверты почтовые, 100 шт.\r\n");
  channel.EjectPageCommand();
  send("Итого: тридцать позиций\r\nОтпустил ________  Получил ________\r\n");
  const std::string file = dir_ + channel.previewName();
  ASSERT_TRUE(std::filesystem::exists(file));
  channel.ClosePrintChannel();

  const std::string window = PreviewWindow();
  ASSERT_FALSE(window.empty());
  EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(file); })) << "the file stays";
  QImage shown;
  ExpectPagesTurn(window, &shown);
  if (const char* shot = std::getenv("VIDETTE_HOST_JOB_SCREENSHOT"))
    shown.save(QString::fromLocal8Bit(shot));
}

TEST_F(VidetteProgramTest, WatchOfTheConsoleTerminalsMutex) {
  const std::string name = "Morva:" + std::to_string(getpid());
  auto terminal = std::make_unique<platform::NamedMutex>(name);
  ASSERT_EQ(terminal->Wait(0), platform::MutexWait::Obtained);
  WriteFile("prev.txt", testing::Cp1251({"Строка"}));
  StartPreview("prev.txt", name);

  // First the mutex name in a plain box, then the preview.
  ASSERT_TRUE(AnswerBox("Vidette"));
  ASSERT_FALSE(PreviewWindow().empty());
  ASSERT_GT(pid_, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  int code = 0;
  EXPECT_FALSE(Ended(pid_, &code)) << "ended while the terminal runs";

  terminal.reset();  // the terminal ends: "With Morva", then the end
  ASSERT_TRUE(AnswerBox("Vidette"));
  EXPECT_TRUE(WaitUntil([&] { return Ended(pid_, &code); })) << "still runs";
  EXPECT_TRUE(code == 0 || code == -1) << code;
  pid_ = -1;
}

TEST_F(VidetteProgramTest, SilentPrintFromTheCommandLine) {
  const std::string file = WriteFile("job.txt", testing::FourPageText());
  StartVidette({"job.txt", testing::StyleKey(), "3.7", "NoMorva", "Печать счета", "1"});
  EXPECT_EQ(WaitForEnd(60000), 0);
  EXPECT_FALSE(std::filesystem::exists(file));
  const std::string pdf = NextPdf();
  EXPECT_EQ(testing::PdfPageCount(pdf), 4);
  EXPECT_NE(CupsServer::PdfText(pdf).find("Третья страница"), std::string::npos);
  // "0" keeps the file; form feed as the break character.
  const std::string kept = WriteFile("kept.txt", testing::Cp1251({"a", "\f", "b"}));
  StartVidette({"kept.txt", testing::StyleKey(), "3.7", "", "", "1", "0", "12"});
  EXPECT_EQ(WaitForEnd(60000), 0);
  EXPECT_TRUE(std::filesystem::exists(kept));
  EXPECT_EQ(testing::PdfPageCount(NextPdf()), 2);
}

TEST_F(VidetteProgramTest, MissingFileEndsAtOnceWithoutAMessage) {
  StartVidette({"no-such-file.txt", testing::StyleKey(), "3.7"});
  EXPECT_EQ(WaitForEnd(30000), 0);
  EXPECT_FALSE(tests::WindowShown("Vidette"));
}

// The failure is shown in the program's error box, then the program ends.
TEST_F(VidetteProgramTest, BadPageBreakArgumentKeepsTheFile) {
  const std::string file = WriteFile("prev.txt", {"x"});
  StartVidette({"prev.txt", testing::StyleKey(), "3.7", "", "", "", "", "ESC"});
  EXPECT_TRUE(AnswerBox("Vidette"));
  EXPECT_EQ(WaitForEnd(30000), 2);
  EXPECT_TRUE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace vidette
