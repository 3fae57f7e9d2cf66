// The splash window: a borderless, always-on-top window that takes no input,
// showing the picture with three text lines in its lower right corner. It
// lives while another process holds the watched mutex, asked every second.
#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>

#include "glimmer/glimmer_args.h"
#include "platform/named_mutex.h"

class QFrame;
class QLabel;

namespace glimmer {

// Client size of the window.
constexpr int kFormWidth = 406;
constexpr int kFormHeight = 191;

// Whether the watched mutex is free, asked with a 1 ms wait: released,
// abandoned by a holder that ended, or never held.
bool WatchedMutexFree(platform::NamedMutex& mutex);

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // `watched` is the mutex handle the start check opened.
  TForm1(const GlimmerArgs& args, std::unique_ptr<platform::NamedMutex> watched);

  const QLabel* label(int i) const { return str_[i]; }

 signals:
  void programEnded();

 private:
  void Timer1Timer();

  std::unique_ptr<platform::NamedMutex> watched_;
  QFrame* Panel1 = nullptr;
  QWidget* Image1 = nullptr;
  QFrame* Panel2 = nullptr;
  QLabel* str_[3] = {nullptr, nullptr, nullptr};
  QTimer Timer1;
};

}  // namespace glimmer
