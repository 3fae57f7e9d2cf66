// The terminal's core against the demo host on a loopback port, for tests:
// the host serves one connection at a time, the reader runs on its own
// thread and the test reads the screen as the host draws it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/codepage.h"
#include "terminal/core/terminal_core.h"
#include "terminal/screen/screen_model.h"
#include "terminal/session/reader/imp_thread.h"
#include "terminal/session/testing/headless_front_end.h"
#include "terminal/session/traffic_log.h"
#include "terminal/session/transport.h"
#include "tools/demo-host/demo_app.h"
#include "tools/testhost/test_host.h"

namespace demohost {

class DemoSessionTest : public ::testing::Test {
 protected:
  // Starts the demo host and connects the reader to it.
  void StartSession() {
    testhost::Script script;
    script.Call([this](testhost::Peer& peer) { app.Serve(peer, false); });
    host = std::make_unique<testhost::ScriptedHost>(script);
    Connect(host->port());
  }
  void Connect(int port) {
    screen.clear_screen(24, 7);
    transport.SetSleep([](int) {});
    transport.SetServer("127.0.0.1", port);
    ASSERT_TRUE(transport.Connect());
    transport.SetAfterReconnect([this] { reader.ClearHostBusy(); });
    reader.Start();
  }
  void TearDown() override {
    reader.RequestStop();
    transport.Stop();
    transport.CloseConnection();
    core.Disconnect();  // joins the reader before the test's parts go
  }

  static std::string Cp866(const std::string& utf8) {
    return platform::FromUtf8(platform::CodePage::Cp866, utf8);
  }
  // The row that shows the text, or -1.
  int RowOf(const std::string& utf8) {
    const std::string bytes = Cp866(utf8);
    for (int y = 0; y < screen.screen_rows(); ++y)
      if (screen.row_text(y).find(bytes) != std::string::npos) return y;
    return -1;
  }
  // Waits until the screen shows the text (the host answers over a socket);
  // on failure the screen's rows go into the message.
  bool WaitFor(const std::string& utf8) {
    using namespace std::chrono_literals;
    for (auto end = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < end;) {
      if (RowOf(utf8) >= 0) return true;
      std::this_thread::sleep_for(5ms);
    }
    std::string rows;
    for (int y = 0; y < screen.screen_rows(); ++y)
      rows += platform::ToUtf8(platform::CodePage::Cp866, screen.row_text(y)) + "\n";
    ADD_FAILURE() << "not on the screen: " << utf8 << "\n" << rows;
    return false;
  }
  // A key's message in extended mode.
  void Key(const std::string& code) { reader.SendToHost(code + "\x1b"); }
  void EnterApplication() {
    ASSERT_TRUE(WaitFor("Нажмите Enter"));
    reader.SendToHost("\r");  // plain mode: Enter is the byte 13
    ASSERT_TRUE(WaitFor("Главное меню"));
  }

  DemoApp app{1};
  std::unique_ptr<testhost::ScriptedHost> host;
  terminal::session::SessionSettings settings;
  terminal::session::HeadlessFrontEnd frontEnd;
  terminal::session::TrafficLog log;
  terminal::session::Transport transport{settings, frontEnd, log};
  terminal::core::TerminalCore core{80, 25};
  terminal::session::TImpThread& reader = core.Connect(transport, frontEnd, settings);
  terminal::session::SessionState& state = core.state();
  terminal::screen::ScreenModel& screen = core.screen();
};

}  // namespace demohost
