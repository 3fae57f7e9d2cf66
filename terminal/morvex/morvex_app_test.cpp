// The whole GUI terminal under the offscreen platform against a scriptable
// test host: start-up on the first show, the host's text on the screen, the
// user's keys and pastes through the reader's SendToHost, the resize report,
// the end of the session.
#include "terminal/morvex/morvex_app.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "platform/settings_store.h"
#include "print/style/style_layout.h"
#include "print/testing/style_test_support.h"
#include "terminal/gui/screen_view.h"
#include "terminal/morvex/host_pictures_test_support.h"
#include "terminal/morvex/morvex_session_fixture.h"
#include "terminal/screen/render/cell_renderer.h"
#include "terminal/session/testing/interpreter_fixture.h"
#include "tests/cups/cups_server.h"
#include "tests/qt_app.h"
#include "tests/scoped_env.h"
#include "tests/temp_dir.h"
#include "tools/testhost/test_host.h"

namespace morvex {
namespace {

using namespace std::chrono_literals;

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  return testing::WaitFor(done, limit);
}

class MorvexAppTest : public testing::MorvexSessionFixture {
 protected:
  MorvexAppTest() {
    // Message boxes are answered as they come up, and remembered.
    boxes.setInterval(20);
    QObject::connect(&boxes, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        shown.push_back(box->windowTitle() + ": " + box->text());
        icons.push_back(box->icon());
        box->done(QMessageBox::Yes);
      }
    });
    boxes.start();
  }
  // The boxes are answered while the terminal ends.
  ~MorvexAppTest() override { ShutDown(); }

  void StartConnected() { MorvexSessionFixture::StartConnected(10s); }
  // Waits (keeping the window's events going) until the host has `bytes`.
  bool HostGets(const std::string& bytes) {
    return WaitFor([&] {
             peer().ReadSome(5ms);
             return peer().received().find(bytes, seen_) != std::string::npos;
           }) &&
           (seen_ = peer().received().find(bytes, seen_) + bytes.size(), true);
  }
  void Key(int key, Qt::KeyboardModifiers mods, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(app->window().view(), &press);
  }
  // The view's pixels once every change has been drawn.
  QImage DrawnPixels() {
    terminal::screen::ScreenModel& m = app->window().screen();
    EXPECT_TRUE(WaitFor([&] {
      std::lock_guard<terminal::screen::ScreenLock> lock(m.screen_lock());
      return m.dirty_rect_clean();
    }));
    QApplication::processEvents();
    return app->window().view()->grab().toImage();
  }
  std::string Row(int y, int n) { return app->window().screen().row_text(y, 0, n); }

  QTimer boxes;
  std::vector<QString> shown;
  std::vector<QMessageBox::Icon> icons;
  std::size_t seen_ = 0;
};

TEST_F(MorvexAppTest, AMissingIniClosesTheWindowAfterItsMessage) {
  Start("");
  std::remove(dir.File("Morva.ini").c_str());
  EXPECT_TRUE(WaitFor([this] { return !app->window().isVisible(); }));
  EXPECT_EQ(shown, (std::vector<QString>{"Morvex Error: Не найден INI файл!\n" +
                                         QString::fromStdString(dir.File("Morva.ini"))}));
  EXPECT_EQ(app->window().close_mark(), 777);
  // An error, and shown as one.
  EXPECT_EQ(icons, (std::vector<QMessageBox::Icon>{QMessageBox::Critical}));
}

