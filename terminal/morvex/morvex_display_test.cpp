// The whole GUI terminal on a real display server: under Xvfb at the
// device pixel ratio that QT_SCALE_FACTOR or QT_SCREEN_SCALE_FACTORS give
// (1, 1.25, 1.5, 2), and under a Wayland compositor (weston, headless). The
// terminal starts, connects to a loopback host and draws box lines, frame
// lines and a large picture; the drawn pixels are checked at the device's
// resolution against the cell geometry: cells whole device pixels, a
// one-pixel line as wide as the ratio gives, the picture over exactly its
// cells.
//
// The display comes from HALDEN_TEST_DISPLAY ("xvfb" or "weston"); the
// test registrations set it with the scale factors.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include "platform/process.h"
#include "platform/settings_store.h"
#include "terminal/gui/screen_view.h"
#include "terminal/morvex/host_pictures_test_support.h"
#include "terminal/morvex/morvex_app.h"
#include "terminal/morvex/morvex_session_fixture.h"
#include "terminal/screen/render/box_shapes.h"
#include "terminal/screen/render/cell_renderer.h"
#include "tests/qt_app.h"
#include "tests/scoped_env.h"
#include "tests/stderr_capture.h"
#include "tests/temp_dir.h"
#include "tests/weston/weston_server.h"
#include "tests/xvfb/xvfb_server.h"
#include "tools/testhost/test_host.h"

namespace morvex {
namespace {

using namespace std::chrono_literals;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The display server of this run, started before the application object.
struct Display {
  std::unique_ptr<tests::XvfbServer> x;
  std::unique_ptr<tests::WestonServer> weston;
  bool wayland = false;

  static Display& Get() {
    static Display d;
    return d;
  }

