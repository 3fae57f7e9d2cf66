// Draws the screen's changes at the display's pace: at most once per frame
// of the screen's refresh rate while changes keep coming, and at once when
// nothing has been drawn for a frame or the changes come after a quiet
// spell of the reader (a quarter of a frame without any), so that a key's
// echo shows at once while a long stream costs one draw per frame instead
// of one per received block.
//
// changes_ready() may be called from any thread (the reader calls it at the
// end of every block); the drawing runs on the thread the pacer lives on,
// the window thread.
#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace terminal::screen {

class FramePacer : public QObject {
  Q_OBJECT

 public:
  static constexpr double kDefaultRate = 60.0;  // frames per second when the screen's is unknown

  // `draw` draws every change made so far.
  explicit FramePacer(std::function<void()> draw);

  // The display's refresh rate in frames per second; a rate that is not
  // a plausible one (0 when unknown) means kDefaultRate.
  void set_refresh_rate(double hz);
  std::chrono::microseconds frame_interval() const { return interval_; }

  // There are changes to draw. Any thread; returns at once.
  void changes_ready();
  // Changes wait for a frame; any thread.
  bool pending() const { return due_.load(); }
  // Draws the changes that wait now, if any (the pacer's thread).
  void draw_pending() {
    if (due_.load()) draw_now();
  }
  // Waits at most `limit` for changes (the host's echo of a key just sent)
  // and draws them as a frame due now would be drawn, without a turn of the
  // event loop in between; returns at once when changes already wait.
  // The pacer's thread.
  void await_changes(std::chrono::microseconds limit);

 private:
  void frame_due();
  void draw_now();

  std::function<void()> draw_;
  std::atomic<bool> due_{false};  // a frame is asked for and not yet drawn
  // When changes_ready() was last called (steady clock, microseconds), and
  // whether the frame asked for now followed a quiet spell.
  std::atomic<long long> last_ready_us_{0};
  std::atomic<bool> after_quiet_{false};
  // await_changes() sleeps on arrived_ while awaiting_ is set.
  std::atomic<bool> awaiting_{false};
  std::mutex arrival_mutex_;
  std::condition_variable arrived_;
  QTimer timer_;
  std::chrono::steady_clock::time_point last_draw_{};
  std::chrono::microseconds interval_{};
};

}  // namespace terminal::screen
