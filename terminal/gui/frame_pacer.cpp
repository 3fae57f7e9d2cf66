#include "terminal/gui/frame_pacer.h"

#include <QMetaObject>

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
    QMetaObject::invokeMethod(
        this, [this] { frame_due(); }, Qt::QueuedConnection);
  }
}

void FramePacer::frame_due() {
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
