// The frame pacer: changes reported between two frames cost one draw, a
// change reported while a frame is drawn gets a frame of its own, a change
// after a quiet spell is drawn at once, and an unknown refresh rate means
// 60 frames a second.
#include "terminal/gui/frame_pacer.h"

#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <functional>
#include <thread>

#include "tests/qt_app.h"

namespace terminal::screen {
namespace {

using namespace std::chrono_literals;

// Keeps the window thread's events going until `done`, for a generous time.
bool WaitFor(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QTest::qWait(5);
  }
  return true;
}

TEST(FramePacer, ChangesBetweenTwoFramesAreDrawnOnce) {
  tests::QtApp();
  int draws = 0;
  FramePacer pacer([&] { ++draws; });
  for (int i = 0; i < 1000; ++i) pacer.changes_ready();
  ASSERT_TRUE(WaitFor([&] { return draws > 0; }));
  // A few frames later nothing more was drawn: there was nothing new.
  QTest::qWait(100);
  EXPECT_EQ(draws, 1);
}

TEST(FramePacer, AChangeReportedDuringADrawGetsAFrameOfItsOwn) {
  tests::QtApp();
  int draws = 0;
  FramePacer* self = nullptr;
  FramePacer pacer([&] {
    // The reader reports its next block while the window draws.
    if (++draws == 1) self->changes_ready();
  });
  self = &pacer;
  pacer.changes_ready();
  EXPECT_TRUE(WaitFor([&] { return draws == 2; }));
}

// A key's echo comes after the reader was quiet: it is drawn at once, not
// with the next frame, even just after a frame was drawn.
TEST(FramePacer, AChangeAfterAQuietSpellIsDrawnAtOnce) {
  tests::QtApp();
  int draws = 0;
  FramePacer pacer([&] { ++draws; });
  pacer.set_refresh_rate(10);  // frames 100 ms apart
  pacer.changes_ready();
  ASSERT_TRUE(WaitFor([&] { return draws == 1; }));
  QTest::qWait(40);  // quiet, and well within the frame
  pacer.changes_ready();
  QCoreApplication::processEvents();
  EXPECT_EQ(draws, 2);
}

// A frame drawn before its queued call comes (draw_pending, a key's wait
// for the echo) is not drawn a second time by that call.
TEST(FramePacer, AFrameDrawnEarlyIsNotDrawnAgainByItsQueuedCall) {
  tests::QtApp();
  int draws = 0;
  FramePacer pacer([&] { ++draws; });
  pacer.changes_ready();
  pacer.draw_pending();
  EXPECT_EQ(draws, 1);
  QTest::qWait(50);
  EXPECT_EQ(draws, 1);
}

// A typed key waits for the host's echo: changes reported by the reader
// thread during the wait are drawn before the wait returns, and drawn once.
TEST(FramePacer, ChangesDuringTheEchoWaitAreDrawnBeforeItReturns) {
  tests::QtApp();
  int draws = 0;
  FramePacer pacer([&] { ++draws; });
  pacer.set_refresh_rate(10);
  pacer.changes_ready();
  ASSERT_TRUE(WaitFor([&] { return draws == 1; }));
  QTest::qWait(40);  // a quiet spell: the echo is due at once
  for (int delay_us : {0, 300, 2000}) {
    const int before = draws;
    std::thread reader([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
      pacer.changes_ready();
    });
    // Far longer than the reader takes even on a loaded machine.
    pacer.await_changes(20s);
    reader.join();
    EXPECT_EQ(draws, before + 1) << delay_us << " us";
    QTest::qWait(50);  // the frame's queued call
    EXPECT_EQ(draws, before + 1) << delay_us << " us";
    QTest::qWait(40);
  }
}

// No echo within the wait: nothing is drawn, and a later change is drawn as
// usual.
TEST(FramePacer, AnEchoWaitWithoutChangesDrawsNothing) {
  tests::QtApp();
  int draws = 0;
  FramePacer pacer([&] { ++draws; });
  pacer.await_changes(1ms);
  EXPECT_EQ(draws, 0);
  pacer.changes_ready();
  EXPECT_TRUE(WaitFor([&] { return draws == 1; }));
}

TEST(FramePacer, RefreshRates) {
  tests::QtApp();
  struct Case {
    double hz;
    long long interval_us;
  };
  const Case cases[] = {{60, 16666}, {144, 6944},  {0, 16666},
                        {-5, 16666}, {1e9, 16666}, {30, 33333}};
  FramePacer pacer([] {});
  for (const Case& c : cases) {
    pacer.set_refresh_rate(c.hz);
    EXPECT_EQ(pacer.frame_interval().count(), c.interval_us) << c.hz << " Hz";
  }
}

}  // namespace
}  // namespace terminal::screen
