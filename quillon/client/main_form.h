// The client's window: a small borderless panel with the connection status
// that grows to show the error list and "Закрыть" when the server request
// fails. Its work runs each time the window becomes active.
#pragma once

#include <QWidget>

#include "quillon/client/client_args.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quillon {

class TMainForm : public QWidget {
  Q_OBJECT
 public:
  // `folder`: the program's folder, ending with '/'.
  TMainForm(ClientArgs args, std::string folder, QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QLabel* Server_Text = nullptr;
  QLabel* Label2 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* Button1 = nullptr;

  // The work of one activation (public for tests).
  void FormActivate();

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void ScheduleActivate();
  void RunServerMode();
  void RunLocalMode();
  void ShowErrors(const QStringList& errors);
  void Finish();

  ClientArgs args_;
  std::string folder_;
  bool scheduled_ = false;
  bool running_ = false;
  bool finished_ = false;
  bool localDone_ = false;
};

}  // namespace quillon
