// Runs calls on the window thread for other threads and waits until they
// are done: the reader thread's synchronous hand-over. Once the window's
// event loop has ended (shut_down), calls return at once without running,
// so that a reader never waits for a loop that will not come back.
#pragma once

#include <QObject>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace terminal::session {

class WindowThread : public QObject {
  Q_OBJECT

 public:
  // Lives on the thread that creates it (the window thread).
  WindowThread();

  // Runs `call` on the window thread; on the window thread itself at once.
  void run(const std::function<void()>& call);
  // Posts `call` to the window thread without waiting.
  void post(std::function<void()> call);
  void shut_down();
  bool on_window_thread() const;

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool shut_down_ = false;
};

}  // namespace terminal::session
