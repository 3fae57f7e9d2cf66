#include "terminal/session/start_up.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/bounded_read.h"
#include "platform/named_mutex.h"
#include "platform/paths.h"
#include "terminal/session/testing/headless_front_end.h"
#include "tests/scoped_env.h"
#include "tests/stderr_capture.h"
#include "tests/temp_dir.h"
#include "tools/testhost/test_host.h"

namespace terminal::session {
namespace {

using testhost::Script;
using Message = HeadlessFrontEnd::Message;

class StartUpTest : public ::testing::Test {
 protected:
  tests::TempDir dir;
  // Moves the runtime folder into the temporary one, so that mutex files of real terminals stay
  // out of the tests.
  tests::ScopedEnv env{"XDG_RUNTIME_DIR", dir.path()};
  HeadlessFrontEnd frontEnd;
  std::vector<int> pauses;

  std::string WriteIni(const std::string& text, const std::string& name = "Morva.ini") {
    const std::string path = dir.File(name);
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // path is returned.
    std::ofstream(path) << text;
    return path;
  }

  std::unique_ptr<SessionStartUp> Make(std::vector<std::string> args) {
    auto s = std::make_unique<SessionStartUp>(frontEnd, std::move(args));
    s->SetSleep([this](int ms) { pauses.push_back(ms); });
    return s;
  }
};

TEST_F(StartUpTest, AMissingIniEndsTheProgramWithItsMessageAndPath) {
  auto s = Make({dir.File("absent.ini")});
  EXPECT_FALSE(s->StartUp());
  EXPECT_EQ(
      frontEnd.messages(),
      (std::vector<Message>{{"Не найден INI файл!\n" + dir.File("absent.ini"), "Morvex Error"}}));
  EXPECT_EQ(frontEnd.closeMark(), kCloseWithoutAsking);
  EXPECT_TRUE(frontEnd.titles().empty());
}

// A file that cannot be the configuration is named with the reason; nothing
// is connected.
TEST_F(StartUpTest, AnUnusableIniEndsTheProgramWithTheReason) {
  const std::string big = dir.File("big.ini");
  {
    std::ofstream out(big);
    out << "[main]\n" << std::string(platform::kMaxConfigFileBytes, ';');
  }
  ::mkdir(dir.File("folder.ini").c_str(), 0700);
  struct Case {
    std::string path;
    std::string reason;
  } cases[] = {
      {dir.path() + "/folder.ini", "это папка"},
      {WriteIni("", "empty.ini"), "файл пуст"},
      {WriteIni(" \r\n\n", "blank.ini"), "файл пуст"},
      {WriteIni(std::string("\x7f"
                            "ELF\0\0[main]",
                            10),
                "binary.ini"),
       "это не текстовый файл"},
      {WriteIni("[other]\nx=1\n", "nomain.ini"), "в нём нет раздела [main]"},
      {big, "он больше 1 МБ"},
      {"/dev/zero", "он больше 1 МБ"},
  };
  for (const Case& c : cases) {
    HeadlessFrontEnd front;
    SessionStartUp s(front, {c.path});
    s.SetSleep([this](int ms) { pauses.push_back(ms); });
    tests::StderrCapture err;
    EXPECT_FALSE(s.StartUp()) << c.path;
    const std::string message = "INI файл " + c.path + " непригоден: " + c.reason + ".";
    EXPECT_EQ(front.messages(), (std::vector<Message>{{message, "Morvex Error"}}));
    EXPECT_EQ(err.Text(), "Morvex: " + message + "\n");
    EXPECT_EQ(front.closeMark(), kCloseWithoutAsking);
    EXPECT_TRUE(front.titles().empty()) << c.path;
  }
  EXPECT_TRUE(pauses.empty());
}

TEST_F(StartUpTest, ConnectsToATelnetHostAndPreparesTheSession) {
  testhost::ScriptedHost host(Script().Send("login:").WaitClosed());
  const std::string log = dir.File("traffic.log");
  { std::ofstream(log) << "an old session"; }
  // What a terminal killed earlier left in the runtime folder.
  const std::string stale = platform::NamedMutex::RuntimeDir() + "/MM_Sinhro%3A99999";
  // Plants both files of a mutex named MM_Sinhro:99999, with the colon written as %3A in the file
  // name. Start-up is expected to remove the pair before it creates its own mutex.
  for (const char* suffix : {".open", ".lock"}) std::ofstream(stale + suffix) << "99999";
  auto s = Make({WriteIni("[main]\nSERVER=127.0.0.1\nPORT=" + std::to_string(host.port()) +
                          "\nNO_DALAY=1\nLOG_FILE=" + log +
                          "\nMORVA_TITLE=Склад\nExec_string=~rlogin:~wuser`\n")});
  // On failure the first message shown is printed, which usually names the cause.
  ASSERT_TRUE(s->StartUp()) << (frontEnd.messages().empty() ? "" : frontEnd.messages()[0].text);
  EXPECT_TRUE(frontEnd.messages().empty());
  EXPECT_FALSE(frontEnd.closeMark().has_value());
  EXPECT_EQ(frontEnd.titles(), std::vector<std::string>{"Склад  Morvex 5.4 to 127.0.0.1:" +
                                                        std::to_string(host.port())});
  EXPECT_EQ(frontEnd.bannersShown(), 1);
  // NO_DALAY=1 suppresses the 250 ms pause.
  EXPECT_TRUE(pauses.empty());
  EXPECT_EQ(s->settings().startScript, "~rlogin:~wuser`");
  EXPECT_EQ(s->sinhroName(), "MM_Sinhro:" + std::to_string(::getpid()));
  EXPECT_TRUE(platform::NamedMutex::Exists(s->sinhroName()));
  EXPECT_FALSE(std::filesystem::exists(stale + ".open"));
  EXPECT_FALSE(std::filesystem::exists(stale + ".lock"));

  char buf[64];
  std::size_t n = 0;
  ASSERT_TRUE(s->transport().ReceiveBlock(buf, sizeof buf, n));
  EXPECT_EQ(std::string(buf, n), "login:");
  // An exact match: the text written to the file beforehand must be gone, and the received block
  // appears between its mark and the closing #.
  EXPECT_EQ(tests::ReadFile(log), " In:login: #");
}

// The pause before connecting: 250 ms unless NO_DALAY is on or a splash
// picture has already made the user wait.
TEST_F(StartUpTest, PausesBeforeConnectingUnlessTheSplashWasShown) {
  struct SplashFrontEnd : HeadlessFrontEnd {
    bool shown = false;
    bool ShowSplash(const SessionSettings&) override { return shown; }
  };
  const struct {
    bool noDelay, splash;
    std::vector<int> pauses;
  } cases[] = {{false, false, {250}}, {true, false, {}}, {false, true, {}}, {true, true, {}}};
  for (const auto& c : cases) {
    testhost::ScriptedHost host(Script().WaitClosed());
    SplashFrontEnd splashFront;
    splashFront.shown = c.splash;
    SessionStartUp s(splashFront,
                     {WriteIni("[main]\nSERVER=127.0.0.1\nPORT=" + std::to_string(host.port()) +
                               "\nNO_DALAY=" + (c.noDelay ? "1" : "0") + "\n")});
    pauses.clear();
    s.SetSleep([this](int ms) { pauses.push_back(ms); });
    ASSERT_TRUE(s.StartUp());
    EXPECT_EQ(pauses, c.pauses) << "NO_DALAY " << c.noDelay << ", splash " << c.splash;
  }
}

TEST_F(StartUpTest, ABareArgumentIsLookedUpInTheWorkingDirectory) {
  testhost::ScriptedHost host(Script().WaitClosed());
  WriteIni("[main]\nSERVER=127.0.0.1\nNO_DALAY=1\nPORT=" + std::to_string(host.port()) + "\n",
           "Other.ini");
  const std::string before = platform::WorkingDir();
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  auto s = Make({"Other.ini"});
  // The working directory belongs to the whole process, so the result is kept and the old
  // directory restored before it is checked; a failed start then cannot leave later tests in the
  // temporary folder.
  const bool ok = s->StartUp();
  ASSERT_EQ(::chdir(before.c_str()), 0);
  EXPECT_TRUE(ok);
  // Compared with the directory the session itself recorded, which may be spelled differently from
  // dir.path() if a symbolic link is involved.
  EXPECT_EQ(s->settings().iniPath, s->settings().workingDir + "/Other.ini");
}

// Without an argument: the working directory's Morva.ini, else the user's
// (~/.config/halden/), else the installation's; when none is there the
// message names every place looked in.
TEST_F(StartUpTest, WithoutAnArgumentTheIniIsLookedForInTheWorkingThenTheUsersFolder) {
  const std::string system = platform::SystemSettingsDir() + "Morva.ini";
  if (std::filesystem::exists(system)) GTEST_SKIP() << system << " is installed on this machine";
  testhost::ScriptedHost host(Script().WaitClosed());
  const std::string ini =
      "[main]\nSERVER=127.0.0.1\nNO_DALAY=1\nPORT=" + std::to_string(host.port()) + "\n";
  const std::string work = dir.File("work"), config = dir.File("config");
  std::filesystem::create_directories(work);
  std::filesystem::create_directories(config + "/halden");
  env.Set("XDG_CONFIG_HOME", config);
  const std::string before = platform::WorkingDir();
  ASSERT_EQ(::chdir(work.c_str()), 0);
  struct Step {
    bool inWork, inConfig;
    std::string used;  // "": none found
  } steps[] = {
      {false, false, ""},
      {false, true, config + "/halden/Morva.ini"},
      {true, true, work + "/Morva.ini"},
  };
  for (const Step& step : steps) {
    if (step.inWork) std::ofstream(work + "/Morva.ini") << ini;
    if (step.inConfig) std::ofstream(config + "/halden/Morva.ini") << ini;
    HeadlessFrontEnd front;
    SessionStartUp s(front, {});
    s.SetSleep([](int) {});
    const bool ok = s.StartUp();
    EXPECT_EQ(ok, !step.used.empty()) << step.used;
    if (ok) {
      EXPECT_EQ(s.settings().iniPath, step.used);
    } else {
      EXPECT_EQ(front.messages(),
                (std::vector<Message>{{"Не найден INI файл!\n" + work + "/Morva.ini\n" + config +
                                           "/halden/Morva.ini\n" + system,
                                       "Morvex Error"}}));
    }
  }
  ASSERT_EQ(::chdir(before.c_str()), 0);
}

TEST_F(StartUpTest, ReadsTheDorneSectionForServerTypeTwo) {
  // This server has two ports: the INI file names the login port, and after the connect the
  // transport must be on the session port.
  testhost::DorneServer server("pw", [](testhost::Peer& p, int) { p.WaitClosed(); });
  auto s = Make({WriteIni("[main]\nSERVER_TYPE=2\nSERVER=127.0.0.1\nNO_DALAY=1\nPORT=" +
                          std::to_string(server.loginPort()) +
                          "\n[DORNE]\nPASSWORD=pw\nSTART_PROGRAM=^ZU\n")});
  ASSERT_TRUE(s->StartUp());
  EXPECT_EQ(s->transport().port(), server.sessionPort());
  // The request reaches the server independently of this thread, so it is awaited before the count
  // is checked.
  ASSERT_TRUE(server.WaitStartRequests(1));
  ASSERT_EQ(server.startRequests().size(), 1u);
  EXPECT_NE(server.startRequests()[0].find("d ^ZU w"), std::string::npos);
}

TEST_F(StartUpTest, CancellingTheConnectDialogEndsWithoutConnecting) {
  // The [PLINK] section gives just the server, so the settings are incomplete and the dialog
  // opens.
  auto s = Make({WriteIni("[main]\nPLINK_CONN=1\nMORVA_TITLE=Склад\n[PLINK]\nSERVER=10.0.0.1\n")});
  // The first press leaves the password empty, so Submit answers with a message and the dialog
  // stays open; the second press cancels it.
  frontEnd.QueueConnect({{ConnectDialog::Fields{"10.0.0.1", "ivan", "", "22", "23"}, {}, false},
                         {std::nullopt, std::nullopt, true}});
  EXPECT_FALSE(s->StartUp());
  EXPECT_EQ(frontEnd.connectDialogs(), 1);
  EXPECT_EQ(frontEnd.messages(), (std::vector<Message>{{"Введите поле 'Password:'", "Morvex"}}));
  EXPECT_EQ(frontEnd.closeMark(), kCloseWithoutAsking);
  EXPECT_TRUE(frontEnd.titles().empty());
}

TEST_F(StartUpTest, AMissingPlinkEndsTheProgramWithItsMessage) {
  tests::TempDir emptyBin;
  tests::ScopedEnv path("PATH", emptyBin.path());
  auto s =
      Make({WriteIni("[main]\nPLINK_CONN=1\n[PLINK]\nSERVER=10.0.0.1\nPORT=22\n"
                     "TELNET_PORT=23\nlogin=ivan\npass=secret\n")});
  EXPECT_FALSE(s->StartUp());
  EXPECT_EQ(frontEnd.connectDialogs(), 0);  // every value was configured
  EXPECT_EQ(frontEnd.messages(),
            (std::vector<Message>{
                {"Не удалось SSH соединение: не найден файл plink.exe !", "Morva Error"}}));
  EXPECT_EQ(frontEnd.closeMark(), kCloseWithoutAsking);
  EXPECT_TRUE(frontEnd.titles().empty());
}

}  // namespace
}  // namespace terminal::session

