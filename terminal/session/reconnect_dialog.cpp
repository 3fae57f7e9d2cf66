/*
 * Counts timer ticks down to a blocking reconnect attempt, then either closes with the new socket
 * or starts the countdown again.
 */
#include "terminal/session/reconnect_dialog.h"

namespace terminal::session {
namespace {

std::string CountdownText(int countdown) {
  return "До повторного соединения " + std::to_string(countdown) + " сек";
}

}  // namespace

ReconnectDialog::ReconnectDialog(ReconnectState& state, Attempt attempt, Pause pause)
    : state_(state),
      attempt_(std::move(attempt)),
      pause_(std::move(pause)),
      status_(CountdownText(state.countdown)) {}

void ReconnectDialog::Tick() {
  if (closed_) return;
  timerRunning_ = false;
  // From 11, the eleventh tick reaches 0 and attempts.
  --state_.countdown;
  if (state_.countdown <= 0) {
    status_ = "Соединение с сервером...";
    buttonsVisible_ = false;
    Notify();
    const int socket = attempt_();
    buttonsVisible_ = true;
    if (socket >= 0) {
      socket_ = socket;
      status_ = "Связь с сервером восстановлена!";
      Notify();
      if (pause_) pause_(kSuccessPauseMs);
      // Writes through the reference into the caller's state, so the next dialog starts at 11 with
      // no attempts.
      state_ = ReconnectState{};
      // closed_ was false when this tick began, so Cancel() must have run from inside one of the
      // callbacks.
      if (closed_) {  // "Отмена" during the pause: the session ends after all
        abandoned_ = socket_;
        socket_ = -1;
      }
      closed_ = true;
      return;
    }
    status_ = "Нет связи с сервером";
    state_.countdown = ReconnectState::kCountdownStart;
    ++state_.attempts;
  }
  status_ = CountdownText(state_.countdown);
  timerRunning_ = true;
  Notify();
}

void ReconnectDialog::DoNow() {
  // The next tick takes 0 to -1, which still passes the <= 0 test.
  if (!closed_) state_.countdown = 0;
}

void ReconnectDialog::Cancel() { closed_ = true; }

}  // namespace terminal::session
