// The reader against real peers: Telnet servers running a shell script that
// prints text and in-band commands, and the scriptable session server with
// a line that breaks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "terminal/core/terminal_core.h"
#include "terminal/screen/screen_model.h"
#include "terminal/session/reader/imp_thread.h"
#include "terminal/session/reader/transport_link.h"
#include "terminal/session/testing/headless_front_end.h"
#include "terminal/session/traffic_log.h"
#include "terminal/session/transport.h"
#include "tests/server_process.h"
#include "tests/temp_dir.h"
#include "tools/testhost/test_host.h"

namespace terminal::session {
namespace {

// The transport, with every block the reader sent kept for the test.
class RecordingTransportLink : public TransportLink {
 public:
  using TransportLink::TransportLink;
  bool SendBlock(const void* data, std::size_t length) override {
    {
      std::lock_guard<std::mutex> g(lock_);
      sent_.append(static_cast<const char*>(data), length);
    }
    return TransportLink::SendBlock(data, length);
  }
  std::string sent() const {
    std::lock_guard<std::mutex> g(lock_);
    return sent_;
  }

 private:
  mutable std::mutex lock_;
  std::string sent_;
};

class ReaderEndToEnd : public ::testing::Test {
 protected:
  ReaderEndToEnd() { screen.clear_screen(24, 7); }

  // Connects according to settings, runs the reader until the session ends.
  void RunSession(int port) {
    Transport transport(settings, frontEnd, log);
    transport.SetSleep([](int) {});
    transport.SetServer("127.0.0.1", port);
    ASSERT_TRUE(transport.Connect());
    RecordingTransportLink link(transport);
    TImpThread& reader = core.Connect(link, frontEnd, settings);
    transport.SetAfterReconnect([&] { reader.ClearHostBusy(); });
    reader.Start();
    EXPECT_TRUE(frontEnd.WaitForClose(std::chrono::seconds(20)));
    // Whatever state it is in, the reader's next receive fails for good.
    reader.RequestStop();
    frontEnd.QueueReconnect({HeadlessFrontEnd::ReconnectStep::Cancel});
    transport.Stop();
    transport.CloseConnection();
    core.Disconnect();
    sent = link.sent();
  }

  // A Telnet server on a free port running `command(port)`.
  bool StartServer(const std::function<std::vector<std::string>(int)>& command) {
    server = tests::StartOnFreePort(command, dir.File("server.out"), {"TERM=xterm"}, port);
    return tests::PortAccepts(port);
  }

  // The login program: plain text, then the host application's commands
  // (extended mode, colour, cursor, text, the screen-size query, whose
  // answer it echoes back as text) and the end of the session.
  std::string LoginScript() {
    const std::string path = dir.File("login.sh");
    std::ofstream(path)
        << "#!/bin/sh\n"
           "stty raw -echo\n"
           "printf 'plain text\\r\\n'\n"
           "printf '\\000\\001\\000\\004\\036\\000\\007\\005\\003Hi\\000\\004\\007'\n"
           "printf '\\000\\075'\n"
           "answer=$(dd bs=1 count=6 2>/dev/null)\n"
           "printf '\\000\\007\\001\\005got %s' \"$answer\"\n"
           "printf '\\000\\071\\061'\n"
           "sleep 10\n";
    ::chmod(path.c_str(), 0700);
    return path;
  }

  void ExpectScriptShown() {
    // busybox starts the login program on a new line.
    EXPECT_TRUE(screen.row_text(0, 0, 10) == "plain text" ||
                screen.row_text(1, 0, 10) == "plain text");
    EXPECT_EQ(screen.row_text(2, 4, 2), "Hi");
    EXPECT_EQ(screen.cell(4, 2).Attr, 0x1E);
    EXPECT_EQ(screen.row_text(4, 0, 10), "got 80,25 ");  // the echoed ESC is no text
    EXPECT_EQ(frontEnd.closeMark(), kCloseWithoutAsking);
  }

