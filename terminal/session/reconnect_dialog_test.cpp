/*
 * Drives the dialog by calling Tick directly, with lambdas that hand out queued sockets and record
 * pauses, so no real timer, connection or wait is involved. The fixture owns the ReconnectState,
 * which lets one test pass it from a cancelled dialog to the next.
 */
#include "terminal/session/reconnect_dialog.h"

#include <gtest/gtest.h>

#include <vector>

namespace terminal::session {
namespace {

// A reconnect dialog whose attempts give the queued results, with a fake
// clock that records the pauses.
struct Fixture {
  ReconnectState state;
  std::vector<int> results;  // socket per attempt, in order
  int attempts = 0;
  std::vector<int> pauses;
  std::vector<std::string> statuses;

  // The lambdas capture this fixture and the dialog refers to its state, so the fixture must stay
  // in place and outlive the dialog. Returning the dialog by value is fine, as nothing points back
  // to it yet.
  ReconnectDialog Make() {
    ReconnectDialog d(
        state,
        [this] { return attempts < static_cast<int>(results.size()) ? results[attempts++] : -1; },
        [this](int ms) { pauses.push_back(ms); });
    return d;
  }
};

TEST(ReconnectDialog, CountsDownElevenTicksBeforeTheFirstAttempt) {
  Fixture f;
  f.results = {-1};
  ReconnectDialog d = f.Make();
  EXPECT_EQ(d.status(), "До повторного соединения 11 сек");
  // Ten ticks take the countdown from 11 to 1 without an attempt; the eleventh, below, reaches 0.
  for (int i = 10; i >= 1; --i) {
    d.Tick();
    EXPECT_EQ(d.status(), "До повторного соединения " + std::to_string(i) + " сек");
    EXPECT_TRUE(d.timerRunning());
  }
  EXPECT_EQ(f.attempts, 0);
  std::vector<std::string> seen;
  // Registered only now, so `seen` starts with the text shown just before the blocking attempt.
  d.OnChanged([&] { seen.push_back(d.status() + (d.buttonsVisible() ? "" : " (no buttons)")); });
  d.Tick();
  EXPECT_EQ(f.attempts, 1);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "Соединение с сервером... (no buttons)");
  EXPECT_EQ(d.status(), "До повторного соединения 11 сек");
  EXPECT_EQ(d.attemptsText(), "1");
  EXPECT_TRUE(d.buttonsVisible());
  EXPECT_FALSE(d.closed());
}

TEST(ReconnectDialog, DoNowAttemptsAtTheNextTick) {
  Fixture f;
  f.results = {-1, -1};
  ReconnectDialog d = f.Make();
  d.Tick();
  d.DoNow();
  EXPECT_EQ(f.attempts, 0);
  d.Tick();
  EXPECT_EQ(f.attempts, 1);
  // The failure set the countdown back to 11, so without this call the next tick would only show
  // 10.
  d.DoNow();
  d.Tick();
  EXPECT_EQ(f.attempts, 2);
  EXPECT_EQ(d.attemptsText(), "2");
}

TEST(ReconnectDialog, SuccessClosesResetsTheStateAndPausesTwoSeconds) {
  Fixture f;
  f.results = {-1, 17};
  {
    ReconnectDialog d = f.Make();
    d.DoNow();
    d.Tick();  // fails
    d.Cancel();
    EXPECT_TRUE(d.closed());
    EXPECT_EQ(d.socket(), -1);
  }
  // The state survives into the next dialog.
  EXPECT_EQ(f.state.attempts, 1);
  // From 3, two ticks leave 1 and make no attempt. The third reaches 0 and takes the queued 17.
  f.state.countdown = 3;
  ReconnectDialog d = f.Make();
  EXPECT_EQ(d.status(), "До повторного соединения 3 сек");
  d.Tick();
  d.Tick();
  EXPECT_EQ(f.attempts, 1);
  d.Tick();
  EXPECT_EQ(f.attempts, 2);
  EXPECT_TRUE(d.closed());
  EXPECT_EQ(d.socket(), 17);
  EXPECT_EQ(d.status(), "Связь с сервером восстановлена!");
  // One entry only, because the failed attempt does not pause.
  EXPECT_EQ(f.pauses, std::vector<int>{ReconnectDialog::kSuccessPauseMs});
  EXPECT_EQ(f.state.countdown, 11);
  EXPECT_EQ(f.state.attempts, 0);
}

}  // namespace
}  // namespace terminal::session