TEST_F(MorvexAppTest, HostTextReachesTheScreenAndKeysReachTheHost) {
  StartConnected();
  EXPECT_EQ(app->window().windowTitle().toStdString(),
            "Morvex 5.4 to 127.0.0.1:" + std::to_string(host.port()));
  peer().Send("Hello, \x8F\xE0\xA8\xA2\xA5\xE2");  // Привет in code page 866
  ASSERT_TRUE(WaitFor([this] { return Row(0, 13) == "Hello, \x8F\xE0\xA8\xA2\xA5\xE2"; }));

  // Plain mode: a key is one byte.
  Key(Qt::Key_A, Qt::NoModifier, "a");
  EXPECT_TRUE(HostGets("a"));
  // Extended mode from the host, then the key messages; utf8_mode on: the
  // pasted CR goes out as CR NUL, as SendToHost escapes it.
  peer().Send(
      std::string("\0\x01\0\x6A"
                  "1",
                  5));
  ASSERT_TRUE(WaitFor([this] { return app->state().extended_mode && app->state().utf8_mode; }));
  Key(Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier, "");
  EXPECT_TRUE(HostGets("108\x1b"));
  Key(0x42F, Qt::NoModifier, QStringLiteral("я"));
  EXPECT_TRUE(HostGets("+\xD1\x8F\x1b"));
  QApplication::clipboard()->setText(QStringLiteral("a\rb"));
  app->window().actions().paste_line->trigger();
  EXPECT_TRUE(
      HostGets(std::string("+a\x1b+\r\0\x1b"
                           "13\x1b+b\x1b",
                           13)))
      << ::testing::PrintToString(peer().received());
}

// Start-up shows the cursor at the top left corner before the host sends
// anything; a plain Telnet host never asks for it.
TEST_F(MorvexAppTest, TheCursorIsShownFromTheStart) {
  StartConnected();
  const terminal::screen::CursorState cursor = app->window().screen().cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.size, 2);
  EXPECT_EQ(cursor.x, 0);
  EXPECT_EQ(cursor.y, 0);
  EXPECT_FALSE(app->state().extended_mode);
}

// The terminal's Qt texts are Russian: the close question's buttons read
// "Да" and "Нет". (The box is built as the window builds it, not run: an
// earlier test's window close has ended this process's event loops.)
TEST_F(MorvexAppTest, QtsOwnTextsAreRussian) {
  StartConnected();
  QMessageBox box(QMessageBox::Question, "Morvex", "Закончить работу Morvex?",
                  QMessageBox::Yes | QMessageBox::No, &app->window());
  EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), QStringLiteral("Да"));
  EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), QStringLiteral("Нет"));
}

TEST_F(MorvexAppTest, TheRebuildReportsMinus9InExtendedMode) {
  StartConnected();
  peer().Send(std::string("\0\x01", 2));
  ASSERT_TRUE(WaitFor([this] { return app->state().extended_mode.load(); }));
  app->window().actions().emulation->trigger();
  EXPECT_TRUE(HostGets("-9\x1b"));
  // The host asks for the new size.
  peer().Send(std::string("\0\x3D", 2));
  const std::string size = std::to_string(app->window().screen().screen_cols()) + "," +
                           std::to_string(app->window().screen().screen_rows()) + "\x1b";
  EXPECT_TRUE(HostGets(size));
}

