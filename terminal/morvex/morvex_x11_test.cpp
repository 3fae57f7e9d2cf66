// The GUI terminal on a private X server with real X key events: the key
// table through xdotool in the US and the Russian layout (Ctrl and Alt
// letters by the physical key), marking and copying to the X clipboard
// (read back with xclip), and pasting from it.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <QApplication>
#include <QMainWindow>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/process.h"
#include "platform/settings_store.h"
#include "print/style/style_layout.h"
#include "terminal/gui/fconsol.h"
#include "terminal/gui/screen_view.h"
#include "terminal/session/close_mark.h"
#include "tests/temp_dir.h"
#include "tests/xvfb/xvfb_server.h"
#include "tools/testhost/test_host.h"

namespace {

using namespace std::chrono_literals;

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

// One X server and one Qt connection to it for the whole binary.
class XEnvironment {
 public:
  static XEnvironment& Get() {
    static XEnvironment env;
    return env;
  }
  tests::XvfbServer x{"1280x800x24"};
  std::unique_ptr<QApplication> app;

 private:
  XEnvironment() {
    ::setenv("DISPLAY", x.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "morvex_x11_test";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
  }
};

class MorvexX11Test : public ::testing::Test {
 protected:
  MorvexX11Test()
      : host([this](testhost::Peer& peer, int) {
          peer_ = &peer;
          while (!done_) std::this_thread::sleep_for(5ms);
        }) {
    XEnvironment::Get();
    ::setenv("VESTREL_REGISTRY", dir.File("registry.sqlite").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  }
  ~MorvexX11Test() override {
    if (morvex.Running()) morvex.Terminate(2000);
    done_ = true;
  }

  // The layout first: the terminal reads the keyboard map when it connects.
  void StartTerminal(const std::string& layout) {
    Shell("setxkbmap -layout " + layout + " -option -option srvrkeys:none");
    // Where the screen's cells are in the window: a window of the same
    // build laid out here, on the same server, with the same defaults.
    {
      platform::SettingsStore probe_store(dir.File("probe.sqlite"));
      terminal::screen::ScreenModel probe_model(1, 1);
      terminal::screen::TFConsol probe(probe_store, probe_model);
      probe.show();
      probe.prepare({});
      QApplication::processEvents();
      view_origin = probe.view()->mapTo(&probe, QPoint(0, 0));
      cell = probe.renderer().geometry();
      probe.set_close_mark(terminal::session::kCloseWithoutAsking);
    }
    std::ofstream(dir.File("Morva.ini"))
        << "[main]\nSERVER=127.0.0.1\nNO_DALAY=1\nPORT=" << host.port() << "\n";
    platform::LaunchOptions options;
    options.workingDir = dir.path();
    platform::LaunchResult result;
    morvex = platform::Process::Start({platform::ExecutableDir() + "morvex", dir.File("Morva.ini")},
                                      options, result);
    ASSERT_TRUE(result.started) << result.message;
    ASSERT_TRUE(host.WaitConnections(1));
    for (int i = 0; i < 1000 && !peer_.load(); ++i) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(peer_.load());
    window = tests::WaitForWindow("Morvex 5.4 to 127.0.0.1:" + std::to_string(host.port()));
    ASSERT_FALSE(window.empty());
    // Extended mode, and the text to mark.
    peer().Send(std::string("\0\x01\0\x07\x03\x02xxx\0\x07\x03\x03yyy", 16));
    tests::XdoTool("windowfocus --sync " + window);
    // The terminal is ready when a key comes back.
    ASSERT_EQ(Sent("key F12"), "99\x1b");
  }
  testhost::Peer& peer() { return *peer_.load(); }
  // Runs the xdotool commands, then F1 as a marker; what the host received
  // before the marker.
  std::string Sent(const std::string& xdotool) { return Sent(std::vector<std::string>{xdotool}); }
  // Each command is its own xdotool run ("type" takes every word after it).
  std::string Sent(const std::vector<std::string>& commands) {
    return Sent(commands, "key F1", "88\x1b");
  }
  // The same with a marker of one's own (in plain mode F1 sends nothing).
  std::string Sent(const std::vector<std::string>& commands, const std::string& marker_keys,
                   const std::string& marker) {
    for (const std::string& c : commands) tests::XdoTool(c);
    tests::XdoTool(marker_keys);
    if (!peer().Expect(marker, 10s)) return "<no marker> after " + peer().received().substr(seen_);
    const std::string all = peer().received();
    const std::string got = all.substr(seen_, all.size() - seen_ - marker.size());
    seen_ = all.size();
    return got;
  }
  std::string CellPoint(int col, int row) {
    return std::to_string(view_origin.x() + col * cell.width + 1) + " " +
           std::to_string(view_origin.y() + row * cell.height + 1);
  }

  std::atomic<testhost::Peer*> peer_{nullptr};
  std::atomic<bool> done_{false};
  tests::TempDir dir;
  testhost::Listener host;
  platform::Process morvex;
  std::string window;
  QPoint view_origin;
  terminal::screen::CellGeometry cell;
  std::size_t seen_ = 0;
};

TEST_F(MorvexX11Test, KeysMarkingAndTheClipboardInTheUsLayout) {
  StartTerminal("us");
  struct Case {
    const char* keys;
    std::string sent;
  } cases[] = {
      {"key ctrl+shift+F5", "108\x1b"},
      {"key ctrl+alt+Left", "78\x1b"},
      {"key alt+w", ""},
      {"key alt+x", "49\x1b"},
      {"key ctrl+a", "1\x1b"},
      {"key Return", "13\x1b"},
      {"key Tab", "9\x1b"},
      {"key shift+Tab", "142\x1b"},
      {"key Delete", "76\x1b"},
      {"type b", "+b\x1b"},
      {"key ctrl+alt+F3", "60\x1b"},
  };
  for (const Case& c : cases) EXPECT_EQ(Sent(c.keys), c.sent) << c.keys;

  // Mark cells (2, 1) to (5, 3): three columns of two rows.
  EXPECT_EQ(Sent("key ctrl+alt+c mousemove --window " + window + " " + CellPoint(2, 1) +
                 " mousedown 1 mousemove --window " + window + " " + CellPoint(5, 3) +
                 " mouseup 1 key Return"),
            "");
  EXPECT_EQ(Shell("xclip -o -selection clipboard"), "xxx\nyyy");
  EXPECT_EQ(Shell("xclip -o -selection primary"), "xxx\nyyy");

  Shell("printf 'a\\rb' | xclip -i -selection clipboard -loops 1 >/dev/null");
  EXPECT_EQ(Sent("key ctrl+alt+v"),
            "+a\x1b"
            "13\x1b"
            "+b\x1b");
}

// In plain mode, where the host gets nothing for them, Shift+Insert and
// Ctrl+Shift+V paste the clipboard and the middle button the primary
// selection; in extended mode they remain the host's.
TEST_F(MorvexX11Test, PasteKeysAndTheMiddleButtonInPlainMode) {
  StartTerminal("us");
  Shell("printf 'clip' | xclip -i -selection clipboard -loops 2 >/dev/null");
  Shell("printf 'sel' | xclip -i -selection primary -loops 1 >/dev/null");
  EXPECT_EQ(Sent("key shift+Insert"), "81\x1b");
  EXPECT_EQ(Sent("key ctrl+shift+v"), "22\x1b");
  const std::string plain = "key ctrl+alt+shift";
  EXPECT_EQ(Sent({plain, "key shift+Insert"}, "type z", "z"), "clip");
  EXPECT_EQ(Sent({"key ctrl+shift+v"}, "type z", "z"), "clip");
  EXPECT_EQ(
      Sent({"mousemove --window " + window + " " + CellPoint(3, 3) + " click 2"}, "type z", "z"),
      "sel");
  EXPECT_EQ(Sent({"key ctrl+v"}, "type z", "z"), "\x16");
}

// A menu opened with the mouse and closed with Escape gives the keyboard
// back to the host: the next keys are sent, not taken by the menu bar.
TEST_F(MorvexX11Test, AfterEscapeClosesAMenuKeysGoToTheHost) {
  StartTerminal("us");
  const std::string title = "30 " + std::to_string(std::max(1, view_origin.y() / 2));
  EXPECT_EQ(Sent({"mousemove --window " + window + " " + title + " click 1", "sleep 0.5",
                  "key Escape", "sleep 0.5", "type b"}),
            "+b\x1b");
}

// A settings store that cannot be opened is shown in a message box, not
// only on standard error, which a desktop user never sees.
TEST_F(MorvexX11Test, ADamagedSettingsStoreIsShownInAMessageBox) {
  const std::string damaged = dir.File("damaged.sqlite");
  std::ofstream(damaged) << std::string(4096, 'Z');
  std::ofstream(dir.File("Morva.ini")) << "[main]\nSERVER=127.0.0.1\n";
  ::setenv("VESTREL_REGISTRY", damaged.c_str(), 1);
  platform::LaunchResult result;
  morvex = platform::Process::Start({platform::ExecutableDir() + "morvex", dir.File("Morva.ini")},
                                    {}, result);
  ASSERT_TRUE(result.started) << result.message;
  EXPECT_FALSE(tests::WaitForWindow("Morvex Error").empty());
}

// A start that fails on a missing Morva.ini leaves the stored window
// settings as they were and ends with a failure status.
TEST_F(MorvexX11Test, AMissingIniKeepsTheStoredWindowAndEndsWithAFailure) {
  const std::string key = print::style::SettingsKey(print::style::kGuiVersion);
  {
    platform::SettingsStore store(dir.File("registry.sqlite"));
    platform::RegIni ini(store, key);
    ini.WriteInteger("MorvaWindow", "Font_Size", 14);
    ini.WriteInteger("MorvaWindow", "showCmd", 3);
  }
  platform::LaunchResult result;
  morvex = platform::Process::Start(
      {platform::ExecutableDir() + "morvex", dir.File("absent/Morva.ini")}, {}, result);
  ASSERT_TRUE(result.started) << result.message;
  const std::string box = tests::WaitForWindow("Morvex Error");
  ASSERT_FALSE(box.empty());
  tests::XdoTool("windowfocus --sync " + box + " key Return");
  EXPECT_NE(morvex.Wait(), 0);
  platform::SettingsStore store(dir.File("registry.sqlite"));
  platform::RegIni ini(store, key);
  EXPECT_EQ(ini.ReadInteger("MorvaWindow", "Font_Size", 0), 14);
  EXPECT_EQ(ini.ReadInteger("MorvaWindow", "showCmd", 0), 3);
}

TEST_F(MorvexX11Test, RussianLayoutLettersAndControlKeys) {
  StartTerminal("ru");
  EXPECT_EQ(Sent("type --delay 100 я"), "+\xEF\x1b");
  EXPECT_EQ(Sent("key ctrl+Cyrillic_ef"), "1\x1b");   // the key of A
  EXPECT_EQ(Sent("key ctrl+Cyrillic_es"), "3\x1b");   // the key of C
  EXPECT_EQ(Sent("key alt+Cyrillic_tse"), "");        // Alt+W has no code
  EXPECT_EQ(Sent("key alt+Cyrillic_che"), "49\x1b");  // the key of X
  // Plain mode between two switches: Ё is the single byte 240.
  EXPECT_EQ(Sent({"key ctrl+alt+shift", "type --delay 100 Ё", "key ctrl+alt+shift"}), "\xF0");
}

}  // namespace
