/*
 * Checks the tunnel's parts alone and then the whole SSH path. The argument and script tests call
 * plain functions, and the reservation tests keep their mutexes in a private runtime folder. The
 * SshPathTest cases write an ini file, let SessionStartUp read it and start the real plink against
 * a private sshd, with a scripted Telnet host behind. They then look at the transport, the
 * messages shown, the logs and the files left over, and are skipped when the test account or sshd
 * is not available.
 */
#include "terminal/session/ssh_tunnel.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#include "terminal/session/start_up.h"
#include "terminal/session/testing/headless_front_end.h"
#include "tests/scoped_env.h"
#include "tests/server_process.h"
#include "tests/sshd_server.h"
#include "tests/temp_dir.h"
#include "tools/testhost/test_host.h"

namespace terminal::session {
namespace {

using Message = HeadlessFrontEnd::Message;

// Names that start with a dot are left out, "." and ".." among them. The tunnel's own files start
// with "morva-", so a leftover one would be listed. A folder that cannot be opened gives an empty
// list.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    ::closedir(d);
  }
  return names;
}

TEST(PlinkArguments, CarryNoPasswordAndNeverPrompt) {
  SshParameters p;
  p.address = "10.0.0.5";
  p.sshPort = 2222;
  p.telnetPort = 23;
  p.login = "ivan";
  p.password = "secret";
  p.localPort = 5001;
  const auto args = PlinkArguments(p, "/tmp/pw");
  // Compares the whole list, so the order is fixed as well, and the absence of "-hostkey" while
  // hostKey is empty.
  EXPECT_EQ(args, (std::vector<std::string>{"-P", "2222", "-ssh", "-2", "-C", "-l", "ivan",
                                            "-pwfile", "/tmp/pw", "-batch", "-N", "10.0.0.5", "-L",
                                            "5001:127.0.0.1:23"}));
  p.hostKey = "SHA256:abc";
  const auto keyed = PlinkArguments(p, "/tmp/pw");
  const auto at = std::find(keyed.begin(), keyed.end(), "-hostkey");
  ASSERT_NE(at, keyed.end());
  // plink takes the word after the flag as the key, so the two must be neighbours.
  EXPECT_EQ(*(at + 1), "SHA256:abc");
  EXPECT_EQ(std::find(keyed.begin(), keyed.end(), "secret"), keyed.end());
}

TEST(BuildSshStartScript, FillsLoginAndPasswordThenAddsTheAction) {
  struct Case {
    std::string templ, expected;
  } cases[] = {
      {"~rlogin:~w%login%`~rword:~w%pass%`", "~rlogin:~wivan`~rword:~wsecret`~wd ^%xa`"},
      {"~w%pass%`~w%login%`", "~wsecret`~wivan`~wd ^%xa`"},  // either order
      {"~w%login%`", "~wivan`~wd ^%xa`"},                    // no password place
      {"", "~wd ^%xa`"},
      {"%login%%login%", "ivan%login%~wd ^%xa`"},  // the first one only
  };
  // The action's script closes each expected text, even with an empty template, as it is appended
  // and needs no place-holder.
  for (const Case& c : cases)
    EXPECT_EQ(BuildSshStartScript(c.templ, "ivan", "secret", "~wd ^%xa`"), c.expected) << c.templ;
  // 300 characters of template alone pass the limit, so the result is cut to exactly 255.
  EXPECT_EQ(BuildSshStartScript(std::string(300, 'x'), "a", "b", "").size(), 255u);
}

class PortReservationTest : public ::testing::Test {
 protected:
  // Must stand before env, whose initializer uses its path.
  tests::TempDir dir;
  tests::ScopedEnv env{"XDG_RUNTIME_DIR", dir.path()};
};