 private:
  Display() {
    if (Env("HALDEN_TEST_DISPLAY") == "weston") {
      weston = std::make_unique<tests::WestonServer>();
      wayland = true;
      ::setenv("WAYLAND_DISPLAY", (weston->runtime_dir() + "/" + weston->socket()).c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "wayland", 1);
      ::unsetenv("DISPLAY");
    } else {
      x = std::make_unique<tests::XvfbServer>("1280x800x24");
      ::setenv("DISPLAY", x->display().c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
      // As the program runs: without OpenGL.
      ::setenv("QT_XCB_GL_INTEGRATION", "none", 1);
      ::unsetenv("WAYLAND_DISPLAY");
    }
  }
};

// The device pixel ratio this run asks Qt for.
double AskedRatio() {
  for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"}) {
    const std::string v = Env(name);
    if (!v.empty()) return std::stod(v);
  }
  return 1;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
  return testing::WaitFor(done, limit);
}

using testing::Code;
using testing::LargePictureCells;
using testing::NearColour;
using testing::PictureFile;

// The display server comes up before the toolkit does.
struct DisplayFirst {
  DisplayFirst() { Display::Get(); }
};

class MorvexDisplayTest : private DisplayFirst, public testing::MorvexSessionFixture {
 protected:
  void StartConnected() { MorvexSessionFixture::StartConnected(30s); }
  // Waits until the host has received `bytes` after what it had before.
  bool HostGets(const std::string& bytes, std::size_t after) {
    return WaitFor([&] {
      peer().ReadSome(5ms);
      return peer().received().find(bytes, after) != std::string::npos;
    });
  }
  // The host's screen taken (its last cell holds the picture) and drawn.
  void WaitDrawn() {
    terminal::screen::ScreenModel& m = app->window().screen();
    ASSERT_TRUE(WaitFor([&] {
      std::lock_guard<terminal::screen::ScreenLock> lock(m.screen_lock());
      return !m.cell(3, 5).Picture.empty() && m.dirty_rect_clean() &&
             m.drawn_cursor() == m.cursor();
    }));
    QApplication::processEvents();
  }
};

// The host's screen: box lines in row 1, frame lines around two cells of
// row 3 (style 2, the cell's edge, in light red; style 1, the text box, in
// light green), a picture stretched over 4 x 2 cells from row 5.
constexpr QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(30, 30, 200);

void SendScreen(testhost::Peer& peer) {
  const std::string picture = PictureFile(kBlue, 50, 30, "BMP");
  std::string s = Code(1) + Code(101) + std::to_string(picture.size()) + "#BMP#logo#0#" + picture;
  s += "\r\n\xC4\xC4\xC4 \xB3";  // ───  │
  // Groups 1 and 2 empty, then the four line styles, a byte that is
  // skipped, the line colour.
  s += Code(100) + "2#3#2#3#" +
       std::string(
           "\x01\x01"
           "2222\x02"
           "12\0",
           11);
  s += Code(100) + "4#3#4#3#" +
       std::string(
           "\x01\x01"
           "1111\x02"
           "10\0",
           11);
  s += LargePictureCells("logo", 1, 5, 4, 2, true);
  peer.Send(s);
}

TEST_F(MorvexDisplayTest, TheScreenIsDrawnPixelExactAtTheDeviceResolution) {
  tests::StderrCapture warnings;
  ASSERT_NO_FATAL_FAILURE(StartConnected());
  SendScreen(peer());
  ASSERT_NO_FATAL_FAILURE(WaitDrawn());
  terminal::screen::TFConsol& window = app->window();
  const double ratio = AskedRatio();
  ASSERT_DOUBLE_EQ(window.device_pixel_ratio(), ratio);

  const terminal::screen::CellGeometry g = window.renderer().geometry();
  // A one-pixel line is whole device pixels: 1 at ratio 1 and 1.25, 2 at
  // 1.5 and 2.
  const int line = ratio < 1.5 ? 1 : 2;
  EXPECT_EQ(g.line, line);
  // Text at the device's resolution: the cell is the ratio's share larger
  // than the same font's cell at ratio 1 (within the font's rounding).
  const terminal::screen::CellGeometry plain =
      terminal::screen::measure_cell(window.screen_font(), window.emulation());
  EXPECT_NEAR(g.height, plain.height * ratio, 1 + ratio);
  EXPECT_NEAR(g.width, plain.width * ratio, 1 + ratio);
  // The grid fills the client area's device pixels.
  const int device_width = static_cast<int>(window.view()->width() * ratio);
  EXPECT_EQ(window.screen().screen_cols(), device_width / g.width);

  const QImage shown = window.view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_GE(shown.width(), window.screen().screen_cols() * g.width);
  ASSERT_GE(shown.height(), 8 * g.height);
  if (const char* keep = std::getenv("HALDEN_TEST_KEEP_PNG"))
    shown.save(QString::fromLocal8Bit(keep));
  auto px = [&](int x, int y) { return shown.pixel(x, y); };
  const int w = g.width, h = g.height;

  // Box lines: one horizontal band across the three cells of "───", as
  // thick as the cell's line rule gives, and the same in every column.
  {
    const QRgb fg = px(w / 2, h + h / 2);
    int top = -1, thick = 0;
    for (int y = h; y < 2 * h; ++y)
      if (px(w / 2, y) == fg) {
        if (top < 0) top = y;
        ++thick;
      }
    EXPECT_EQ(thick, terminal::screen::box_line_width(w, h, line));
    EXPECT_GE(thick, line);
    for (int x = 0; x < 3 * w; ++x)
      for (int y = h; y < 2 * h; ++y)
        ASSERT_EQ(px(x, y) == fg, y >= top && y < top + thick)
            << "box line pixel " << x << "," << y;
  }

  // Frame lines: `line` device pixels on each side of the cell, the rest
  // of the cell white (it has no character).
  struct Frame {
    int col;
    QRgb colour;
  } frames[] = {{1, kRed}, {3, kGreen}};
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.col);
    const int x0 = f.col * w, y0 = 2 * h;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool edge = x < line || x >= w - line || y < line || y >= h - line;
        ASSERT_EQ(px(x0 + x, y0 + y), edge ? f.colour : qRgb(255, 255, 255))
            << "pixel " << x << "," << y;
      }
  }

  // The picture covers its 4 x 2 cells exactly.
  for (int y = 4 * h; y < 6 * h; ++y)
    for (int x = 0; x < 4 * w; ++x)
      ASSERT_TRUE(NearColour(px(x, y), kBlue)) << "picture pixel " << x << "," << y;
  EXPECT_FALSE(NearColour(px(4 * w, 4 * h + 1), kBlue));
  EXPECT_FALSE(NearColour(px(1, 6 * h), kBlue));

  // The mouse names the cell under it, counted in the same device pixels:
  // a click in the middle of cell (5, 3) reports column 6, row 4.
  const QPoint middle(static_cast<int>((5 * w + w / 2) / ratio),
                      static_cast<int>((3 * h + h / 2) / ratio));
  QTest::mousePress(window.view(), Qt::LeftButton, Qt::NoModifier, middle);
  QTest::mouseRelease(window.view(), Qt::LeftButton, Qt::NoModifier, middle);
  EXPECT_TRUE(peer().Expect("-11#1#6#4\x1b", 10s)) << peer().received();

  // What the X server shows is what was drawn (under Wayland a client
  // cannot read the screen).
  if (!Display::Get().wayland) {
    QWindow* top = window.windowHandle();
    ASSERT_TRUE(top);
    const QPoint at = window.view()->mapTo(&window, QPoint(0, 0));
    const QImage on_screen = top->screen()
                                 ->grabWindow(window.winId(), at.x(), at.y(),
                                              window.view()->width(), window.view()->height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
    const QRect cells(0, 0, 4 * w, 6 * h);
    // Where the view starts part of a device pixel in, the screen's pixels
    // start on the nearest whole one.
    EXPECT_EQ(on_screen.copy(cells), shown.copy(cells));
  }
  // Nothing on standard error about what the window system does not do.
  const std::string said = warnings.Text();
  EXPECT_EQ(said.find("qt.qpa"), std::string::npos) << said;
}

// The program itself, as a user starts it on this display: it connects,
// takes the screen and answers the host, twice, and is still running.
TEST_F(MorvexDisplayTest, TheProgramStartsConnectsAndDraws) {
  std::ofstream(dir.File("Morva.ini"))
      << "[main]\nSERVER=127.0.0.1\nNO_DALAY=1\nPORT=" << host.port() << "\n";
  platform::LaunchOptions options;
  options.workingDir = dir.path();
  platform::LaunchResult result;
  platform::Process morvex = platform::Process::Start(
      {platform::ExecutableDir() + "morvex", dir.File("Morva.ini")}, options, result);
  ASSERT_TRUE(result.started) << result.message;
  ASSERT_TRUE(WaitFor([&] { return peer_.load() != nullptr || !morvex.Running(); }));
  ASSERT_TRUE(peer_.load()) << "the terminal ended before it connected";
  for (int round = 0; round < 2; ++round) {
    const std::size_t before = peer().received().size();
    SendScreen(peer());
    peer().Send(Code(61));
    ASSERT_TRUE(HostGets("\x1b", before)) << "no answer in round " << round;
    ASSERT_TRUE(morvex.Running());
  }
  morvex.Terminate(2000);
}

}  // namespace
}  // namespace morvex
