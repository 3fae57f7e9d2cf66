// The console terminal's end of run, asked for by the window's close, a
// signal or the end of input: a flag that every box and wait of the run
// looks at, and the waits it cuts short.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace terminal::console {

class RunEnding {
 public:
  void Request() {
    ending_.store(true);
    changed_.notify_all();
  }
  bool requested() const { return ending_.load(); }
  // Waits `ms` milliseconds unless the end is asked for meanwhile.
  void WaitUnlessRequested(int ms) {
    std::unique_lock<std::mutex> g(mutex_);
    changed_.wait_for(g, std::chrono::milliseconds(ms), [this] { return ending_.load(); });
  }

 private:
  std::atomic<bool> ending_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace terminal::console
