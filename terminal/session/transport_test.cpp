/*
 * Runs Transport against scripted hosts on real local sockets and checks what reaches the host,
 * the user and the traffic log. The fixture's socket layer can make the next sends or receives
 * fail, its sleep function records waits instead of waiting, and its headless front end collects
 * messages and plays queued dialog answers. The first tests cover connecting and the session
 * server, the Dorne tests cover the login, and two parameterised suites go through the retry and
 * reconnect rules by server type and KOL_TR. Failures are armed after the connection is made, so
 * that they hit the block under test and not the handshake.
 */
#include "terminal/session/transport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/codepage.h"
#include "terminal/session/testing/headless_front_end.h"
#include "terminal/session/traffic_log.h"
#include "tests/file_size_limit.h"
#include "tests/server_process.h"
#include "tests/temp_dir.h"
#include "tools/testhost/test_host.h"

namespace terminal::session {
namespace {

using testhost::Peer;
using testhost::Script;
using Step = HeadlessFrontEnd::ReconnectStep;
using namespace std::chrono_literals;

// N counts the literal's own closing zero, which is dropped. Zeros inside are kept, where a
// std::string made from a plain pointer would stop at the first.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

// Real sockets, with the first chosen sends and receives failing.
class FlakySockets : public SocketApi {
 public:
  // How many of the next calls fail; each failure counts down by one, and at 0 calls go to the
  // real socket again.
  int failSends = 0;
  int failReceives = 0;
  // Counts calls, the failed ones included, so tests can compare it with the number of attempts.
  int sends = 0;
  int receives = 0;

  ssize_t Send(int fd, const void* data, std::size_t length) override {
    ++sends;
    if (failSends > 0) {
      --failSends;
      errno = ECONNRESET;
      return -1;
    }
    return SocketApi::Send(fd, data, length);
  }
  ssize_t Receive(int fd, void* buffer, std::size_t capacity) override {
    ++receives;
    // Fails before the real socket is touched, so bytes the host has sent stay queued and a later
    // attempt still gets them.
    if (failReceives > 0) {
      --failReceives;
      errno = ECONNRESET;
      return -1;
    }
    return SocketApi::Receive(fd, buffer, capacity);
  }
};

class TransportTest : public ::testing::Test {
 protected:
  // Transport keeps references to the settings, front end, log and sockets. Members are destroyed
  // in reverse order, so the transport, declared last, goes before the things it refers to.
  SessionSettings settings;
  HeadlessFrontEnd frontEnd;
  TrafficLog log;
  FlakySockets sockets;
  tests::TempDir dir;
  // The milliseconds of each wait asked for, in order; no time really passes.
  std::vector<int> sleeps;
  std::unique_ptr<Transport> transport;

  // A second call replaces the transport and so closes the earlier one's socket; references from
  // earlier calls are then no longer valid. Nothing is connected yet.
  Transport& Make(int serverType, int port, const std::string& address = "127.0.0.1") {
    settings.serverType = serverType;
    settings.server = address;
    transport = std::make_unique<Transport>(settings, frontEnd, log, sockets);
    transport->SetSleep([this](int ms) { sleeps.push_back(ms); });
    transport->SetServer(address, port);
    return *transport;
  }

