/*
 * A call from another thread is queued to this object's event loop, and the caller sleeps until
 * its job is done or shut_down_ is set. mutex_ guards both flags but is free while the job runs,
 * so a job may itself use this object.
 */
#include "terminal/gui/session/window_thread.h"

#include <QMetaObject>
#include <QThread>
#include <memory>

namespace terminal::session {

WindowThread::WindowThread() = default;

bool WindowThread::on_window_thread() const { return QThread::currentThread() == thread(); }

void WindowThread::run(const std::function<void()>& call) {
  if (on_window_thread()) {
    call();
    return;
  }
  struct Job {
    std::function<void()> call;
    bool done = false;
  };
  // Shared, because after shut_down the waiter can leave while the queued lambda still holds the
  // job.
  auto job = std::make_shared<Job>();
  job->call = call;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shut_down_) return;
  }
  QMetaObject::invokeMethod(
      this,
      [this, job] {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          if (shut_down_) return;
        }
        job->call();
        std::lock_guard<std::mutex> lock(mutex_);
        job->done = true;
        done_.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(mutex_);
  // All waiters share done_, so each checks its own job on waking.
  done_.wait(lock, [&] { return job->done || shut_down_; });
}

void WindowThread::post(std::function<void()> call) {
  QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void WindowThread::shut_down() {
  std::lock_guard<std::mutex> lock(mutex_);
  shut_down_ = true;
  done_.notify_all();
}

}  // namespace terminal::session
