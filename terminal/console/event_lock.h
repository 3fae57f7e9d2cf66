// The lock between the console's input and a busy host. The host takes it
// with command 50 and lets go with 51 (both on the interpreter's thread);
// while it holds it, the input thread leaves key and mouse events unread in
// the terminal, so they reach the host only once it is ready for them.
#pragma once

#include <condition_variable>
#include <mutex>

namespace terminal::console {

class EventLock {
 public:
  // Command 50: taken once, however often the host repeats it.
  void HostTake() {
    std::lock_guard<std::mutex> g(mutex_);
    host_ = true;
  }
  // Command 51, and the end of the session.
  void HostRelease() {
    {
      std::lock_guard<std::mutex> g(mutex_);
      host_ = false;
    }
    changed_.notify_all();
  }
  bool HostHolds() const {
    std::lock_guard<std::mutex> g(mutex_);
    return host_;
  }
  // Waits up to timeout_ms for the host to let go; true when it is free.
  bool WaitFree(int timeout_ms) {
    std::unique_lock<std::mutex> g(mutex_);
    return changed_.wait_for(g, std::chrono::milliseconds(timeout_ms), [this] { return !host_; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool host_ = false;
};

}  // namespace terminal::console