  tests::TempDir dir;
  SessionSettings settings;
  HeadlessFrontEnd frontEnd;
  TrafficLog log;
  terminal::core::TerminalCore core{80, 25};
  SessionState& state = core.state();
  terminal::screen::ScreenModel& screen = core.screen();
  std::unique_ptr<tests::ServerProcess> server;
  int port = 0;
  std::string sent;
};

TEST_F(ReaderEndToEnd, BusyboxTelnetd) {
  const std::string script = LoginScript();
  const std::string issue = dir.File("issue");  // no greeting of its own
  std::ofstream(issue).flush();
  ASSERT_TRUE(StartServer([&](int p) {
    return std::vector<std::string>{
        "busybox", "telnetd", "-F", "-b",  "127.0.0.1:" + std::to_string(p),
        "-f",      issue,     "-l", script};
  })) << server->Output();
  RunSession(port);
  ExpectScriptShown();
  // busybox asks DO ECHO, DO NAWS, WILL ECHO, WILL SGA.
  EXPECT_NE(sent.find("\xff\xfc\x01"), std::string::npos);  // WONT ECHO
  EXPECT_NE(sent.find("\xff\xfb\x1f"), std::string::npos);  // WILL NAWS
  EXPECT_NE(sent.find("\xff\xfd\x01"), std::string::npos);  // DO ECHO
  EXPECT_NE(sent.find("\xff\xfd\x03"), std::string::npos);  // DO SGA
}

TEST_F(ReaderEndToEnd, InetutilsTelnetdUnderSocat) {
  const std::string script = LoginScript();
  ASSERT_TRUE(StartServer([&](int p) {
    return std::vector<std::string>{
        "socat", "TCP-LISTEN:" + std::to_string(p) + ",bind=127.0.0.1,reuseaddr,fork",
        "EXEC:\"/usr/sbin/telnetd -h -E " + script + "\",nofork"};
  })) << server->Output();
  RunSession(port);
  ExpectScriptShown();
  // Everything it asks for beyond the window size is refused.
  EXPECT_NE(sent.find("\xff\xfb\x1f"), std::string::npos);  // WILL NAWS
  EXPECT_NE(sent.find("\xff\xfc\x18"), std::string::npos);  // WONT TTYPE
}

// The line breaks while the host is busy; the reconnect dialog brings it
// back (type 3: "reconnect" with the session's identifier; type 2: a plain
// connect to the session port). With KOL_TR 1 the reader reads on; with 0
// the resumed session ends at once.
// The window's message loop while a send waits: after a few rounds the
// user closes the window.
class ClosingUi : public SessionUi {
 public:
  void ProcessEvents() override { ++events; }
  bool ApplicationEnding() const override { return events.load() >= 5; }
  std::atomic<int> events{0};
};

// A host that floods the terminal with Telnet requests and never reads
// what comes back: the reader's answers fill the line, and then the keys
// the window sends would wait for the host for ever. The window must keep
// handling its events (so that the close goes through) and the session
// ends cleanly.
TEST_F(ReaderEndToEnd, HostThatFloodsAndNeverReadsLeavesTheWindowResponsive) {
  std::atomic<bool> stop{false};
  testhost::Listener host([&](testhost::Peer& p, int) {
    std::string flood;
    for (int i = 0; i < 4000; ++i)
      flood +=
          "\xff\xfd\x18"
          "text ";
    while (!stop.load() && p.Send(flood)) {
    }
  });
  Transport transport(settings, frontEnd, log);
  transport.SetServer("127.0.0.1", host.port());
  ASSERT_TRUE(transport.Connect());
  TransportLink link(transport);
  const CommandTable commands = StandardCommands();
  ClosingUi ui;
  TImpThread reader(TImpThread::Parts{screen, link, frontEnd, settings, state, commands, &ui});
  reader.Start();

  // Should a send hang after all, the line is cut so that the test ends.
  std::mutex m;
  std::condition_variable done;
  bool windowDone = false, watchdogFired = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(m);
    if (!done.wait_for(lock, std::chrono::seconds(60), [&] { return windowDone; })) {
      watchdogFired = true;
      transport.CloseConnection();
    }
  });
  // The window thread: pastes of text until its sends have waited long
  // enough for the user to close the window.
  const std::string paste(4096, 'k');
  for (int i = 0; i < 100000 && !ui.ApplicationEnding(); ++i) reader.SendToHost(paste);
  {
    std::lock_guard<std::mutex> lock(m);
    windowDone = true;
  }
  done.notify_all();
  watchdog.join();
  EXPECT_FALSE(watchdogFired) << "a send from the window hung";
  EXPECT_GE(ui.events.load(), 5) << "the window handled its events while the send waited";