  // Returns one block, which may be less than the host sent in one go, or "<failed>", a text none
  // of the scripts send.
  std::string Receive(Transport& t) {
    char buf[256];
    std::size_t n = 0;
    if (!t.ReceiveBlock(buf, sizeof buf, n)) return "<failed>";
    return std::string(buf, n);
  }
};

TEST_F(TransportTest, PlainConnectSendsAndReceivesAndLogsBoth) {
  testhost::ScriptedHost host(Script().Send("Hello\r\n").Expect("key").Send("bye").WaitClosed());
  ASSERT_TRUE(log.Open(dir.File("t.log")));
  Transport& t = Make(kServerTelnet, host.port());
  ASSERT_TRUE(t.Connect());
  EXPECT_EQ(Receive(t), "Hello\r\n");
  EXPECT_TRUE(t.SendBlock("key", 3));
  EXPECT_EQ(Receive(t), "bye");
  // The script ends by waiting for the close, so without this the host would not finish and
  // WaitDone would not succeed.
  t.CloseConnection();
  EXPECT_EQ(t.socket(), -1);
  ASSERT_TRUE(host.WaitDone(1));
  EXPECT_TRUE(host.results()[0]);
  // Received records end in " #" and sent ones have no end mark, hence " Out:key" runs straight
  // into the next " In:".
  EXPECT_EQ(tests::ReadFile(dir.File("t.log")), " In:Hello\r\n # Out:key In:bye #");
}

// The log's disk fills up: one message naming the file, the log stops and
// the session goes on receiving and sending.
TEST_F(TransportTest, TrafficLogOnAFullDiskIsShownOnceAndTheSessionGoesOn) {
  // Two blocks of 3000 bytes do not fit the 4096-byte limit below: the first record fits, with
  // 3000 bytes plus its marks, and the log fails while the second block is being recorded.
  const std::string block(3000, 'h');
  testhost::ScriptedHost host(
      Script().Send(block).Expect("key").Send(block).Expect("more").Send("bye").WaitClosed());
  const std::string path = dir.File("t.log");
  ASSERT_TRUE(log.Open(path));
  Transport& t = Make(kServerTelnet, host.port());
  ASSERT_TRUE(t.Connect());
  {
    // The limit is confined to this scope, so that the checks after it run without it.
    tests::ScopedFileSizeLimit full(4096);
    std::string got;
    while (got.size() < block.size()) got += Receive(t);
    // The log still works here; this send and the one after the second block show that the session
    // does not depend on it.
    EXPECT_TRUE(t.SendBlock("key", 3));
    got.clear();
    while (got.size() < block.size()) got += Receive(t);
    EXPECT_TRUE(t.SendBlock("more", 4));
    // A further receive after the failure: had the message not been taken once and for all, a
    // second one would show up in the count below.
    EXPECT_EQ(Receive(t), "bye");
  }
  ASSERT_EQ(frontEnd.messages().size(), 1u);
  EXPECT_EQ(frontEnd.messages()[0].text,
            "Не удалось записать журнал обмена " + path + ": на диске нет места. Журнал отключён.");
  EXPECT_FALSE(log.enabled());
  t.CloseConnection();
  ASSERT_TRUE(host.WaitDone(1));
  EXPECT_TRUE(host.results()[0]);
}

// Connect itself stays silent about these failures; the message is left to the caller through
// ReportSocketError.
TEST_F(TransportTest, AddressesThatDoNotReachAHostFailWithoutAMessage) {
  testhost::ScriptedHost host(Script().WaitClosed());
  // The host listens on the local machine, yet "localhost" must not reach it, as names are not
  // looked up. The last text has five parts instead of four.
  for (const std::string address : {"localhost", "no.such.host", "", "1.2.3.4.5"}) {
    Transport& t = Make(kServerTelnet, host.port(), address);
    EXPECT_FALSE(t.Connect()) << address;
    EXPECT_TRUE(frontEnd.messages().empty());
  }
  // No connection arrived, so the attempts ended at the address and not at the host.
  EXPECT_EQ(host.listener().connections(), 0);
  // A dotted address where nobody listens fails the same way.
  tests::RefusingPort refusing;
  ASSERT_TRUE(refusing.held());
  EXPECT_FALSE(Make(kServerTelnet, refusing.port()).Connect());
  EXPECT_TRUE(frontEnd.messages().empty());
}

// A connect that fails for the network's reasons.
class UnreachableSockets : public SocketApi {
 public:
  int error = 0;
  // Only the connect is replaced: sockets are really created and closed, and the error chosen by
  // the test is what ConnectSocket finds in errno.
  int Connect(int, std::uint32_t, int) override {
    errno = error;
    return -1;
  }
};

// The connect failure keeps its text and names the reason and the port on
// a second line.
TEST_F(TransportTest, TheConnectFailureSaysWhy) {
  // The message after a failed connect to address:port through `api`.
  auto shown = [&](SocketApi& api, const std::string& address, int port) {
    // A front end of its own for each call, so the count of messages is not mixed with earlier
    // ones.
    HeadlessFrontEnd fe;
    // The message names settings.server, while the connect uses the address given to SetServer;
    // both have to be set to the same text.
    settings.server = address;
    Transport t(settings, fe, log, api);
    t.SetServer(address, port);
    if (t.Connect()) return std::string("<connected>");
    t.ReportSocketError(kErrorConnect);
    // The texts in angle brackets match no expected message, so a connect that succeeds or a
    // missing message fails the comparison and says which it was.
    return fe.messages().size() == 1 ? fe.messages()[0].text : std::string("<no message>");
  };
  const std::string first = "Ошибка при попытке подключения к серверу ";
  tests::RefusingPort refusing;
  ASSERT_TRUE(refusing.held());
  EXPECT_EQ(
      shown(sockets, "127.0.0.1", refusing.port()),
      first + "127.0.0.1 !\nПорт " + std::to_string(refusing.port()) + ": в подключении отказано");
  // A host name does not parse, so no connect is tried and the second line names no port.
  EXPECT_EQ(
      shown(sockets, "halden.example", 23),
      first + "halden.example !\nАдрес сервера должен быть записан четырьмя числами через точку");
  struct Case {
    int error;
    const char* reason;
  } cases[] = {
      {ETIMEDOUT, "Порт 23: сервер не ответил"},
      {EHOSTUNREACH, "Порт 23: нет маршрута к серверу"},
      {ENETUNREACH, "Порт 23: сеть недоступна"},
      {ECONNREFUSED, "Порт 23: в подключении отказано"},
  };
  for (const Case& c : cases) {
    UnreachableSockets unreachable;
    unreachable.error = c.error;
    EXPECT_EQ(shown(unreachable, "10.1.2.3", 23), first + "10.1.2.3 !\n" + c.reason) << c.error;
  }
}

TEST_F(TransportTest, APeerThatClosesEndsATelnetSession) {
  testhost::ScriptedHost host(Script().Send("x").Drop());
  Transport& t = Make(kServerTelnet, host.port());
  ASSERT_TRUE(t.Connect());
  EXPECT_EQ(Receive(t), "x");
  // The closed line gives a receive of 0 bytes, which fails. This server type is not a resuming
  // one, so no reconnect dialog opens.
  EXPECT_EQ(Receive(t), "<failed>");
  EXPECT_EQ(frontEnd.reconnectDialogs(), 0);
}

TEST_F(TransportTest, SessionServerGivesTheIdentifierOfItsOkReply) {
  // The host's first output comes right behind the reply.
  testhost::SessionServer server([](Peer& p, bool) {
    p.Send("hello");
    p.WaitClosed();
  });
  settings.reconnectTimeout = 7;
  Transport& t = Make(kServerSession, server.port());
  ASSERT_TRUE(t.Connect());
  EXPECT_EQ(t.sessionId(), "42");
  // "hello" may already be queued when the reply is read. It arrives whole because the reply is
  // taken only up to its CR.
  EXPECT_EQ(Receive(t), "hello");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].verb, "connect");
  // The setting of 7 goes out multiplied by 1000.
  EXPECT_EQ(server.requests()[0].argument, "7000");

