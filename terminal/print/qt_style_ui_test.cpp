/*
 * Tests the hand-over from a second thread to the window thread. The call under test runs on a
 * thread of its own while the test's thread, which owns the window, turns the event loop. A timer
 * on that loop finds the open box, notes its contents in Seen and clicks a button, which lets the
 * call return; Seen is read only after that.
 */
#include "terminal/print/qt_style_ui.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <future>
#include <thread>

namespace terminal {
namespace {

struct Seen {
  QString title, text;
  Qt::HANDLE thread = nullptr;
};

// Answers the next message box with the button of that text, noting what
// it showed, then quits the event loop once `done` is ready.
class BoxAnswerer {
 public:
  // Looks for a box every 5 ms and clicks the button whose label equals `button`. If no label
  // matches, the box stays open and the test hangs. `seen` is captured by reference and must
  // outlive this object.
  BoxAnswerer(const QString& button, Seen& seen) {
    QObject::connect(&timer_, &QTimer::timeout, [this, button, &seen] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // The timer can fire before the box is open; the next tick tries again.
      if (!box) return;
      seen.title = box->windowTitle();
      seen.text = box->text();
      // Stays null when the box belongs to a thread other than this one, so a non-null value shows
      // that the box lives on the window thread.
      seen.thread = box->thread() == QThread::currentThread() ? QThread::currentThreadId() : nullptr;
      for (QAbstractButton* b : box->buttons())
        if (b->text() == button) b->click();
    });
    timer_.start(5);
  }

 private:
  QTimer timer_;
};

class QtStyleUiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char arg0[] = "print_qt_tests";
    static char* argv[] = {arg0, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
  // Runs `call` on a thread of its own (as the host reader would) while the
  // window thread's event loop turns.
  template <typename T>
  T FromReaderThread(std::function<T()> call) {
    // The async policy forces a real thread. A deferred call would never report ready, and the
    // loop below would not end.
    auto result = std::async(std::launch::async, call);
    // Both the handed-over call and the box's own loop run inside processEvents. A plain wait on
    // the result would block this thread and deadlock with the caller.
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    return result.get();
  }
};

TEST_F(QtStyleUiTest, QuestionFromReaderThreadIsAskedOnWindowThread) {
  QWidget window;
  QtStyleUi ui(&window, "Morvex");
  // With both answers tried, a fixed return value or swapped button labels would fail.
  for (const char* answer : {"Да", "Нет"}) {
    Seen seen;
    BoxAnswerer answerer(QString::fromUtf8(answer), seen);
    const bool yes = FromReaderThread<bool>(
        [&] { return ui.AskYesNo("Скопировать настройки из предыдущей версии Morvex?", "Сообщение"); });
    EXPECT_EQ(yes, std::string(answer) == "Да");
    EXPECT_EQ(seen.title, QString::fromUtf8("Сообщение"));
    EXPECT_EQ(seen.text, QString::fromUtf8("Скопировать настройки из предыдущей версии Morvex?"));
    EXPECT_NE(seen.thread, nullptr);
  }
}

TEST_F(QtStyleUiTest, MessageCarriesProgramCaption) {
  QWidget window;
  QtStyleUi ui(&window, "Morvex");
  Seen seen;
  BoxAnswerer answerer("OK", seen);
  // ShowMessage returns nothing, so the lambda gives back a dummy 0 to suit the template.
  FromReaderThread<int>([&] {
    ui.ShowMessage("Не удалось определить свойства принтера поумолчанию !");
    return 0;
  });
  EXPECT_EQ(seen.title, "Morvex");
  EXPECT_EQ(seen.text, QString::fromUtf8("Не удалось определить свойства принтера поумолчанию !"));
}

TEST_F(QtStyleUiTest, WindowHooksRunOnWindowThread) {
  QWidget window;
  QtStyleUi ui(&window, "Morvex");
  std::thread::id hookThread;
  // `ui` was made on this thread, so this is the id that the hook has to see.
  const std::thread::id windowThread = std::this_thread::get_id();
  ui.screenFont = [&](const std::string& face, long size, long charset) {
    hookThread = std::this_thread::get_id();
    EXPECT_EQ(face, "Liberation Mono");
    EXPECT_EQ(size, 12);
    EXPECT_EQ(charset, 204);
  };
  // In these initialisers the second value is showCmd and the fifth is right, hence the 3 and the
  // 30 expected below.
  ui.placement = [] { return WindowPlacement{0, 1, 10, 20, 30, 40, 0, 0, 0, 0}; };
  WindowPlacement applied;
  ui.applyPlacement = [&](const WindowPlacement& p) { applied = p; };
  const WindowPlacement current = FromReaderThread<WindowPlacement>([&] {
    ui.SetScreenFont("Liberation Mono", 12, 204);
    ui.ApplyPlacement(WindowPlacement{0, 3, 1, 2, 3, 4, 0, 0, 0, 0});
    return ui.CurrentPlacement();
  });
  EXPECT_EQ(hookThread, windowThread);
  EXPECT_EQ(current.right, 30);
  EXPECT_EQ(applied.showCmd, 3);

  QtStyleUi bare(&window, "Morvex");  // no hooks: nothing happens
  bare.SetScreenFont("x", 1, 1);
  EXPECT_EQ(bare.CurrentPlacement().showCmd, 0);
}

}  // namespace
}  // namespace terminal
