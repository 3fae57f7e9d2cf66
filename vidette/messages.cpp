/*
 * Sends both kinds of message through Show, which gives them to the installed handler or, without
 * one, blocks in a QMessageBox until it is closed.
 */
#include "vidette/messages.h"

#include <QApplication>
#include <QMessageBox>

namespace vidette {
namespace {

// A function-local static is created on first use, so a handler can be set at any point of
// start-up.
MessageHandler& Handler() {
  static MessageHandler handler;
  return handler;
}

void Show(MessageKind kind, const QString& text) {
  if (Handler()) {
    Handler()(kind, text);
    return;
  }
  QMessageBox box(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                  QApplication::applicationDisplayName(), text, QMessageBox::Ok);
  box.exec();
}

}  // namespace

void SetMessageHandler(MessageHandler handler) { Handler() = std::move(handler); }
void ShowPlainMessage(const QString& text) { Show(MessageKind::Plain, text); }
void ShowApplicationError(const QString& text) { Show(MessageKind::Error, text); }

}  // namespace vidette