  // ReconnectSession returns a socket without making it current, so the transport will not close
  // it and the test has to.
  const int again = t.ReconnectSession();
  ASSERT_GE(again, 0);
  ::close(again);
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[1].verb, "reconnect");
  EXPECT_EQ(server.requests()[1].argument, "42");
  EXPECT_TRUE(frontEnd.messages().empty());
}

TEST_F(TransportTest, SessionServerRefusalShowsTheReplyFromItsEighthByte) {
  testhost::SessionServer server([](Peer& p, bool) { p.WaitClosed(); });
  // The prefix "error: " is seven bytes long, so the text shown starts at the eighth. It is sent
  // as 1251 bytes and must come back as UTF-8, without the CR.
  server.SetConnectReply(
      "error: " + platform::FromUtf8(platform::CodePage::Cp1251, "сервер занят") + "\r");
  server.SetReconnectReply("error: no session\r");
  Transport& t = Make(kServerSession, server.port());
  EXPECT_FALSE(t.Connect());
  // Called directly, without the dialog; the refused connect left no identifier, but the server's
  // refusal is still shown.
  EXPECT_EQ(t.ReconnectSession(), -1);
  const auto shown = frontEnd.messages();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "сервер занят");
  EXPECT_EQ(shown[0].caption, "Morvex Error");
  EXPECT_EQ(shown[1].text, "no session");
}