namespace terminal::session {
namespace {

TEST_F(StartUpTest, OnlyAUsersCloseAsksFirst) {
  SessionStartUp s(frontEnd, {});
  EXPECT_TRUE(s.ConfirmClose(kCloseWithoutAsking));
  EXPECT_TRUE(frontEnd.questions().empty());
  frontEnd.QueueYesNo(false);
  frontEnd.QueueYesNo(true);
  EXPECT_FALSE(s.ConfirmClose(0));
  EXPECT_TRUE(s.ConfirmClose(0));
  EXPECT_EQ(frontEnd.questions(),
            (std::vector<Message>(2, {"Закончить работу Morvex?", "Morvex"})));
}

TEST_F(StartUpTest, TheConsoleProfileHasNoTunnelAndNoSessionServer) {
  testhost::ScriptedHost host(Script().Send("hi").WaitClosed());
  SessionStartUp s(
      frontEnd,
      {WriteIni("[main]\nSERVER_TYPE=3\nPLINK_CONN=1\nNO_DALAY=1\nSERVER=127.0.0.1\nPORT=" +
                std::to_string(host.port()) + "\n")},
      ProgramIdentity{"Morva", "3.14", "Morva Error", false, false});
  ASSERT_TRUE(s.StartUp());
  EXPECT_EQ(frontEnd.connectDialogs(), 0);
  EXPECT_EQ(s.settings().serverType, kServerTelnet);
  EXPECT_EQ(frontEnd.titles().back(), "Morva 3.14 to 127.0.0.1:" + std::to_string(host.port()));
  // The console terminal's configuration errors carry its own caption.
  HeadlessFrontEnd missing;
  SessionStartUp absent(missing, {dir.File("absent.ini")},
                        ProgramIdentity{"Morva", "3.14", "Morva Error", false, false});
  EXPECT_FALSE(absent.StartUp());
  EXPECT_EQ(
      missing.messages(),
      (std::vector<Message>{{"Не найден INI файл!\n" + dir.File("absent.ini"), "Morva Error"}}));
  char buf[8];
  std::size_t n = 0;
  ASSERT_TRUE(s.transport().ReceiveBlock(buf, sizeof buf, n));
  EXPECT_EQ(std::string(buf, n), "hi");
}

}  // namespace
}  // namespace terminal::session