TEST_F(PortReservationTest, TakesTheFirstPortNoTerminalOrProgramHolds) {
  const int first = tests::FreeLoopbackPort();
  // Stays alive to the end of the test, so its mutex is still held when b looks for a port.
  LocalPortReservation a(first);
  EXPECT_TRUE(a.held());
  EXPECT_EQ(a.port(), first);
  EXPECT_TRUE(platform::NamedMutex::IsHeld(LocalPortReservation::MutexName(first)));

  // Another terminal moves on to a later port.
  LocalPortReservation b(first);
  EXPECT_TRUE(b.held());
  EXPECT_GT(b.port(), first);
  // Each of the nine tries moves on by one port at most, which bounds the result.
  EXPECT_LE(b.port(), first + LocalPortReservation::kTries);
}

TEST_F(PortReservationTest, SkipsAPortAnotherProgramListensOn) {
  // The listener binds its port without taking the terminals' mutex, so the reservation obtains
  // the mutex and only the trial bind turns the port down.
  testhost::Listener other([](testhost::Peer& p, int) { p.WaitClosed(); });
  LocalPortReservation r(other.port());
  EXPECT_NE(r.port(), other.port());
  EXPECT_TRUE(r.held());
}

// A free port below the kernel's range of automatic ports (32768 and up):
// no listener bound to port 0 and no outgoing connection of a test running
// alongside can take it while plink authenticates.
int FreeForwardPort() {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Gives 20000 to 29999. The random start keeps test processes running side by side from trying
    // the same ports in the same order.
    const int port = 20000 + static_cast<int>(rd() % 10000);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Without SO_REUSEADDR this is stricter than the reservation's own probe: a port with
    // connections left in TIME_WAIT may be refused too, and another one is drawn.
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    ::close(fd);
    if (free) return port;
  }
  // After 100 failed draws any free port has to do, even one from the automatic range.
  return tests::FreeLoopbackPort();
}

// The SSH path end to end: a private sshd, the test account, the real plink,
// and a scripted Telnet host behind the tunnel.
class SshPathTest : public ::testing::Test {
 protected:
  tests::TempDir dir;
  tests::TempDir tmp;  // the terminal's temporary folder: password files go here
  tests::ScopedEnv env;
  HeadlessFrontEnd frontEnd;
  // Declared after the folders and the environment, so it is destroyed before them.
  std::unique_ptr<tests::SshdServer> sshd;
  std::string password;

  void SetUp() override {
    std::string reason;
    auto pw = tests::EnsureTestAccount(reason);
    // A skip in SetUp returns from it at once and the test body does not run, so the tests may
    // rely on password and sshd being set.
    if (!pw) GTEST_SKIP() << reason;
    password = *pw;
    sshd = std::make_unique<tests::SshdServer>();
    if (!sshd->started()) GTEST_SKIP() << sshd->reason();
    env.Set("XDG_RUNTIME_DIR", dir.path());
    env.Set("PUTTYDIR", dir.path() + "/putty");  // plink's settings stay out of the user's
    env.Set("TMPDIR", tmp.path());
  }

  // Writes a complete SSH configuration and returns its path. An empty pass leaves a gap for the
  // connect dialog; an empty hostKey leaves out the HOSTKEY line, so plink turns to its own cache.
  // The extra text comes last and may therefore open a section of its own.
  std::string Ini(int telnetPort, const std::string& pass, const std::string& hostKey,
                  const std::string& extra = "") {
    const std::string path = dir.File("Morva.ini");
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete before the path is returned. NO_DALAY=1 spares the tests the pause before
    // connecting.
    std::ofstream(path) << "[main]\nPLINK_CONN=1\nNO_DALAY=1\nLOG_FILE=" << dir.File("traffic.log")
                        << "\n[PLINK]\nSERVER=127.0.0.1\nPORT=" << sshd->port()
                        << "\nTELNET_PORT=" << telnetPort << "\nlogin=" << tests::kTestAccount
                        << "\npass=" << pass << "\nFR_LOCAL_PORT=" << FreeForwardPort()
                        << "\nExec_string=~rlogin:~w%login%`~rPassword:~w%pass%`\n"
                        << (hostKey.empty() ? "" : "HOSTKEY=" + hostKey + "\n") << extra;
    return path;
  }