TEST_F(MorvexAppTest, TheHostWritesAndReadsALocalFile) {
  env.Set("TMPDIR", dir.path());
  StartConnected();
  peer().Send(std::string("\0\x01", 2));
  peer().Send(
      std::string("\0\x29"
                  "WHOST.TXT\0",
                  12));  // open for writing
  EXPECT_TRUE(HostGets("1\x1b"));
  peer().Send(
      std::string("\0\x2b"
                  "line\0"
                  "\0\x2a\x01\x01"
                  "\0\x2c",
                  13));
  peer().Send(
      std::string("\0\x28"
                  "HOST.TXT\0",
                  11));  // probe
  EXPECT_TRUE(HostGets("2\x1b"));
  peer().Send(
      std::string("\0\x29"
                  "RHOST.TXT\0"
                  "\0\x2d"
                  "80\0",
                  17));
  EXPECT_TRUE(HostGets("1line\x1b"));
  std::ifstream in(dir.File("HOST.TXT"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "line\r\n");
}

// A drive of the configuration file is a drive to the host: '..' stays at
// its root, a link out of it leads nowhere, for files and programs alike.
TEST_F(MorvexAppTest, TheHostsDriveNamesStayInsideTheDrive) {
  namespace fs = std::filesystem;
  const std::string drive = dir.File("drive");
  fs::create_directories(drive);
  fs::create_directory_symlink("..", drive + "/up");
  std::ofstream(drive + "/tool") << "#!/bin/sh\necho \"$1\" > \"" << drive << "/ran.tmp\"\nmv \""
                                 << drive << "/ran.tmp\" \"" << drive << "/ran\"\n";
  fs::permissions(drive + "/tool", fs::perms::owner_all);
  Start("[main]\nSERVER=127.0.0.1\nNO_DALAY=1\nPORT=" + std::to_string(host.port()) +
        "\n[DRIVES]\nQ=" + drive + "\n");
  ASSERT_TRUE(WaitFor([this] { return peer_.load() != nullptr; }));
  ASSERT_TRUE(WaitFor([this] { return app->reader() && app->state().session_started; }));
  peer().Send(std::string("\0\x01", 2));
  peer().Send(
      std::string("\0\x29"
                  "WQ:\\..\\OUT.TXT\0",
                  17));
  EXPECT_TRUE(HostGets("1\x1b"));
  peer().Send(
      std::string("\0\x2b"
                  "line\0"
                  "\0\x2c",
                  9));
  peer().Send(
      std::string("\0\x28"
                  "Q:\\up\\OUT.TXT\0",
                  16));  // probe through the link
  EXPECT_TRUE(HostGets("0\x1b"));
  peer().Send(
      std::string("\0\x35"
                  "q:\\..\\..\\tool\x1b"
                  "from host\0",
                  26));
  EXPECT_TRUE(WaitFor([&] { return fs::exists(drive + "/ran"); }));
  EXPECT_EQ(tests::ReadFile(drive + "/ran"), "from~host\n");
  EXPECT_EQ(tests::ReadFile(drive + "/OUT.TXT"), "line");
  EXPECT_FALSE(fs::exists(dir.File("OUT.TXT"))) << "nothing in the drive's parent";
}

// The commands that take data up to NUL, through the whole terminal: the
// bytes that reach the local file.
TEST_F(MorvexAppTest, LocalFileDataArrivesAsTheCommandDefinesIt) {
  struct Case {
    const char* name;
    std::string command;  // code and data up to NUL
    std::string written;
  };
  const Case cases[] = {
      {"59 with the data escape", std::string("\x3b\x01\x65\x01\x64!\0", 7),
       std::string("\x01\0!", 3)},
      {"59 escaping 0xFF", std::string("\x3b\x01\x63\x01\x09\0", 6), std::string("\xff\xa5", 2)},
      {"43 without it", std::string("\x2b\x01\x65!\0", 5), std::string("\x01\x65!", 3)},
  };
  env.Set("TMPDIR", dir.path());
  StartConnected();
  peer().Send(std::string("\0\x01", 2));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("D") + std::to_string(&c - cases) + ".BIN";
    peer().Send(std::string("\0\x29W", 3) + name + std::string("\0", 1));
    ASSERT_TRUE(HostGets("1\x1b"));
    peer().Send(std::string(1, '\0') + c.command + std::string("\0\x2c", 2));
    // The probe's reply comes after the close.
    peer().Send(std::string("\0\x28", 2) + name + std::string("\0", 1));
    ASSERT_TRUE(HostGets("2\x1b"));
    std::ifstream in(dir.File(name), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.written);
  }
}

class MorvexPrintTest : public MorvexAppTest {
 protected:
  // The style on the raw queue, no selection program; the job's reply read.
  void OpenJob(const char* printTtFont) {
    namespace st = ::print::style;
    ::print::testing::WriteCurrentStyle(*store, tests::CupsServer::kRawQueue,
                                        {{st::kPrintTtFont, printTtFont}});
    platform::RegIni(*store, st::SettingsKey(st::kGuiVersion))
        .WriteInteger(st::kAlwaysShowMenu, "", 0);
    StartConnected();
    peer().Send(
        std::string("\0\x01"
                    "\0\x0c"
                    "Job\x1b"
                    "COPIES=1\0",
                    17));
    EXPECT_TRUE(HostGets("1FONT_NAME="));
    EXPECT_TRUE(HostGets("\x1b"));
  }
  // The window thread keeps drawing for the reader while the test waits.
  std::vector<std::string> Jobs() {
    std::vector<std::string> jobs;
    EXPECT_TRUE(WaitFor([&] {
      jobs = cups.RawJobs(tests::CupsServer::kRawQueue);
      return !jobs.empty();
    }));
    return jobs;
  }
  tests::CupsServer cups;  // before the terminal asks CUPS anything
};

