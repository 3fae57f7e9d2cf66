/*
 * Plays the user for tests that have no window. Answers are queued beforehand and used up in
 * order, one entry per question or dialog, while what the session shows is recorded and handed out
 * as copies. A dialog with nothing queued ends in a refusal: no, or cancel. mutex_ guards the
 * queues and records, so a test may look at them while a session runs on another thread; it is not
 * recursive and must be released before calling anything that locks it again.
 */
#include "terminal/session/testing/headless_front_end.h"

#include "terminal/session/reconnect_dialog.h"

namespace terminal::session {

void HeadlessFrontEnd::QueueYesNo(bool answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  yesNo_.push_back(answer);
}

void HeadlessFrontEnd::QueueConnect(std::vector<ConnectPress> presses) {
  std::lock_guard<std::mutex> lock(mutex_);
  connect_.push_back(std::move(presses));
}

void HeadlessFrontEnd::QueuePassword(std::optional<std::string> password) {
  std::lock_guard<std::mutex> lock(mutex_);
  passwords_.push_back(std::move(password));
}

void HeadlessFrontEnd::QueueReconnect(std::vector<ReconnectStep> steps) {
  std::lock_guard<std::mutex> lock(mutex_);
  reconnect_.push_back(std::move(steps));
}

std::vector<HeadlessFrontEnd::Message> HeadlessFrontEnd::messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

std::vector<HeadlessFrontEnd::Message> HeadlessFrontEnd::questions() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return questions_;
}

std::vector<std::string> HeadlessFrontEnd::titles() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return titles_;
}

std::vector<std::string> HeadlessFrontEnd::reconnectStatuses() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reconnectStatuses_;
}

int HeadlessFrontEnd::connectDialogs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connectDialogs_;
}

int HeadlessFrontEnd::passwordDialogs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return passwordDialogs_;
}

int HeadlessFrontEnd::reconnectDialogs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reconnectDialogs_;
}

int HeadlessFrontEnd::bannersShown() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return banners_;
}

std::optional<int> HeadlessFrontEnd::closeMark() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closeMark_;
}

// Returns at once if the window is already closed, and false if the time runs out first. The
// condition also filters out spurious wake-ups.
bool HeadlessFrontEnd::WaitForClose(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return closed_.wait_for(lock, timeout, [this] { return closeMark_.has_value(); });
}

void HeadlessFrontEnd::ShowMessage(const std::string& text, const std::string& caption) {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.push_back({text, caption});
}

bool HeadlessFrontEnd::AskYesNo(const std::string& text, const std::string& caption) {
  std::lock_guard<std::mutex> lock(mutex_);
  questions_.push_back({text, caption});
  if (yesNo_.empty()) return false;
  const bool answer = yesNo_.front();
  yesNo_.pop_front();
  return answer;
}

bool HeadlessFrontEnd::ShowConnectDialog(ConnectDialog& dialog) {
  std::vector<ConnectPress> presses;
  {
    // The presses are moved out in a scope of their own because ShowMessage below takes the same
    // mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    ++connectDialogs_;
    if (!connect_.empty()) {
      presses = std::move(connect_.front());
      connect_.pop_front();
    }
  }
  for (const ConnectPress& press : presses) {
    if (press.cancel) return false;
    // Fields or an action left out of a press keep what the dialog already has.
    if (press.fields) dialog.fields() = *press.fields;
    if (press.action) dialog.SelectAction(*press.action);
    // A message means the input was refused and the dialog stays open for the next press; running
    // out of presses counts as cancelling.
    const auto message = dialog.Submit();
    if (!message) return true;
    ShowMessage(*message, "Morvex");
  }
  return false;
}

bool HeadlessFrontEnd::AskPassword(std::string& password) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++passwordDialogs_;
  // An empty queue and a queued nullopt both cancel, but just the latter has an entry to remove.
  if (passwords_.empty() || !passwords_.front()) {
    if (!passwords_.empty()) passwords_.pop_front();
    return false;
  }
  password = *passwords_.front();
  passwords_.pop_front();
  return true;
}

void HeadlessFrontEnd::OnReconnectStatus(std::function<void(const std::string&)> seen) {
  std::lock_guard<std::mutex> lock(mutex_);
  statusSeen_ = std::move(seen);
}

void HeadlessFrontEnd::ShowReconnectDialog(ReconnectDialog& dialog) {
  std::vector<ReconnectStep> steps;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++reconnectDialogs_;
    // The opening status is recorded here; later ones arrive through OnChanged.
    reconnectStatuses_.push_back(dialog.status());
    if (!reconnect_.empty()) {
      steps = std::move(reconnect_.front());
      reconnect_.pop_front();
    }
  }
  dialog.OnChanged([this, &dialog] {
    std::function<void(const std::string&)> seen;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      reconnectStatuses_.push_back(dialog.status());
      // Copied so that it can run after the lock is released; the callback may then use this
      // object's getters without deadlock.
      seen = statusSeen_;
    }
    if (seen) seen(dialog.status());
  });
  std::size_t next = 0;
  int idle = 0;
  // Queued steps are played first, then plain ticks. After kMaxIdleTicks of those the dialog is
  // cancelled, so a dialog that does not close by itself cannot hang the test.
  while (!dialog.closed()) {
    ReconnectStep step = ReconnectStep::Tick;
    if (next < steps.size()) {
      step = steps[next++];
    } else if (++idle > kMaxIdleTicks) {
      dialog.Cancel();
      break;
    }
    switch (step) {
      case ReconnectStep::Tick: dialog.Tick(); break;
      case ReconnectStep::DoNow: dialog.DoNow(); break;
      case ReconnectStep::Cancel: dialog.Cancel(); break;
    }
  }
  // The callback refers to the dialog and must not stay behind in it once this call is over.
  dialog.OnChanged(nullptr);
}

void HeadlessFrontEnd::RunOnWindowThread(const std::function<void()>& call) {
  // Runs the call on the caller's own thread, with the lock making such calls take turns. It is
  // recursive so that a call may itself come back here.
  std::lock_guard<std::recursive_mutex> lock(windowThread_);
  call();
}

void HeadlessFrontEnd::CloseMainWindow(int closeMark) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The first mark is kept, so a later close cannot hide the reason of the first.
    if (!closeMark_) closeMark_ = closeMark;
  }
  closed_.notify_all();
}

void HeadlessFrontEnd::SetTitle(const std::string& title) {
  std::lock_guard<std::mutex> lock(mutex_);
  titles_.push_back(title);
}

void HeadlessFrontEnd::ShowBanner(const std::string&) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++banners_;
}

}  // namespace terminal::session
