// For tests of windows that open modal dialogs: each dialog that becomes
// the active modal widget is handed to a handler once (which must close
// it), and its class and title are recorded.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace quillon::testing {

class ModalWatch {
 public:
  explicit ModalWatch(std::function<void(QWidget*)> handler) : handler_(std::move(handler)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal == last_) return;
      last_ = modal;
      seen << modal->metaObject()->className();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) texts << box->text();
      handler_(modal);
    });
    timer_.start(50);
  }
  QStringList seen;   // class names of the dialogs, in order
  QStringList texts;  // texts of message boxes

 private:
  std::function<void(QWidget*)> handler_;
  QTimer timer_;
  QPointer<QWidget> last_;
};

// Closes every dialog: accepts print dialogs, rejects the others.
inline void AcceptPrintRejectOthers(QWidget* modal) {
  auto* dialog = qobject_cast<QDialog*>(modal);
  if (!dialog) return;
  if (modal->inherits("QPrintDialog"))
    dialog->accept();
  else
    dialog->reject();
}

}  // namespace quillon::testing