TEST_F(MorvexPrintTest, ARawJobHoldsTheHostsBytes) {
  OpenJob("0");
  // Data with 0x00 escaped, a page eject, the close (CR and Telnet's NUL).
  peer().Send(
      std::string("\0\x20"
                  "abc\x01\x64\xff\xff\0"
                  "\0\x37"
                  "\0\x0d\0",
                  15));
  const std::vector<std::string> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0], std::string("abc\0\xff\x0c", 6));
}

TEST_F(MorvexPrintTest, FontPrintingDrawsOnTheReaderThread) {
  OpenJob("1");
  peer().Send(
      std::string("\0\x20"
                  "Total\r\n12\0"
                  "\0\x0d\0",
                  15));
  const std::vector<std::string> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].substr(0, 5), "%PDF-") << "Qt's document on the style's queue";
}

// A job the host leaves open when the session ends, by the host closing the
// connection or by the user closing the window: a font job reaches the queue
// with the text sent so far, a raw job is dropped (it reaches the queue
// whole or not at all), a preview file is deleted; the terminal neither
// crashes nor leaves the job open until it is destroyed.
enum class Sink { Font, Raw, Preview };
enum class Ending { HostCloses, UserCloses };

class MorvexOpenJobTest : public MorvexPrintTest,
                          public ::testing::WithParamInterface<std::tuple<Sink, Ending>> {
 protected:
  MorvexOpenJobTest() : oldDir_(std::filesystem::current_path()) {
    // The preview file lies in the working directory.
    std::filesystem::current_path(dir.path());
  }
  ~MorvexOpenJobTest() override { std::filesystem::current_path(oldDir_); }

  std::vector<std::string> PreviewFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      if (e.path().filename().string().rfind("prev", 0) == 0) names.push_back(e.path().string());
    return names;
  }

  std::filesystem::path oldDir_;
};

TEST_P(MorvexOpenJobTest, TheSessionsEndClosesTheJob) {
  const auto [sink, ending] = GetParam();
  namespace st = ::print::style;
  if (sink == Sink::Preview)
    platform::RegIni(*store, st::SettingsKey(st::kGuiVersion)).WriteInteger(st::kOutputDev, "", 1);
  OpenJob(sink == Sink::Raw ? "0" : "1");
  std::string text;
  for (int i = 0; i < 200; ++i)
    text += std::string("\0\x20", 2) + "line\r\n" + std::string(1, '\0');
  ASSERT_TRUE(peer().Send(text));
  if (sink == Sink::Preview) {
    ASSERT_TRUE(WaitFor([this] { return PreviewFiles().size() == 1; }));
  }
  // The host has seen its text taken: the reply to a size query follows it.
  peer().Send(std::string("\0\x3D", 2));
  ASSERT_TRUE(HostGets(","));

  if (ending == Ending::HostCloses) {
    peer().Close();
    ASSERT_TRUE(WaitFor([this] { return !app->window().isVisible(); }));
  } else {
    app->window().set_question([](const QString&, const QString&) { return true; });  // Yes
    app->window().close();
    ASSERT_TRUE(WaitFor([this] { return !app->window().isVisible(); }));
    app->shut_down();
  }
  if (sink == Sink::Preview) {
    EXPECT_TRUE(WaitFor([this] { return PreviewFiles().empty(); }));
    return;
  }
  if (sink == Sink::Raw) {
    // Dropped on the reader thread before the window closed.
    EXPECT_TRUE(cups.RawJobs(tests::CupsServer::kRawQueue).empty());
    return;
  }
  const std::vector<std::string> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].substr(0, 5), "%PDF-");
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Sink, Ending>>& info) {
  static const char* const kSinks[] = {"Font", "Raw", "Preview"};
  return std::string(kSinks[static_cast<int>(std::get<0>(info.param))]) +
         (std::get<1>(info.param) == Ending::HostCloses ? "HostCloses" : "UserCloses");
}

