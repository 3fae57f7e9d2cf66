// Programs that live only while another process holds a named mutex, as
// their tests start them: the program, a helper process that holds the
// mutex (pavane_test_mutex_holder, until it is killed), and the wait for
// the program's end.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/named_mutex.h"
#include "platform/process.h"

namespace tests {

using Clock = std::chrono::steady_clock;

inline long MsSince(Clock::time_point t) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// Starts argv (argv[0] as platform::Process resolves it); the test fails
// when it does not start.
inline platform::Process StartProgram(const std::vector<std::string>& argv) {
  platform::LaunchResult result;
  platform::Process p = platform::Process::Start(argv, {}, result);
  EXPECT_TRUE(result.started) << result.message;
  return p;
}

// Waits at most limitMs for the end of p: its exit code, or -1 when it
// still runs.
inline int WaitForEnd(platform::Process& p, int limitMs) {
  const auto start = Clock::now();
  while (p.Running()) {
    if (MsSince(start) > limitMs) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return p.Wait();
}

// The helper process holding the mutex `name`, once it holds it (the test
// fails when it does not within 30 s).
inline platform::Process HoldInAnotherProcess(const std::string& name) {
  // A handle opened first keeps the holder from being the only one: the
  // only handle locks the mutex for a moment while it opens, which would
  // look like a holder before the holder really has it.
  platform::NamedMutex probe(name);
  platform::Process holder =
      StartProgram({platform::ExecutableDir() + "pavane_test_mutex_holder", name});
  const auto start = Clock::now();
  while (!probe.HeldByAnother() && MsSince(start) < 30000)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(probe.HeldByAnother());
  return holder;
}

}  // namespace tests