// --- Dorne -----------------------------------------------------------------

class DorneTest : public TransportTest {
 protected:
  void SetUp() override {
    settings.dorne.serverType = "2";
    settings.dorne.version = "5";
    settings.dorne.nameSpace = "USER";
    settings.dorne.password = "wrong";
    settings.dorne.reconnectTimeout = "30";
    settings.dorne.aliveTime = "60";
    settings.dorne.startProgram = "^ZU";
    settings.dorne.bufferLen = "4096";
  }
};

TEST_F(DorneTest, LogsInAndMovesToTheSessionPort) {
  testhost::DorneServer server("secret", [](Peer& p, int) {
    p.Send("welcome");
    p.WaitClosed();
  });
  settings.dorne.password = "secret";
  ASSERT_TRUE(log.Open(dir.File("t.log")));
  Transport& t = Make(kServerDorne, server.loginPort());
  ASSERT_TRUE(t.Connect());
  // The port has moved from the login port to the one in the server's reply.
  EXPECT_EQ(t.port(), server.sessionPort());
  EXPECT_EQ(Receive(t), "welcome");

  // Nine values with eight zero bytes between them. Bytes drops the literal's own closing zero, so
  // nothing follows "30", as the request demands.
  const std::string request = Bytes(
      "1\0"
      "2\0"
      "5\0"
      "MORVA\0"
      "secret\0"
      "USER\0"
      "4096\0"
      "60\0"
      "30");
  ASSERT_EQ(server.loginRequests(), std::vector<std::string>{request});
  // The start request is the last step of Connect and has no reply to wait for, so the server may
  // record it a little later.
  ASSERT_TRUE(server.WaitStartRequests(1));
  // Here the closing zero is written out because it belongs to the request. The split after \x01
  // keeps "0d" from being read as part of the hex escape.
  const std::string start = Bytes(
      "\x01"
      "0d ^ZU w $C(0,57,49,0) h\0");
  ASSERT_EQ(server.startRequests(), std::vector<std::string>{start});
  EXPECT_TRUE(frontEnd.messages().empty());

  const std::string logged = tests::ReadFile(dir.File("t.log"));
  // The password went to the server, as checked above, but the log has the mask in its place.
  EXPECT_EQ(logged.find("secret"), std::string::npos);
  EXPECT_NE(logged.find(Bytes("MORVA\0********\0USER")), std::string::npos);
}

TEST_F(DorneTest, APortReplyWithTextAfterTheNumberStillMoves) {
  testhost::DorneServer server("secret", [](Peer& p, int) {
    p.Send("s");
    p.WaitClosed();
  });
  // The digits end at "x", so the text and the zero byte after them do not change the port.
  server.SetPortReply(std::to_string(server.sessionPort()) + Bytes("xyz\0more"));
  settings.dorne.password = "secret";
  Transport& t = Make(kServerDorne, server.loginPort());
  ASSERT_TRUE(t.Connect());
  EXPECT_EQ(t.port(), server.sessionPort());
  EXPECT_EQ(Receive(t), "s");
}

TEST_F(DorneTest, AReplyWithoutAPortFailsQuietly) {
  testhost::DorneServer server("secret", [](Peer& p, int) { p.WaitClosed(); });
  // Without leading digits the port is read as 0, and the connect to it fails before the session
  // port sees anything.
  server.SetPortReply("no port here");
  settings.dorne.password = "secret";
  EXPECT_FALSE(Make(kServerDorne, server.loginPort()).Connect());
  EXPECT_TRUE(frontEnd.messages().empty());
  EXPECT_EQ(server.sessionListener().connections(), 0);
}