INSTANTIATE_TEST_SUITE_P(SinksAndEndings, MorvexOpenJobTest,
                         ::testing::Combine(::testing::Values(Sink::Font, Sink::Raw, Sink::Preview),
                                            ::testing::Values(Ending::HostCloses,
                                                              Ending::UserCloses)),
                         CaseName);

// A host application's long output: lines of text that wrap and scroll,
// colour changes, cursor moves and shapes, region scrolls both ways, clears
// to the end of the row; code page 866 letters and box-drawing characters.
std::string LongStream(int cols, int rows, std::size_t size) {
  std::mt19937 rng(13);
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  std::string s("\0\x01\0\x04\x07\0\x02\0\x07\x01\x01\0\x0b", 14);
  while (s.size() < size) {
    const int kind = pick(20);
    if (kind < 12) {
      const int n = 1 + pick(cols + 20);
      for (int i = 0; i < n; ++i) {
        const int r = pick(10);
        s += char(r < 6 ? 0x20 + pick(0x5F) : r < 8 ? 0x80 + pick(0x30) : 0xB0 + pick(0x30));
      }
      if (pick(3)) s += "\r\n";
    } else if (kind < 15) {
      s += std::string("\0\x04", 2) + char(1 + pick(254));
    } else if (kind < 17) {
      s += std::string("\0\x07", 2) + char(1 + pick(cols)) + char(1 + pick(rows));
    } else if (kind == 17) {
      // Scrolls of one region come in runs.
      const int y1 = 1 + pick(rows), y2 = y1 + pick(rows - y1 + 1);
      const std::string scroll =
          std::string("\0", 1) + char(pick(2) ? 28 : 29) + char(1 + pick(cols / 2)) + char(y1) +
          char(cols / 2 + 1 + pick(cols / 2)) + char(y2) + char(1 + pick(254)) + char(1 + pick(3));
      for (int n = 1 + pick(4); n > 0; --n) s += scroll;
    } else if (kind == 18) {
      s += std::string("\0\x03", 2);
    } else {
      s += std::string("\0", 1) + char(8 + pick(4));
    }
  }
  return s;
}

// The window draws at the display's pace, skipping the states between its
// frames; the picture it ends with is the one drawn after every block.
TEST_F(MorvexAppTest, ALongStreamDrawnAtTheDisplaysPaceEndsAsDrawnAfterEveryBlock) {
  StartConnected();
  terminal::screen::TFConsol& window = app->window();
  const int cols = window.screen().screen_cols(), rows = window.screen().screen_rows();
  const std::string stream = LongStream(cols, rows, 3u << 20);
  std::thread sender([&] { peer().Send(stream + std::string("\0\x38", 2)); });
  const bool replied = HostGets("998\x1b");
  sender.join();
  ASSERT_TRUE(replied);
  ASSERT_TRUE(WaitFor([&] {
    terminal::screen::ScreenModel& m = window.screen();
    std::lock_guard<terminal::screen::ScreenLock> lock(m.screen_lock());
    return m.dirty_rect_clean() && m.pending_shifts().empty() && m.drawn_cursor() == m.cursor();
  }));

  terminal::screen::CellRenderer each_block;
  terminal::session::InterpreterFixture::Options o;
  o.cols = cols;
  o.rows = rows;
  o.renderer = &each_block;
  each_block.reset(window.screen_font(), window.renderer().geometry(), cols, rows);
  terminal::session::InterpreterFixture f(o);
  for (std::size_t at = 0; at < stream.size(); at += terminal::session::TImpThread::kBufferSize)
    f.link.blocks.push_back(stream.substr(at, terminal::session::TImpThread::kBufferSize));
  f.thread->Execute();

  std::lock_guard<terminal::screen::ScreenLock> lock(window.screen().screen_lock());
  ASSERT_EQ(f.screen.cursor(), window.screen().cursor());
  // The window lends its backing store: the screen is held once.
  EXPECT_TRUE(window.renderer().on_loan());
  const QImage& paced = window.renderer().back_buffer();
  const QImage& reference = each_block.back_buffer();
  ASSERT_EQ(paced.size(), reference.size());
  const terminal::screen::CellGeometry& g = window.renderer().geometry();
  for (int y = 0; y < paced.height(); ++y)
    for (int x = 0; x < paced.width(); ++x)
      ASSERT_EQ(paced.pixel(x, y), reference.pixel(x, y))
          << "cell " << x / g.width << "," << y / g.height << " pixel " << x % g.width << ","
          << y % g.height;
}