  stop.store(true);
  reader.RequestStop();
  transport.Stop();
  transport.CloseConnection();
}

struct BrokenLineCase {
  int serverType;
  long kolTr;
};

void PrintTo(const BrokenLineCase& c, std::ostream* os) {
  *os << "type " << c.serverType << ", KOL_TR " << c.kolTr;
}

class BrokenLine : public ReaderEndToEnd, public ::testing::WithParamInterface<BrokenLineCase> {};

TEST_P(BrokenLine, IsResumedByTheReconnectDialog) {
  const BrokenLineCase c = GetParam();
  auto play = [](testhost::Peer& p, bool resumed) {
    if (!resumed) {
      p.Send(std::string("before\0\x01\0\x32", 10));
      if (p.Expect("999\x1b")) p.Close();  // busy, then the line breaks
      return;
    }
    p.Send(std::string("\r\nafter\0\x39\x31", 11));
    p.WaitClosed();
  };
  std::unique_ptr<testhost::SessionServer> sessionServer;
  std::unique_ptr<testhost::DorneServer> dorne;
  int hostPort = 0;
  if (c.serverType == kServerSession) {
    sessionServer = std::make_unique<testhost::SessionServer>(play);
    hostPort = sessionServer->port();
  } else {
    dorne = std::make_unique<testhost::DorneServer>(
        "secret", [play](testhost::Peer& p, int index) { play(p, index > 0); });
    settings.dorne.password = "secret";
    hostPort = dorne->loginPort();
  }
  settings.serverType = c.serverType;
  settings.kolTr = c.kolTr;
  settings.showSocketError = true;
  frontEnd.QueueReconnect({HeadlessFrontEnd::ReconnectStep::DoNow});
  RunSession(hostPort);
  EXPECT_EQ(screen.row_text(0, 0, 6), "before");
  EXPECT_FALSE(state.HostBusy());  // cleared by the reconnect
  EXPECT_EQ(frontEnd.reconnectDialogs(), 1);
  if (sessionServer) {
    ASSERT_GE(sessionServer->requests().size(), 2u);
    EXPECT_EQ(sessionServer->requests()[1].verb, "reconnect");
  } else {
    EXPECT_TRUE(dorne->sessionListener().WaitConnections(2));  // the reconnect's plain connect
  }
  if (c.kolTr > 0) {
    EXPECT_EQ(screen.row_text(1, 0, 5), "after");
    EXPECT_TRUE(frontEnd.messages().empty());
  } else {
    EXPECT_EQ(screen.row_text(1, 0, 5), "     ");
    const auto messages = frontEnd.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Ошибка при чтении из сокета");
  }
  EXPECT_EQ(frontEnd.closeMark(), kCloseWithoutAsking);
}

INSTANTIATE_TEST_SUITE_P(ServerTypes, BrokenLine,
                         ::testing::Values(BrokenLineCase{kServerSession, 1},
                                           BrokenLineCase{kServerSession, 0},
                                           BrokenLineCase{kServerDorne, 1},
                                           BrokenLineCase{kServerDorne, 0}),
                         [](const ::testing::TestParamInfo<BrokenLineCase>& info) {
                           return "Type" + std::to_string(info.param.serverType) + "KolTr" +
                                  std::to_string(info.param.kolTr);
                         });

}  // namespace
}  // namespace terminal::session