TEST_F(DorneTest, WrongPasswordAsksAgainWithTheDialog) {
  testhost::DorneServer server("secret", [](Peer& p, int) { p.WaitClosed(); });
  // The first login sends "wrong" from the settings; the dialog then supplies this one for the
  // second login.
  frontEnd.QueuePassword("secret");
  Transport& t = Make(kServerDorne, server.loginPort());
  ASSERT_TRUE(t.Connect());
  EXPECT_EQ(server.passwords(), (std::vector<std::string>{"wrong", "secret"}));
  EXPECT_EQ(frontEnd.passwordDialogs(), 1);
  EXPECT_EQ(frontEnd.messages(),
            (std::vector<HeadlessFrontEnd::Message>{{"Не верный пароль!", "Morva Error"}}));
  // The accepted password replaces the one in the settings.
  EXPECT_EQ(settings.dorne.password, "secret");
}

TEST_F(DorneTest, ThreeWrongPasswordsEndSilentlyAfterTwoDialogs) {
  testhost::DorneServer server("secret", [](Peer& p, int) { p.WaitClosed(); });
  // Two answers are enough for three logins, since the first uses the password from the settings.
  // The third refusal returns before the message and the dialog, which gives two of each.
  frontEnd.QueuePassword("bad1");
  frontEnd.QueuePassword("bad2");
  Transport& t = Make(kServerDorne, server.loginPort());
  EXPECT_FALSE(t.Connect());
  EXPECT_EQ(server.passwords(), (std::vector<std::string>{"wrong", "bad1", "bad2"}));
  EXPECT_EQ(frontEnd.passwordDialogs(), 2);
  EXPECT_EQ(frontEnd.messages().size(), 2u);
  EXPECT_EQ(server.sessionListener().connections(), 0);
}

TEST_F(DorneTest, CancelledPasswordDialogFails) {
  testhost::DorneServer server("secret", [](Peer& p, int) { p.WaitClosed(); });
  // An empty optional is a cancelled dialog; the login then ends without a second request.
  frontEnd.QueuePassword(std::nullopt);
  EXPECT_FALSE(Make(kServerDorne, server.loginPort()).Connect());
  EXPECT_EQ(server.loginRequests().size(), 1u);
}

TEST_F(DorneTest, RefusalShowsTheServersText) {
  testhost::DorneServer server("secret", [](Peer& p, int) { p.WaitClosed(); });
  server.Refuse(platform::FromUtf8(platform::CodePage::Cp1251, "Сервер закрыт"));
  settings.dorne.password = "secret";
  EXPECT_FALSE(Make(kServerDorne, server.loginPort()).Connect());
  // Dorne messages carry the caption "Morva Error", unlike those of the session server, which use
  // the caption that can be set.
  EXPECT_EQ(frontEnd.messages(),
            (std::vector<HeadlessFrontEnd::Message>{{"Сервер закрыт", "Morva Error"}}));
  EXPECT_EQ(server.sessionListener().connections(), 0);
}

// --- Retry and reconnect rules --------------------------------------------

struct SendCase {
  // failures is how many sends are made to fail; attempts is the expected number of calls to Send,
  // and waits the expected number of one-second sleeps.
  int serverType;
  long kolTr;
  int failures;
  bool sent;
  int attempts;
  int waits;
};

// Lets a failed case be named by its values in the test output.
std::ostream& operator<<(std::ostream& out, const SendCase& c) {
  return out << "type " << c.serverType << ", KOL_TR " << c.kolTr << ", " << c.failures
             << " failures";
}