// While the host keeps the display frozen (103) the window draws none of
// its frames; 104 draws what came meanwhile.
TEST_F(MorvexAppTest, NothingIsDrawnWhileTheHostFreezesTheDisplay) {
  StartConnected();
  terminal::screen::ScreenModel& m = app->window().screen();
  auto drawn = [&] {
    std::lock_guard<terminal::screen::ScreenLock> lock(m.screen_lock());
    return m.dirty_rect_clean();
  };
  peer().Send(
      std::string("\0\x01\0\x07\x01\x01"
                  "before\0\x38",
                  14));
  ASSERT_TRUE(HostGets("998\x1b"));
  ASSERT_TRUE(WaitFor(drawn));
  peer().Send(
      std::string("\0\x67"
                  "while frozen\0\x38",
                  16));
  ASSERT_TRUE(HostGets("998\x1b"));
  QTest::qWait(200);  // a dozen frames
  EXPECT_FALSE(drawn());
  EXPECT_EQ(Row(0, 18), "beforewhile frozen");
  peer().Send(std::string("\0\x68\0\x38", 4));
  ASSERT_TRUE(HostGets("998\x1b"));
  EXPECT_TRUE(WaitFor(drawn));
}

TEST_F(MorvexAppTest, TheHostEndsTheSessionAndTheWindowClosesWithoutAsking) {
  StartConnected();
  peer().Send(
      std::string("\0\x39"
                  "1",
                  3));
  EXPECT_TRUE(WaitFor([this] { return !app->window().isVisible(); }));
  EXPECT_EQ(app->window().close_mark(), 777);
  EXPECT_TRUE(shown.empty());
}

using testing::BackPictureCell;
using testing::Code;
using testing::LargePictureCells;
using testing::NearColour;
using testing::PictureFile;

TEST_F(MorvexAppTest, PicturesFromTheHostShowInTheWindow) {
  StartConnected();
  const std::string wall = PictureFile(qRgb(200, 30, 30), 64, 64, "BMP");
  const std::string logo = PictureFile(qRgb(30, 30, 200), 80, 80, "JPG");
  // Extended mode; a background picture; a large picture (JPEG through
  // libjpeg); cells (1, 1) and (2, 1) show the wall, cells (1..4, 3..4)
  // the logo; then a marker text. The wall is opaque (transparency 0).
  peer().Send(Code(1) + Code(102) + "wall\x01" + std::to_string(wall.size()) + "#BMP#" + wall +
              Code(101) + std::to_string(logo.size()) + "#JPG#logo#0#" + logo);
  const std::string cells = BackPictureCell("wall", 1, 1) + BackPictureCell("wall", 2, 1) +
                            LargePictureCells("logo", 1, 3, 4, 2, false);
  peer().Send(cells + "\r\n\r\n\r\n\r\nready");
  ASSERT_TRUE(WaitFor([this] { return Row(4, 5) == "ready"; }));
  // Drawn at the display's pace once the reader has taken it all.
  peer().Send(Code(61));
  ASSERT_TRUE(HostGets("\x1b"));
  const QImage pixels = DrawnPixels();
  const terminal::screen::CellGeometry g = app->window().renderer().geometry();
  EXPECT_TRUE(NearColour(pixels.pixel(g.width + 1, 1), qRgb(200, 30, 30)));
  EXPECT_TRUE(NearColour(pixels.pixel(2 * g.width + 2, 2 * g.height + 2), qRgb(30, 30, 200)));
  EXPECT_TRUE(NearColour(pixels.pixel(4 * g.width - 2, 3 * g.height), qRgb(30, 30, 200)));
  EXPECT_FALSE(app->window().actions().project_list->isEnabled());
  peer().Send(Code(99) + std::string("5#7\0", 4));
  EXPECT_TRUE(WaitFor([this] { return app->window().actions().project_list->isEnabled(); }));
  EXPECT_EQ(app->pictures().limit(1), 7);
}

