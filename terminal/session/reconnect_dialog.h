// The reconnect dialog's behaviour: a countdown that attempts a reconnect
// when it runs out, and the texts it shows. The front end draws the dialog,
// runs its one-second timer and hands the timer ticks and the two buttons
// here; it closes the dialog when closed() turns true.
#pragma once

#include <functional>
#include <string>

namespace terminal::session {

// Countdown and attempts survive between dialogs for the whole process; a
// successful reconnect resets them.
struct ReconnectState {
  static constexpr int kCountdownStart = 11;
  int countdown = kCountdownStart;
  int attempts = 0;
};

class ReconnectDialog {
 public:
  static constexpr char kCaption[] = "Morva \"Восстановление соединения\"";
  static constexpr char kHeadline[] = "Связь с сервером прервана, пытаемся восстановить...";
  static constexpr char kStatusLabel[] = "Статус: ";
  static constexpr char kAttemptsLabel[] = "Количесво попыток:";
  static constexpr char kNowButton[] = "Делать сейчас";
  static constexpr char kCancelButton[] = "Отмена";
  static constexpr int kTickMs = 1000;
  static constexpr int kSuccessPauseMs = 2000;

  // One reconnect attempt: the new socket, or -1.
  using Attempt = std::function<int()>;
  // Called whenever the texts or the buttons changed while a tick runs, so
  // the front end can repaint before the blocking attempt.
  using Changed = std::function<void()>;
  // Waits the given milliseconds (the pause after success).
  using Pause = std::function<void(int ms)>;

  ReconnectDialog(ReconnectState& state, Attempt attempt, Pause pause);

  void OnChanged(Changed changed) { changed_ = std::move(changed); }
  // A front end whose dialog must stay responsive while it shows the
  // success (so that "Отмена" counts and keys typed then stay in the dialog)
  // waits its own way.
  void OnPause(Pause pause) { pause_ = std::move(pause); }

  // Texts of LStatus and LKolTr.
  const std::string& status() const { return status_; }
  std::string attemptsText() const { return std::to_string(state_.attempts); }
  bool buttonsVisible() const { return buttonsVisible_; }
  // Whether the timer runs; the front end restarts it after each tick.
  bool timerRunning() const { return timerRunning_; }

  // One tick of the one-second timer.
  void Tick();
  // "Делать сейчас": the next tick attempts at once.
  void DoNow();
  // "Отмена".
  void Cancel();

  bool closed() const { return closed_; }
  // The socket of the successful attempt, -1 when none.
  int socket() const { return socket_; }
  // The socket of a successful attempt that "Отмена" gave up during the
  // pause after it (the caller closes it), -1 when none.
  int abandonedSocket() const { return abandoned_; }

 private:
  void Notify() {
    if (changed_) changed_();
  }

  ReconnectState& state_;
  Attempt attempt_;
  Pause pause_;
  Changed changed_;
  std::string status_;
  bool buttonsVisible_ = true;
  bool timerRunning_ = true;
  bool closed_ = false;
  int socket_ = -1;
  int abandoned_ = -1;
};

}  // namespace terminal::session
