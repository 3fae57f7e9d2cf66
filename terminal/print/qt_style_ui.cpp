/*
 * Shows the print styles' boxes and runs the window hooks on the thread that owns the QtStyleUi.
 * Work goes through OnWindowThread, which blocks until it is done, so lambdas can capture the
 * caller's locals by reference and fill in results. The owning thread must be running its event
 * loop, or a caller on another thread waits forever.
 */
#include "terminal/print/qt_style_ui.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

namespace terminal {

QtStyleUi::QtStyleUi(QWidget* window, QString caption)
    : window_(window), caption_(std::move(caption)) {}

void QtStyleUi::OnWindowThread(const std::function<void()>& f) {
  // A blocking queued call to the current thread would deadlock, so work already on the right
  // thread runs directly.
  if (QThread::currentThread() == thread()) f();
  else QMetaObject::invokeMethod(this, f, Qt::BlockingQueuedConnection);
}

bool QtStyleUi::AskYesNo(const std::string& text, const std::string& caption) {
  bool yes = false;
  OnWindowThread([&] {
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, window_);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    // Any result other than Yes counts as a no.
    yes = box.exec() == QMessageBox::Yes;
  });
  return yes;
}

void QtStyleUi::ShowMessage(const std::string& text) {
  OnWindowThread([&] {
    QMessageBox box(QMessageBox::NoIcon, caption_, QString::fromStdString(text), QMessageBox::Ok, window_);
    box.exec();
  });
}

void QtStyleUi::SetScreenFont(const std::string& face, long size, long charset) {
  if (screenFont) OnWindowThread([&] { screenFont(face, size, charset); });
}

WindowPlacement QtStyleUi::CurrentPlacement() {
  WindowPlacement p;
  // Without the hook the caller gets a default-constructed placement.
  if (placement) OnWindowThread([&] { p = placement(); });
  return p;
}

void QtStyleUi::ApplyPlacement(const WindowPlacement& p) {
  if (applyPlacement) OnWindowThread([&] { applyPlacement(p); });
}

}  // namespace terminal