// Cells of a block that still wait for their frame are drawn with the
// pictures they named when their block ended, even when the next block
// empties the stores (99) and stores another picture under the same name.
TEST_F(MorvexAppTest, APictureChangeDrawsThePendingFrameFirst) {
  StartConnected();
  const std::string wall = PictureFile(qRgb(200, 30, 30), 64, 64, "BMP");
  const std::string logo = PictureFile(qRgb(30, 30, 200), 64, 64, "BMP");
  const std::string green = PictureFile(qRgb(30, 200, 30), 64, 64, "BMP");
  peer().Send(Code(1) + Code(102) + "wall\x01" + std::to_string(wall.size()) + "#BMP#" + wall +
              Code(101) + std::to_string(logo.size()) + "#BMP#logo#0#" + logo + "stored");
  ASSERT_TRUE(WaitFor([this] { return Row(0, 6) == "stored"; }));
  DrawnPixels();
  // The window thread is busy from here on (this test does not run its
  // events): the reader takes the next block, whose frame then waits.
  peer().Send(BackPictureCell("wall", 7, 2) + LargePictureCells("logo", 2, 3, 2, 1, true));
  terminal::screen::ScreenModel& m = app->window().screen();
  const auto taken = [&] {
    std::lock_guard<terminal::screen::ScreenLock> lock(m.screen_lock());
    return !m.cell(2, 2).Picture.empty();
  };
  for (int i = 0; i < 2000 && !taken(); ++i) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(taken());
  // The next block: the stores emptied, another picture under the old name.
  peer().Send(Code(99) + std::string("5#7\0", 4) + Code(102) + "wall\x01" +
              std::to_string(green.size()) + "#BMP#" + green + "\r\ndone");
  ASSERT_TRUE(WaitFor([this] { return Row(1, 4) == "done"; }));
  const QImage pixels = DrawnPixels();
  const terminal::screen::CellGeometry g = app->window().renderer().geometry();
  EXPECT_TRUE(NearColour(pixels.pixel(6 * g.width + g.width / 2, g.height + g.height / 2),
                         qRgb(200, 30, 30)))
      << "the background cell shows the picture of its block";
  EXPECT_TRUE(NearColour(pixels.pixel(g.width + g.width / 2, 2 * g.height + g.height / 2),
                         qRgb(30, 30, 200)))
      << "the large picture is still drawn";
}

TEST_F(MorvexAppTest, TheWindowStaysResponsiveAndClosesDuringAStalledCellTransfer) {
  StartConnected();
  // The transfer's first record of two, then nothing.
  peer().Send(Code(1) + Code(100) + "1#1#2#1#A\x07" + std::string(1, '\0'));
  QTest::qWait(200);
  // The window draws and takes the mouse meanwhile.
  EXPECT_FALSE(app->window().view()->grab().toImage().isNull());
  QTest::mouseMove(app->window().view(), QPoint(5, 5));
  EXPECT_EQ(Row(0, 1), " ") << "half a transfer is not shown";
  app->window().set_question([](const QString&, const QString&) { return true; });
  app->window().close();
  EXPECT_TRUE(WaitFor([this] { return !app->window().isVisible(); }));
  app->shut_down();
  EXPECT_TRUE(app->reader() == nullptr || app->reader()->ended());
}

}  // namespace
}  // namespace morvex
