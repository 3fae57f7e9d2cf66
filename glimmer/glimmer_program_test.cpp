// The glimmer executable as the terminal starts it, on a private X server:
// it shows only while another process holds the mutex it is given, and ends
// by itself within about a second once the mutex is free.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/named_mutex.h"
#include "platform/process.h"
#include "tests/scoped_env.h"
#include "tests/temp_dir.h"
#include "tests/watched_program.h"
#include "tests/xvfb/xvfb_server.h"

namespace {

using tests::Clock;
using tests::MsSince;
// The tests here hold this name and also pass it as the first argument, so the child watches the
// very mutex they control.
const char* const kMutex = "Morva:4242";

class GlimmerProgramTest : public ::testing::Test {
 protected:
  // The environment is set before a child is started, because a process inherits it at its start.
  // Members are destroyed in reverse order, so both process objects go before the X server, and
  // the server before the environment and the directory.
  GlimmerProgramTest() {
    env_.Set("XDG_RUNTIME_DIR", dir_.path());
    env_.Set("DISPLAY", x_.display());
    env_.Set("QT_QPA_PLATFORM", "xcb");
  }
  // A test may start neither process, one or both; a pid of 0 or less skips one that was not
  // started.
  ~GlimmerProgramTest() override {
    if (glimmer_.pid() > 0 && glimmer_.Running()) glimmer_.Terminate(100);
    if (holder_.pid() > 0 && holder_.Running()) holder_.Terminate(100);
  }

  // The program's path becomes argv[0]. It is joined without a separator, so ExecutableDir must
  // end in one.
  void StartGlimmer(const std::vector<std::string>& args) {
    std::vector<std::string> argv{platform::ExecutableDir() + "glimmer"};
    argv.insert(argv.end(), args.begin(), args.end());
    glimmer_ = tests::StartProgram(argv);
  }
  // Returns void because the ASSERT_ macros leave a function with a plain return. The mutex must
  // already be held, otherwise glimmer ends without opening its window.
  void StartShown() {
    StartGlimmer({kMutex, "Telnet_для_Halden", "Подождите", "Версия_3.14"});
    ASSERT_FALSE(tests::WaitForWindow("Form1").empty());
  }
  // The member hides the free function of the same name, hence the tests:: prefix.
  int WaitForEnd(int limitMs) { return tests::WaitForEnd(glimmer_, limitMs); }

  tests::TempDir dir_;
  tests::ScopedEnv env_;
  tests::XvfbServer x_;
  platform::Process glimmer_, holder_;
};

TEST_F(GlimmerProgramTest, WithoutArgumentsItEndsAtOnce) {
  StartGlimmer({});
  EXPECT_EQ(WaitForEnd(30000), 0);
}

TEST_F(GlimmerProgramTest, AMutexNobodyHoldsEndsItAtOnceWithoutAWindow) {
  StartGlimmer({kMutex, "Telnet_для_Halden"});
  EXPECT_EQ(WaitForEnd(30000), 0);
  EXPECT_FALSE(tests::WindowShown("Form1"));
  // After its end glimmer must not have left the mutex held, although it asked for it with a wait.
  EXPECT_FALSE(platform::NamedMutex::IsHeld(kMutex));
}

TEST_F(GlimmerProgramTest, StaysWhileHeldAndEndsWhenTheHolderIsKilled) {
  holder_ = tests::HoldInAnotherProcess(kMutex);
  StartShown();
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // two timer periods
  EXPECT_TRUE(glimmer_.Running());
  EXPECT_TRUE(tests::WindowShown("Form1"));
  // The clock is read before the kill, so the printed figure covers the whole delay. The figure is
  // printed for information; the test itself requires an end within 30 s.
  const auto killed = Clock::now();
  kill(holder_.pid(), SIGKILL);
  EXPECT_EQ(WaitForEnd(30000), 0);
  std::cout << "glimmer ended " << MsSince(killed) << " ms after the holder was killed\n";
}

TEST_F(GlimmerProgramTest, EndsWhenTheHolderReleasesTheMutex) {
  // Here the test process itself is the holder, so the release happens while the holder lives on.
  // The mutex has to be obtained before glimmer starts.
  platform::NamedMutex mutex(kMutex);
  ASSERT_EQ(mutex.Wait(0), platform::MutexWait::Obtained);
  StartShown();
  const auto released = Clock::now();
  mutex.Release();
  EXPECT_EQ(WaitForEnd(30000), 0);
  std::cout << "glimmer ended " << MsSince(released) << " ms after the mutex was released\n";
}

TEST_F(GlimmerProgramTest, EndsWhenTheHolderExits) {
  holder_ = tests::HoldInAnotherProcess(kMutex);
  StartShown();
  // Read before Terminate, so the time that call takes is part of the printed figure.
  const auto ended = Clock::now();
  holder_.Terminate(1000);
  EXPECT_EQ(WaitForEnd(30000), 0);
  std::cout << "glimmer ended " << MsSince(ended) << " ms after the holder exited\n";
}

}  // namespace