  // The latest message is the one that tells why the start-up failed; with none shown the text is
  // empty.
  std::string FailureText() const {
    const auto shown = frontEnd.messages();
    return shown.empty() ? "" : shown.back().text;
  }
};

TEST_F(SshPathTest, ReachesTheHostThroughPlinkWithoutShowingThePassword) {
  testhost::ScriptedHost host(
      testhost::Script().Send("login:").Expect("go").Send("done").WaitClosed());
  // Declared outside the inner block because the process is looked for after the session's
  // destructor has run. Signal 0 sends nothing and only asks whether the process exists.
  pid_t plinkPid = -1;
  {
    SessionStartUp s(frontEnd, {Ini(host.port(), password, sshd->fingerprint())});
    ASSERT_TRUE(s.StartUp()) << FailureText() << "\n" << sshd->log();
    EXPECT_TRUE(frontEnd.messages().empty());
    EXPECT_EQ(frontEnd.connectDialogs(), 0);
    EXPECT_TRUE(s.settings().viaSsh);
    EXPECT_EQ(s.settings().server, "127.0.0.1");
    // The title names the near end of the tunnel: the port is the reserved local one, not sshd's
    // or the host's.
    EXPECT_EQ(frontEnd.titles().back(),
              "Morvex 5.4 to 127.0.0.1:" + std::to_string(s.settings().port));

    // The start script: the template filled, then the first built-in action.
    EXPECT_EQ(s.settings().startScript,
              "~rlogin:~whalden-test`~rPassword:~w" + password + "`~wd ^%xa`");

    char buf[64];
    std::size_t n = 0;
    ASSERT_TRUE(s.transport().ReceiveBlock(buf, sizeof buf, n));
    EXPECT_EQ(std::string(buf, n), "login:");
    // What the reader sends for "~w%pass%`" goes through the log masked.
    const std::string reply = password + "\r";
    ASSERT_TRUE(s.transport().SendBlock(reply.data(), reply.size()));
    ASSERT_TRUE(s.transport().SendBlock("go", 2));
    ASSERT_TRUE(s.transport().ReceiveBlock(buf, sizeof buf, n));
    EXPECT_EQ(std::string(buf, n), "done");

    // plink's command line holds no password, and its password file is gone.
    plinkPid = s.tunnel().pid();
    ASSERT_GT(plinkPid, 0);
    std::string cmdline = tests::ReadFile("/proc/" + std::to_string(plinkPid) + "/cmdline");
    // The kernel separates the arguments with zero bytes; blanks make the line readable when a
    // check fails.
    std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
    EXPECT_NE(cmdline.find("-pwfile"), std::string::npos) << cmdline;
    EXPECT_NE(cmdline.find("-batch"), std::string::npos) << cmdline;
    EXPECT_EQ(cmdline.find(password), std::string::npos) << cmdline;
    // Neither the password file nor the one for plink's messages outlives SshTunnel::Start,
    // although plink is still running here.
    EXPECT_TRUE(FilesIn(tmp.path()).empty());
  }
  // The terminal's end ends plink.
  EXPECT_NE(::kill(plinkPid, 0), 0);
  const std::string log = tests::ReadFile(dir.File("traffic.log"));
  // The password is masked while the carriage return sent after it stays in the log.
  EXPECT_NE(log.find(" Out:********\r"), std::string::npos) << log;
  EXPECT_EQ(log.find(password), std::string::npos) << log;
  EXPECT_EQ(sshd->log().find(password), std::string::npos);
}

