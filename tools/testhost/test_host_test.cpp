#include "tools/testhost/test_host.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testhost {
namespace {

int ConnectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A receive error ends the loop just as end of stream does, and the bytes gathered so far are
// returned.
std::string ReadAll(int fd) {
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

TEST(ScriptedHost, PlaysItsScriptAndReportsUnmetExpectations) {
  ScriptedHost host(
      {Script().Send("hi").Expect("ab").Send("done").Drop(), Script().Expect("never").Send("x")});
  const int a = ConnectTo(host.port());
  ASSERT_GE(a, 0);
  ::send(a, "xxab", 4, 0);
  EXPECT_EQ(ReadAll(a), "hidone");
  ::close(a);

  const int b = ConnectTo(host.port());
  ::send(b, "other", 5, 0);
  ::shutdown(b, SHUT_WR);  // the terminal goes away before "never" came
  EXPECT_EQ(ReadAll(b), "");
  ::close(b);
  ASSERT_TRUE(host.WaitDone(2));
  EXPECT_EQ(host.results(), (std::vector<bool>{true, false}));
}

TEST(Listener, DropsEveryConnectionOnCue) {
  Listener listener([](Peer& p, int) { p.WaitClosed(); });
  const int a = ConnectTo(listener.port());
  // connect can succeed before the server has accepted, and DropAll can close just the connections
  // already accepted.
  ASSERT_TRUE(listener.WaitConnections(1));
  listener.DropAll();
  EXPECT_EQ(ReadAll(a), "");  // closed by the host
  ::close(a);
  EXPECT_TRUE(listener.WaitIdle());
}

}  // namespace
}  // namespace testhost

namespace testhost {
namespace {

TEST(Servers, ListenOnTheirGivenPorts) {
  // Three distinct free ports: held together, then let go.
  int ports[3];
  {
    std::vector<std::unique_ptr<Listener>> probes;
    for (int& p : ports) {
      probes.push_back(std::make_unique<Listener>([](Peer&, int) {}));
      p = probes.back()->port();
    }
  }
  DorneServer dorne(
      "pw", [](Peer&, int) {}, ports[0], ports[1]);
  SessionServer session([](Peer&, bool) {}, "7", ports[2]);
  EXPECT_EQ(dorne.loginPort(), ports[0]);
  EXPECT_EQ(dorne.sessionPort(), ports[1]);
  EXPECT_EQ(session.port(), ports[2]);
}

}  // namespace
}  // namespace testhost
