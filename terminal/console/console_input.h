// The console terminal's input thread: it waits for the terminal's bytes
// and the program's signals, decodes keys and mouse events and hands each
// batch to the program, which turns it into messages for the host. While
// the host holds the event lock (it is busy), the terminal's bytes stay
// unread. While a dialog is up, keys go to the dialog instead.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "terminal/console/tty_input_decoder.h"
#include "terminal/console/tty_mode.h"

namespace terminal::console {

class EventLock;

// What the input asks of the program; called on the input thread.
class InputHandler {
 public:
  virtual ~InputHandler() = default;
  // One batch of key and mouse events (the event lock is free).
  virtual void OnEvents(const std::vector<TtyEvent>& events) = 0;
  // The terminal may have a new size; the screen is drawn again.
  virtual void OnResize() = 0;
  // Continued after a stop: the terminal shows nothing of the screen.
  virtual void OnRedraw() = 0;
  // SIGINT, SIGTERM or SIGHUP: the program should end.
  virtual void OnTerminate() = 0;
  // The terminal cannot be read any more (it went away): input has ended.
  virtual void OnInputFailure() = 0;
  // Bytes the decoder must send to the terminal (its keyboard protocol).
  virtual void WriteToTerminal(const std::string& bytes) = 0;
};

class ConsoleInput {
 public:
  ConsoleInput(int in_fd, TtyMode& mode, EventLock& events, InputHandler& handler,
               TtyInputDecoder::Options options);
  ~ConsoleInput();  // stops the thread
  ConsoleInput(const ConsoleInput&) = delete;
  ConsoleInput& operator=(const ConsoleInput&) = delete;

  void Start();
  void Stop();

  // Dialogs: while one is up, keys are kept for NextDialogKey. On the input
  // thread itself NextDialogKey reads the terminal; elsewhere it waits for
  // the input thread. Keys typed after the one that closed the last dialog
  // go to the host as usual.
  void BeginDialog();
  void EndDialog();
  bool NextDialogKey(TtyKey& key, int timeout_ms);
  bool ended() const { return ended_.load(); }

 private:
  void Run();
  // Waits up to timeout_ms for bytes or a signal and handles what came.
  void Pump(int timeout_ms);
  void Dispatch(std::vector<TtyEvent> events);
  void TakeWaitingResize();
  void Wake();

  int in_fd_;
  TtyMode& mode_;
  EventLock& events_;
  InputHandler& handler_;
  TtyInputDecoder decoder_;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  std::thread::id input_id_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> ended_{false};  // the terminal could not be read

  std::mutex keys_mutex_;
  std::condition_variable keys_ready_;
  int dialogs_ = 0;  // under keys_mutex_
  std::deque<TtyKey> keys_;
  std::vector<TtyEvent> after_dialog_;  // under keys_mutex_
  // A resize waits for the end of a box or of the host's busy time; on the
  // thread that pumps.
  bool resize_waiting_ = false;
};

}  // namespace terminal::console
