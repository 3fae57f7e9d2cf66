#include "terminal/gui/frame_pacer.h"

#include <QMetaObject>
#include <algorithm>
#include <thread>

namespace terminal::screen {

using Clock = std::chrono::steady_clock;

FramePacer::FramePacer(std::function<void()> draw) : draw_(std::move(draw)) {
  set_refresh_rate(kDefaultRate);
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] { draw_now(); });
}

void FramePacer::set_refresh_rate(double hz) {
  if (!(hz >= 10 && hz <= 1000)) hz = kDefaultRate;
  interval_ = std::chrono::microseconds(static_cast<long long>(1e6 / hz));
}

void FramePacer::changes_ready() {
  const long long now =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
          .count();
  const long long before = last_ready_us_.exchange(now);
  // One call queued at a time: the frame that it brings draws whatever has
  // changed until then.
  if (!due_.exchange(true)) {
    after_quiet_.store(now - before >= interval_.count() / 4);
    if (awaiting_.load()) {
      // Taking the mutex orders this wake-up after the waiter's check.
      std::lock_guard<std::mutex> lock(arrival_mutex_);
      arrived_.notify_one();
    }
    QMetaObject::invokeMethod(
        this, [this] { frame_due(); }, Qt::QueuedConnection);
  }
}

void FramePacer::await_changes(std::chrono::microseconds limit) {
  // A near host's echo comes within this first stretch; watching for it
  // (and giving the processor away meanwhile) spares the window thread the
  // wake-up from a sleep. A later one wakes it from the condition.
  const auto spin_end = Clock::now() + std::min(limit, std::chrono::microseconds(500));
  while (!due_.load() && Clock::now() < spin_end) std::this_thread::yield();
  {
    std::unique_lock<std::mutex> lock(arrival_mutex_);
    awaiting_.store(true);
    arrived_.wait_for(lock, limit, [this] { return due_.load(); });
    awaiting_.store(false);
  }
  frame_due();
}

void FramePacer::frame_due() {
  // The frame may have been drawn already (await_changes, draw_pending).
  if (!due_.load()) return;
  const Clock::duration wait = last_draw_ + interval_ - Clock::now();
  if (wait <= Clock::duration::zero() || after_quiet_.load()) {
    draw_now();
    return;
  }
  if (!timer_.isActive())
    timer_.start(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
}

void FramePacer::draw_now() {
  // Changes from here on ask for the next frame.
  due_.store(false);
  timer_.stop();
  last_draw_ = Clock::now();
  draw_();
}

}  // namespace terminal::screen
