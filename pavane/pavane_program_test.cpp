// The pavane executable as its callers start it, on a private X server
// (Xvfb) so that the test sees its windows: the start rule around the
// watched mutex, the start errors and the exit code, against a private CUPS
// server and a private settings store.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/settings_store.h"
#include "tests/cups/cups_server.h"
#include "tests/watched_program.h"
#include "tests/xvfb/xvfb_server.h"

namespace {

using tests::Clock;
using tests::CupsServer;
using tests::MsSince;
const char* const kKey = "Software\\Vestrel\\Morva\\ver_5.4\\";

using tests::WaitForWindow;
using tests::WindowShown;
using tests::XdoTool;

// Each test starts pavane as a child process that inherits the environment set here. before_ holds
// an export of the store taken before the start, and comparing it with a later Snapshot() shows
// whether the program wrote anything.
class PavaneProgramTest : public ::testing::Test {
 protected:
  PavaneProgramTest() {
    char pattern[] = "/tmp/pavane-program-XXXXXX";
    dir_ = mkdtemp(pattern);
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    setenv("VESTREL_REGISTRY", (dir_ + "/registry.sqlite").c_str(), 1);
    setenv("DISPLAY", x_.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    store_ = std::make_unique<platform::SettingsStore>(dir_ + "/registry.sqlite");
    // A result is stored beforehand so that a deletion shows too: with no key to begin with,
    // erasing it would leave the export unchanged.
    store_->WriteValue(std::string(kKey) + "Pavane Result", "", "1");
    before_ = Snapshot();
  }
  ~PavaneProgramTest() override {
    // The programs are stopped before the store is closed and its directory removed. The pid test
    // skips a Process that was never started, such as holder_ in most tests.
    if (pavane_.pid() > 0 && pavane_.Running()) pavane_.Terminate(100);
    if (holder_.pid() > 0 && holder_.Running()) holder_.Terminate(100);
    store_.reset();
    std::filesystem::remove_all(dir_);
  }

  std::string Snapshot() const { return store_->ExportRegedit4("Software"); }

  void StartPavane(const std::vector<std::string>& args) {
    // No separator is added, so ExecutableDir() has to end with one.
    std::vector<std::string> argv{platform::ExecutableDir() + "pavane"};
    argv.insert(argv.end(), args.begin(), args.end());
    pavane_ = tests::StartProgram(argv);
  }
  int WaitForEnd(int limitMs) { return tests::WaitForEnd(pavane_, limitMs); }
  // The error box of a start check: shown instead of the dialog; answering
  // it ends the program with exit code 0, having written nothing.
  void ExpectErrorBoxThenEnd() {
    const std::string box = WaitForWindow("Pavane");
    ASSERT_FALSE(box.empty());
    // Checked while the box is still unanswered, when a dialog opened beside it would be visible.
    EXPECT_FALSE(WindowShown("Выбор принтера"));
    // --sync waits for the focus change, otherwise Return could reach another window.
    XdoTool("windowfocus --sync " + box + " key Return");
    EXPECT_EQ(WaitForEnd(30000), 0);
    EXPECT_EQ(Snapshot(), before_);
  }

  // Declared first, so the display exists when the constructor body exports its name, and goes
  // away after the other members.
  tests::XvfbServer x_;
  std::string dir_;
  std::unique_ptr<platform::SettingsStore> store_;
  std::string before_;
  platform::Process pavane_, holder_;
};

// The version alone would pass, which leaves the number of arguments as the reason to end.
TEST_F(PavaneProgramTest, FewerThanThreeArgumentsEndAtOnce) {
  StartPavane({"NOSINHRO", "3.7"});
  EXPECT_EQ(WaitForEnd(30000), 0);
  EXPECT_EQ(Snapshot(), before_);
}

// Nobody creates Print_Menu1 here. Version and printers are acceptable, so only the mutex check
// can end the program.
TEST_F(PavaneProgramTest, WithoutTheCallersMutexItEndsAtOnce) {
  CupsServer cups;
  StartPavane({"Print_Menu1", "3.7", kKey, "", "2"});
  EXPECT_EQ(WaitForEnd(30000), 0);
  EXPECT_EQ(Snapshot(), before_);
}

// 3.10 has to count as too low although 3.7 passes elsewhere: the text is compared like a decimal
// number, not as minor version ten.
TEST_F(PavaneProgramTest, OldCallerVersionShowsTheErrorAndEnds) {
  CupsServer cups;
  StartPavane({"NOSINHRO", "3.10", kKey, "", "2"});
  ExpectErrorBoxThenEnd();
}

TEST_F(PavaneProgramTest, NoPrintersShowsTheErrorAndEnds) {
  CupsServer cups(CupsServer::Queues::None);
  StartPavane({"NOSINHRO", "3.7", kKey, "", "2"});
  ExpectErrorBoxThenEnd();
}

// The caption argument carries '~' where the window title shows a space.
TEST_F(PavaneProgramTest, NosinhroStaysOpenWithTheCaptionGiven) {
  CupsServer cups;
  StartPavane({"NOSINHRO", "3.7", kKey, "Печать~отчёта", "2", "2"});
  ASSERT_FALSE(WaitForWindow("Печать отчёта").empty());
  // Long enough for a timer that took the absent mutex for a freed one to end the program.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // two timer periods
  EXPECT_TRUE(pavane_.Running());
  EXPECT_TRUE(WindowShown("Печать отчёта"));
  EXPECT_EQ(Snapshot(), before_);
}

TEST_F(PavaneProgramTest, EndsWhenTheCallerReleasesTheMutex) {
  CupsServer cups;
  platform::NamedMutex mutex("Print_Menu1");
  // The mutex must be held before the start, or pavane would obtain it itself and end at once.
  ASSERT_EQ(mutex.Wait(0), platform::MutexWait::Obtained);
  StartPavane({"Print_Menu1", "3.7", kKey, "", "1"});
  ASSERT_FALSE(WaitForWindow("Выбор принтера").empty());
  // Taken before Release() so that the time includes the release. It is only printed; the limit is
  // the 10000 ms of WaitForEnd.
  const auto released = Clock::now();
  mutex.Release();
  const int code = WaitForEnd(10000);
  const long ms = MsSince(released);
  std::cout << "pavane ended " << ms << " ms after the mutex was released\n";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Snapshot(), before_);
}

TEST_F(PavaneProgramTest, EndsWhenTheMutexHolderIsKilled) {
  CupsServer cups;
  // The holder is a separate process so that it can be killed while the test lives on.
  holder_ = tests::HoldInAnotherProcess("Print_Menu1");
  StartPavane({"Print_Menu1", "3.7", kKey, "Печать", "2"});
  ASSERT_FALSE(WaitForWindow("Печать").empty());
  const auto killed = Clock::now();
  // SIGKILL gives the holder no chance to release the mutex, so pavane must notice the death of
  // its owner.
  kill(holder_.pid(), SIGKILL);
  const int code = WaitForEnd(10000);
  const long ms = MsSince(killed);
  std::cout << "pavane ended " << ms << " ms after the holder was killed\n";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Snapshot(), before_);
}

}  // namespace