class SendRetry : public TransportTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendRetry, FollowsTheAttemptRules) {
  const SendCase c = GetParam();
  testhost::ScriptedHost host(Script().WaitClosed());
  settings.kolTr = c.kolTr;
  Transport& t = Make(c.serverType, host.port());
  // A plain connect for all types, so no login or handshake adds to the count of sends and one
  // simple host serves every case.
  t.SetSocket(t.ConnectPlain());
  ASSERT_GE(t.socket(), 0);
  sockets.failSends = c.failures;
  EXPECT_EQ(t.SendBlock("abc", 3), c.sent);
  EXPECT_EQ(sockets.sends, c.attempts);
  // Both the number of waits and their length are checked.
  EXPECT_EQ(sleeps, std::vector<int>(c.waits, 1000));
}

// In the case {1, 3, 5} the count reaches 3 and the send gives up with two failures left. In {2,
// 1, 6} each failure waits and sets the count back to 0, so the seventh call succeeds after six
// waits.
INSTANTIATE_TEST_SUITE_P(Transport, SendRetry,
                         ::testing::Values(
                             // KOL_TR 0: one attempt everywhere; types 2 and 3 wait a second first.
                             SendCase{1, 0, 1, false, 1, 0}, SendCase{2, 0, 1, false, 1, 1},
                             SendCase{3, 0, 1, false, 1, 1}, SendCase{5, 0, 1, false, 1, 0},
                             // KOL_TR >= 1: other types make KOL_TR attempts.
                             SendCase{1, 3, 2, true, 3, 0}, SendCase{1, 3, 5, false, 3, 0},
                             SendCase{4, 2, 5, false, 2, 0},
                             // KOL_TR >= 1: types 2 and 3 go on every second until it works.
                             SendCase{2, 1, 6, true, 7, 6}, SendCase{3, 2, 4, true, 5, 4},
                             // Success at once: no retry.
                             SendCase{1, 0, 0, true, 1, 0}, SendCase{3, 5, 0, true, 1, 0}));

TEST_F(TransportTest, SendRetryTakesTheSocketAReconnectPutInPlace) {
  testhost::ScriptedHost host(Script().Expect("abc").Send("ok").WaitClosed());
  settings.kolTr = 1;
  Transport& t = Make(kServerSession, host.port());
  t.SetSocket(123456);  // not a socket: every send fails
  const int replacement = t.ConnectPlain();
  ASSERT_GE(replacement, 0);
  // The third wait stands in for a reconnect on another thread. Three sends fail on the bad
  // descriptor, and the fourth uses the replacement, because SendBlock reads the current socket
  // again after each wait.
  t.SetSleep([&](int) {
    sleeps.push_back(1000);
    if (sleeps.size() == 3) t.SetSocket(replacement);
  });
  EXPECT_TRUE(t.SendBlock("abc", 3));
  EXPECT_EQ(sleeps.size(), 3u);
  EXPECT_EQ(Receive(t), "ok");
}

// failures is how many receives are made to fail; received tells whether the block arrives in the
// end, and dialogs how many reconnect dialogs are expected.
struct ReceiveCase {
  int serverType;
  long kolTr;
  int failures;
  bool reconnects;  // the dialog's attempt succeeds
  bool received;
  int dialogs;
};

std::ostream& operator<<(std::ostream& out, const ReceiveCase& c) {
  return out << "type " << c.serverType << ", KOL_TR " << c.kolTr << ", " << c.failures
             << " failures" << (c.reconnects ? ", reconnects" : "");
}