TEST_F(SshPathTest, TheConnectDialogSuppliesWhatIsMissing) {
  testhost::ScriptedHost host(testhost::Script().Send("hi").WaitClosed());
  // The empty password keeps the settings from being complete, so the dialog has to appear. The
  // one action listed is also the default, and its script should end up in the start script.
  SessionStartUp s(frontEnd,
                   {Ini(host.port(), "", sshd->fingerprint(),
                        "[PLINK_ACTION]\nACT_COUNT=1\nACTN1=Склад\nACT1=~wsklad`\nACT_DEF=1\n")});
  ConnectDialog::Fields fields{"127.0.0.1", tests::kTestAccount, password,
                               std::to_string(sshd->port()), std::to_string(host.port())};
  // Has to be queued before StartUp, which shows the dialog and takes its answer within the call.
  frontEnd.QueueConnect({{fields, std::nullopt, false}});
  ASSERT_TRUE(s.StartUp()) << FailureText();
  EXPECT_EQ(frontEnd.connectDialogs(), 1);
  // "~wsklad`" is 8 bytes long and should be the tail of the script. The size is tested first
  // because size() - 8 would wrap around on a shorter text.
  EXPECT_TRUE(
      s.settings().startScript.size() >= 8 &&
      s.settings().startScript.compare(s.settings().startScript.size() - 8, 8, "~wsklad`") == 0)
      << s.settings().startScript;
  char buf[16];
  std::size_t n = 0;
  ASSERT_TRUE(s.transport().ReceiveBlock(buf, sizeof buf, n));
  EXPECT_EQ(std::string(buf, n), "hi");
}

// plink ends before the port opens, the start-up goes on to a connect that finds no listener, and
// the message for that failure carries what plink wrote.
TEST_F(SshPathTest, AWrongPasswordFailsWithPlinksReason) {
  testhost::ScriptedHost host(testhost::Script().WaitClosed());
  SessionStartUp s(frontEnd, {Ini(host.port(), "not-the-password", sshd->fingerprint())});
  EXPECT_FALSE(s.StartUp());
  const std::string text = FailureText();
  EXPECT_EQ(text.rfind("Ошибка при попытке подключения к серверу  !\n", 0), 0u) << text;
  EXPECT_NE(text.find("password was not accepted"), std::string::npos) << text;
  // plink's note of the login name was filtered out by ReadPlinkMessages.
  EXPECT_EQ(text.find("Using username"), std::string::npos) << text;
  EXPECT_EQ(frontEnd.closeMark(), kCloseWithoutAsking);
  // No connection reached the Telnet host, so the refusal came before any forwarding.
  EXPECT_EQ(host.listener().connections(), 0);
  EXPECT_TRUE(FilesIn(tmp.path()).empty());
}

TEST_F(SshPathTest, AHostKeyThatDoesNotMatchIsRefused) {
  testhost::ScriptedHost host(testhost::Script().WaitClosed());
  // The configured key is not the server's, so the password is right and the key alone decides the
  // outcome.
  SessionStartUp s(
      frontEnd, {Ini(host.port(), password, "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA")});
  EXPECT_FALSE(s.StartUp());
  EXPECT_NE(FailureText().find("Host key not in manually configured list"), std::string::npos)
      << FailureText();
  EXPECT_EQ(host.listener().connections(), 0);
}

TEST_F(SshPathTest, AnUnknownHostKeyIsNotAcceptedUnasked) {
  testhost::ScriptedHost host(testhost::Script().WaitClosed());
  // No HOSTKEY is set and PUTTYDIR lies in a fresh folder, so plink knows no key for this server.
  // With -batch it ends instead of asking.
  SessionStartUp s(frontEnd, {Ini(host.port(), password, "")});
  EXPECT_FALSE(s.StartUp());
  EXPECT_NE(FailureText().find("Cannot confirm a host key in batch mode"), std::string::npos)
      << FailureText();
  // The message shows the fingerprint the server offered, in the form the HOSTKEY setting takes.
  EXPECT_NE(FailureText().find(sshd->fingerprint()), std::string::npos);
  EXPECT_EQ(host.listener().connections(), 0);
}

}  // namespace
}  // namespace terminal::session
