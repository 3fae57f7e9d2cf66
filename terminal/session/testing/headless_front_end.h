// A front end without a window, for tests and batch runs: it answers the
// questions and dialogs from a script queued in advance and records what it
// was shown. Thread-safe; the "window thread" is whichever thread calls, with
// RunOnWindowThread calls run one at a time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "terminal/session/connect_dialog.h"
#include "terminal/session/front_end.h"

namespace terminal::session {

class HeadlessFrontEnd : public FrontEnd {
 public:
  struct Message {
    std::string text;
    std::string caption;
    bool operator==(const Message& o) const { return text == o.text && caption == o.caption; }
    friend std::ostream& operator<<(std::ostream& out, const Message& m) {
      return out << '"' << m.text << "\" (" << m.caption << ')';
    }
  };

  // One press of a connect dialog button: "Отмена" when cancel, else
  // "Подключиться" after filling the given fields and choosing the action.
  struct ConnectPress {
    std::optional<ConnectDialog::Fields> fields;
    std::optional<int> action;
    bool cancel = false;
  };

  // What the user does in a reconnect dialog, one step at a time; when the
  // steps run out the dialog keeps ticking (up to kMaxIdleTicks, then it is
  // cancelled).
  enum class ReconnectStep { Tick, DoNow, Cancel };
  static constexpr int kMaxIdleTicks = 200;

  // Script. Unanswered questions get No, dialogs Cancel.
  void QueueYesNo(bool answer);
  void QueueConnect(std::vector<ConnectPress> presses);
  void QueuePassword(std::optional<std::string> password);  // nullopt: Cancel
  void QueueReconnect(std::vector<ReconnectStep> steps);
  // Called on the window thread with every reconnect status as it is shown,
  // before the dialog goes on (a test changes the world between attempts).
  void OnReconnectStatus(std::function<void(const std::string& status)> seen);

  // What was shown.
  std::vector<Message> messages() const;
  std::vector<Message> questions() const;
  std::vector<std::string> titles() const;
  std::vector<std::string> reconnectStatuses() const;  // every status text shown
  int connectDialogs() const;
  int passwordDialogs() const;
  int reconnectDialogs() const;
  std::optional<int> closeMark() const;
  // Waits until the main window was closed; false on timeout.
  bool WaitForClose(std::chrono::milliseconds timeout) const;
  int bannersShown() const;

  // FrontEnd
  void ShowMessage(const std::string& text, const std::string& caption) override;
  bool AskYesNo(const std::string& text, const std::string& caption) override;
  bool ShowConnectDialog(ConnectDialog& dialog) override;
  bool AskPassword(std::string& password) override;
  void ShowReconnectDialog(ReconnectDialog& dialog) override;
  void RunOnWindowThread(const std::function<void()>& call) override;
  void CloseMainWindow(int closeMark) override;
  void SetTitle(const std::string& title) override;
  void ShowBanner(const std::string& serverText) override;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable closed_;
  std::recursive_mutex windowThread_;
  std::deque<bool> yesNo_;
  std::deque<std::vector<ConnectPress>> connect_;
  std::deque<std::optional<std::string>> passwords_;
  std::deque<std::vector<ReconnectStep>> reconnect_;
  std::vector<Message> messages_;
  std::vector<Message> questions_;
  std::vector<std::string> titles_;
  std::vector<std::string> reconnectStatuses_;
  std::function<void(const std::string&)> statusSeen_;
  int connectDialogs_ = 0;
  int passwordDialogs_ = 0;
  int reconnectDialogs_ = 0;
  int banners_ = 0;
  std::optional<int> closeMark_;
};

}  // namespace terminal::session
