// The screen model's lock (screen_lock), which the interpreter, printing,
// the renderers and the windows take around what they do to the cells.
#pragma once

#include <atomic>
#include <mutex>

namespace terminal::screen {

// screen_lock: a recursive lock whose re-entry by its holder costs no
// atomic operation, since the reader takes it around long runs of small
// operations that each take it again.
class ScreenLock {
 public:
  void lock() {
    const void* me = ThreadMark();
    if (owner_.load(std::memory_order_relaxed) == me) {
      ++depth_;
      return;
    }
    mutex_.lock();
    owner_.store(me, std::memory_order_relaxed);
    depth_ = 1;
  }
  bool try_lock() {
    const void* me = ThreadMark();
    if (owner_.load(std::memory_order_relaxed) == me) {
      ++depth_;
      return true;
    }
    if (!mutex_.try_lock()) return false;
    owner_.store(me, std::memory_order_relaxed);
    depth_ = 1;
    return true;
  }
  void unlock() {
    if (--depth_ > 0) return;
    owner_.store(nullptr, std::memory_order_relaxed);
    mutex_.unlock();
  }

 private:
  // A per-thread address: cheaper to find than the thread's id.
  static const void* ThreadMark() {
    static thread_local const char mark = 0;
    return &mark;
  }

  std::mutex mutex_;
  // Only the holder writes its own mark here, so a thread that reads its
  // own mark holds the lock.
  std::atomic<const void*> owner_{nullptr};
  int depth_ = 0;
};

}  // namespace terminal::screen