class ReceiveRetry : public TransportTest, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(ReceiveRetry, FollowsTheAttemptAndReconnectRules) {
  const ReceiveCase c = GetParam();
  // Every connection (and every resumed one) starts with "data".
  testhost::ScriptedHost plain(Script().Send("data").WaitClosed());
  testhost::SessionServer resuming([](Peer& p, bool) {
    p.Send("data");
    p.WaitClosed();
  });
  // Affects resuming only; the first connect of the session below is still accepted.
  if (!c.reconnects) resuming.SetReconnectReply("error: gone\r");
  settings.kolTr = c.kolTr;
  const int port = c.serverType == kServerSession ? resuming.port() : plain.port();
  Transport& t = Make(c.serverType, port);
  int afterReconnect = 0;
  t.SetAfterReconnect([&] { ++afterReconnect; });
  // Type 3 needs the full connect, because the identifier from its reply is sent when
  // reconnecting. The other types reconnect with a plain connect and need no login here.
  if (c.serverType == kServerSession) {
    ASSERT_TRUE(t.Connect());
  } else {
    t.SetSocket(t.ConnectPlain());
  }
  ASSERT_GE(t.socket(), 0);
  // The login port refuses from now on; it stays bound so that a parallel
  // test's server cannot take it and receive the reconnect attempts.
  std::unique_ptr<tests::RefusingPort> refusing;
  if (c.serverType == kServerDorne && !c.reconnects) {
    plain.listener().Stop();
    refusing = std::make_unique<tests::RefusingPort>(port);
    ASSERT_TRUE(refusing->held());
  }
  // Press "Делать сейчас", then let the timer run; a failing dialog is cancelled.
  frontEnd.QueueReconnect(c.reconnects ? std::vector<Step>{Step::DoNow, Step::Tick}
                                       : std::vector<Step>{Step::DoNow, Step::Tick, Step::Cancel});
  // The handshake of type 3 has already received once, so the check below uses the difference.
  const int before = sockets.receives;
  sockets.failReceives = c.failures;
  EXPECT_EQ(Receive(t), c.received ? "data" : "<failed>");
  EXPECT_EQ(frontEnd.reconnectDialogs(), c.dialogs);
  // The hook runs once for each successful reconnect and not at all after a cancelled dialog.
  EXPECT_EQ(afterReconnect, c.dialogs > 0 && c.reconnects ? c.dialogs : 0);
  if (!IsResumingServer(c.serverType)) {
    // The tries stop at KOL_TR or at the first success: KOL_TR 3 with 2 failures gives min(3, 3) =
    // 3, with 5 failures min(3, 6) = 3, and KOL_TR 0 still makes one.
    EXPECT_EQ(sockets.receives - before, c.kolTr > 0 ? std::min<long>(c.kolTr, c.failures + 1) : 1);
  }
  if (c.dialogs > 0 && c.reconnects) {
    EXPECT_NE(t.socket(), -1);
    // After a success the state is back at its start values, ready for the next break.
    EXPECT_EQ(t.reconnectState().countdown, 11);
    EXPECT_EQ(t.reconnectState().attempts, 0);
  }
  if (c.dialogs > 0 && !c.reconnects) {
    // The old socket was closed before the dialog opened, so a cancelled dialog leaves none. The
    // one attempt it made stays counted.
    EXPECT_EQ(t.socket(), -1);
    EXPECT_EQ(t.reconnectState().attempts, 1);
  }
}

// In {2, 2, 2} both failures open a dialog and reconnect, the tries start again at 0, and the
// third receive gets "data". In {2, 0, 1} the reconnect works too, but 0 < 0 ends the loop, so the
// receive fails.
INSTANTIATE_TEST_SUITE_P(
    Transport, ReceiveRetry,
    ::testing::Values(
        // Type 1: KOL_TR attempts, no dialog.
        ReceiveCase{1, 0, 1, false, false, 0}, ReceiveCase{1, 3, 2, false, true, 0},
        ReceiveCase{1, 3, 5, false, false, 0}, ReceiveCase{1, 0, 0, false, true, 0},
        // Types 2 and 3, KOL_TR 0: a reconnect happens, but the session ends.
        ReceiveCase{2, 0, 1, true, false, 1}, ReceiveCase{3, 0, 1, true, false, 1},
        // KOL_TR >= 1: reading resumes on the new connection.
        ReceiveCase{2, 1, 1, true, true, 1}, ReceiveCase{3, 1, 1, true, true, 1},
        ReceiveCase{2, 2, 2, true, true, 2},
        // A cancelled dialog ends the session.
        ReceiveCase{2, 1, 1, false, false, 1}, ReceiveCase{3, 1, 1, false, false, 1}));

