// ConnectPlain against real Telnet servers on loopback ports: busybox's
// telnetd and inetutils' telnetd under socat.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>

#include "terminal/session/testing/headless_front_end.h"
#include "terminal/session/traffic_log.h"
#include "terminal/session/transport.h"
#include "tests/server_process.h"
#include "tests/temp_dir.h"

namespace terminal::session {
namespace {

// Printed by the login script, so seeing it proves that the server got as far as running its login
// program.
constexpr char kMarker[] = "telnet-login-ran";

class TelnetServerTest : public ::testing::Test {
 protected:
  tests::TempDir dir;
  SessionSettings settings;
  HeadlessFrontEnd frontEnd;
  TrafficLog log;
  std::unique_ptr<tests::ServerProcess> server;
  int port = 0;

  std::string LoginScript() {
    const std::string path = dir.File("login.sh");
    std::ofstream(path) << "#!/bin/sh\necho " << kMarker << "\nsleep 5\n";
    ::chmod(path.c_str(), 0700);
    return path;
  }

  // Starts the server on a free port; a port taken meanwhile is retried.
  bool Start(const std::function<std::vector<std::string>(int port)>& command) {
    // The port that was finally used comes back through the last argument, and the tests connect
    // to it.
    server = tests::StartOnFreePort(command, dir.File("server.out"), {"TERM=xterm"}, port);
    return tests::PortAccepts(port);
  }

  // Reads the session until the login program's marker arrives, answering
  // the server's option requests with refusals (the full Telnet answers
  // belong to the interpreter).
  std::string ReadUntilMarker(Transport& t) {
    // The marker is searched for in the whole text so far, so it is found even when split between
    // two blocks. The limit of 100 blocks ends the loop if it does not come.
    std::string all;
    char buf[4096];
    for (int blocks = 0; blocks < 100 && all.find(kMarker) == std::string::npos; ++blocks) {
      std::size_t n = 0;
      if (!t.ReceiveBlock(buf, sizeof buf, n)) break;
      std::string answer;
      // A request takes three bytes, FF, verb and option; the bound keeps buf[i + 2] inside the
      // block.
      for (std::size_t i = 0; i + 2 < n; ++i) {
        const auto verb = static_cast<unsigned char>(buf[i + 1]);
        if (static_cast<unsigned char>(buf[i]) == 0xFF && (verb == 0xFB || verb == 0xFD)) {
          // WILL (FB) is answered with DONT (FE) and DO (FD) with WONT (FC): FF FB 01 gives FF FE
          // 01.
          answer += {'\xFF', static_cast<char>(verb == 0xFB ? 0xFE : 0xFC), buf[i + 2]};
          i += 2;
        }
      }
      if (!answer.empty()) {
        EXPECT_TRUE(t.SendBlock(answer.data(), answer.size()));
      }
      all.append(buf, n);
    }
    return all;
  }
};

TEST_F(TelnetServerTest, ConnectPlainReachesBusyboxTelnetd) {
  const std::string script = LoginScript();
  ASSERT_TRUE(Start([&](int p) {
    return std::vector<std::string>{
        "busybox", "telnetd", "-F", "-b", "127.0.0.1:" + std::to_string(p), "-l", script};
  })) << server->Output();
  Transport t(settings, frontEnd, log);
  t.SetServer("127.0.0.1", port);
  ASSERT_TRUE(t.Connect());
  const std::string got = ReadUntilMarker(t);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(static_cast<unsigned char>(got[0]), 0xFF);  // it opens with option requests
  EXPECT_NE(got.find(kMarker), std::string::npos) << got;
}

TEST_F(TelnetServerTest, ConnectPlainReachesInetutilsTelnetd) {
  const std::string script = LoginScript();
  // With nofork telnetd gets the accepted socket itself as standard input and output, as under
  // inetd. fork keeps socat listening after a first connection.
  ASSERT_TRUE(Start([&](int p) {
    return std::vector<std::string>{
        "socat", "TCP-LISTEN:" + std::to_string(p) + ",bind=127.0.0.1,reuseaddr,fork",
        "EXEC:\"/usr/sbin/telnetd -h -E " + script + "\",nofork"};
  })) << server->Output();
  Transport t(settings, frontEnd, log);
  t.SetServer("127.0.0.1", port);
  ASSERT_TRUE(t.Connect());
  const std::string got = ReadUntilMarker(t);
  EXPECT_NE(got.find(kMarker), std::string::npos) << got;
}

}  // namespace
}  // namespace terminal::session
