// The pavane executable as its callers start it: the start rule around the
// watched mutex and the exit code, against a private CUPS server and store.
#include <gtest/gtest.h>
#include <signal.h>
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

namespace {

using Clock = std::chrono::steady_clock;
const char* const kKey = "Software\\Vestrel\\Morva\\ver_5.4\\";

long MsSince(Clock::time_point t) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

class PavaneProgramTest : public ::testing::Test {
 protected:
  PavaneProgramTest() {
    char pattern[] = "/tmp/pavane-program-XXXXXX";
    dir_ = mkdtemp(pattern);
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    setenv("VESTREL_REGISTRY", (dir_ + "/registry.sqlite").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    store_ = std::make_unique<platform::SettingsStore>(dir_ + "/registry.sqlite");
    store_->WriteValue(std::string(kKey) + "Pavane Result", "", "1");
    before_ = Snapshot();
  }
  ~PavaneProgramTest() override {
    if (pavane_.pid() > 0 && pavane_.Running()) pavane_.Terminate(100);
    if (holder_.pid() > 0 && holder_.Running()) holder_.Terminate(100);
    store_.reset();
    std::filesystem::remove_all(dir_);
  }

  std::string Snapshot() const { return store_->ExportRegedit4("Software"); }

  platform::Process Start(const std::vector<std::string>& argv) {
    platform::LaunchResult result;
    platform::Process p = platform::Process::Start(argv, {}, result);
    EXPECT_TRUE(result.started) << result.message;
    return p;
  }
  void StartPavane(const std::vector<std::string>& args) {
    std::vector<std::string> argv{platform::ExecutableDir() + "pavane"};
    argv.insert(argv.end(), args.begin(), args.end());
    pavane_ = Start(argv);
  }
  // Waits at most limitMs for the end of pavane; -1 when it still runs.
  int WaitForEnd(int limitMs) {
    const auto start = Clock::now();
    while (pavane_.Running()) {
      if (MsSince(start) > limitMs) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pavane_.Wait();
  }
  void HoldInAnotherProcess(const std::string& name) {
    holder_ = Start({platform::ExecutableDir() + "pavane_test_mutex_holder", name});
    const auto start = Clock::now();
    while (!platform::NamedMutex::IsHeld(name) && MsSince(start) < 10000)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(platform::NamedMutex::IsHeld(name));
  }

  std::string dir_;
  std::unique_ptr<platform::SettingsStore> store_;
  std::string before_;
  platform::Process pavane_, holder_;
};

TEST_F(PavaneProgramTest, FewerThanThreeArgumentsEndAtOnce) {
  StartPavane({"NOSINHRO", "3.7"});
  EXPECT_EQ(WaitForEnd(30000), 0);
  EXPECT_EQ(Snapshot(), before_);
}

TEST_F(PavaneProgramTest, WithoutTheCallersMutexItEndsAtOnce) {
  tests::CupsServer cups;
  StartPavane({"Print_Menu1", "3.7", kKey, "", "2"});
  EXPECT_EQ(WaitForEnd(30000), 0);
  EXPECT_EQ(Snapshot(), before_);
}

TEST_F(PavaneProgramTest, NosinhroStaysOpen) {
  tests::CupsServer cups;
  StartPavane({"NOSINHRO", "3.7", kKey, "", "2", "2"});
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // three timer periods
  EXPECT_TRUE(pavane_.Running());
  EXPECT_EQ(Snapshot(), before_);
}

TEST_F(PavaneProgramTest, EndsWhenTheCallerReleasesTheMutex) {
  tests::CupsServer cups;
  platform::NamedMutex mutex("Print_Menu1");
  ASSERT_EQ(mutex.Wait(0), platform::MutexWait::Obtained);
  StartPavane({"Print_Menu1", "3.7", kKey, "Печать", "1"});
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_TRUE(pavane_.Running());
  const auto released = Clock::now();
  mutex.Release();
  const int code = WaitForEnd(10000);
  const long ms = MsSince(released);
  std::cout << "pavane ended " << ms << " ms after the mutex was released\n";
  EXPECT_EQ(code, 0);
  // The dialog's own timing is held to a second in the form tests; here the
  // bound leaves room for a slow start on a loaded machine.
  EXPECT_LT(ms, 3000);
  EXPECT_EQ(Snapshot(), before_);
}

TEST_F(PavaneProgramTest, EndsWhenTheMutexHolderIsKilled) {
  tests::CupsServer cups;
  HoldInAnotherProcess("Print_Menu1");
  StartPavane({"Print_Menu1", "3.7", kKey, "Печать", "2"});
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_TRUE(pavane_.Running());
  const auto killed = Clock::now();
  kill(holder_.pid(), SIGKILL);
  const int code = WaitForEnd(10000);
  const long ms = MsSince(killed);
  std::cout << "pavane ended " << ms << " ms after the holder was killed\n";
  EXPECT_EQ(code, 0);
  EXPECT_LT(ms, 3000);
  EXPECT_EQ(Snapshot(), before_);
}

}  // namespace