TEST_F(TransportTest, ABrokenSessionServerLineIsResumedWithTheSameIdentifier) {
  std::atomic<int> sessions{0};
  testhost::SessionServer server([&](Peer& p, bool reconnected) {
    ++sessions;
    p.Send(reconnected ? "resumed" : "first");
    if (!reconnected)
      p.Close();  // the line breaks
    else
      p.WaitClosed();
  });
  settings.kolTr = 1;
  Transport& t = Make(kServerSession, server.port());
  ASSERT_TRUE(t.Connect());
  // One second passes, then the user asks for the attempt at once, and the next tick makes it.
  // This gives the statuses 11, 10 and connecting checked below.
  frontEnd.QueueReconnect({Step::Tick, Step::DoNow, Step::Tick});
  EXPECT_EQ(Receive(t), "first");
  EXPECT_EQ(Receive(t), "resumed");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].verb, "reconnect");
  // The identifier from the first connect is sent again, which is how the server knows the
  // session.
  EXPECT_EQ(requests[1].argument, "42");
  const auto statuses = frontEnd.reconnectStatuses();
  ASSERT_GE(statuses.size(), 3u);
  EXPECT_EQ(statuses[0], "До повторного соединения 11 сек");
  EXPECT_EQ(statuses[1], "До повторного соединения 10 сек");
  EXPECT_EQ(statuses[2], "Соединение с сервером...");
  EXPECT_EQ(statuses.back(), "Связь с сервером восстановлена!");
  // The single wait of two seconds comes from the reconnect; the receive loop itself does not
  // sleep.
  EXPECT_EQ(sleeps, std::vector<int>{2000});
}

TEST_F(TransportTest, ReconnectOnTheDorneSessionPortUsesAPlainConnect) {
  testhost::ScriptedHost session({Script().Send("one").Drop(), Script().Send("two").WaitClosed()});
  settings.kolTr = 1;
  Transport& t = Make(kServerDorne, session.port());
  // Stands for the state after a login, when the transport's port is already the session port.
  t.SetSocket(t.ConnectPlain());
  frontEnd.QueueReconnect({Step::DoNow, Step::Tick});
  EXPECT_EQ(Receive(t), "one");
  EXPECT_EQ(Receive(t), "two");
  // The second connection went to the same port and got the second script, with no login request
  // in between.
  EXPECT_EQ(session.listener().connections(), 2);
}

// Codes 1 and 5 appear even with the setting off, code 2 not even with it on, and 3, 4 and the
// unknown 9 follow the setting. With SSH the server text is empty, which leaves two spaces before
// the "!".
TEST_F(TransportTest, ReportSocketErrorShowsWhatItsCodeAndTheSettingAllow) {
  struct Case {
    int code;
    bool showSocketError;
    bool viaSsh;
    const char* text;  // nullptr: nothing shown
  } cases[] = {
      {1, false, false, "Ошибка при попытке подключения к серверу 10.1.2.3 !"},
      {1, false, true, "Ошибка при попытке подключения к серверу  !"},
      {2, true, false, nullptr},
      {3, false, false, nullptr},
      {3, true, false, "Ошибка при чтении из сокета"},
      {4, false, false, nullptr},
      {4, true, false, "Ошибка при попытке записать в сокет"},
      {5, false, false, "Не найден INI файл!"},
      {9, false, false, nullptr},
      {9, true, false,
       "Произошла необрабатываемая ошибка. За дополнительной информацией обратитесь к "
       "разработчику."},
  };
  for (const Case& c : cases) {
    HeadlessFrontEnd fe;
    SessionSettings s;
    s.server = "10.1.2.3";
    s.showSocketError = c.showSocketError;
    s.viaSsh = c.viaSsh;
    // No connect is made, so there is no failure reason and the message for code 1 has no second
    // line.
    Transport t(s, fe, log);
    t.ReportSocketError(c.code);
    const auto shown = fe.messages();
    if (!c.text) {
      EXPECT_TRUE(shown.empty()) << c.code;
    } else {
      ASSERT_EQ(shown.size(), 1u) << c.code;
      EXPECT_EQ(shown[0].text, c.text);
      EXPECT_EQ(shown[0].caption, "Morvex Error");
    }
  }
}

}  // namespace
}  // namespace terminal::session
