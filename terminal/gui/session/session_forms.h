// The session's three dialogs as Qt forms: the connect dialog (SSH
// parameters and the start action), the password dialog and the reconnect
// dialog. What they check and count down is the session core's; these
// forms draw it and hand it the button presses and timer ticks.
#pragma once

#include <QDialog>
#include <QTimer>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace terminal::session {

class ConnectDialog;
class ReconnectDialog;

// A message box for the forms: text, caption.
using FormMessage = std::function<void(const std::string&, const std::string&)>;

class TConnectForm : public QDialog {
  Q_OBJECT

 public:
  TConnectForm(terminal::session::ConnectDialog& dialog, FormMessage message,
               QWidget* parent = nullptr);

  QLineEdit *edIP, *edSSH, *edTELNET, *edLogin, *edPass;
  QLabel* lblTELNET;
  QComboBox* cmAction;
  QPushButton *btnConnect, *btnCancel;

 private:
  void ConnectClick();

  terminal::session::ConnectDialog& dialog_;
  FormMessage message_;
};

class TPForm : public QDialog {
  Q_OBJECT

 public:
  explicit TPForm(QWidget* parent = nullptr);
  QLineEdit* PEdit;
  QPushButton *btnOk, *btnCancel;
};

class TRForm : public QDialog {
  Q_OBJECT

 public:
  TRForm(terminal::session::ReconnectDialog& dialog, QWidget* parent = nullptr);

  QLabel *LStatus, *LKolTr;
  QPushButton *btnNow, *btnCancel;
  QTimer Timer1;

 private:
  void Timer1Timer();
  void show_state();

  terminal::session::ReconnectDialog& dialog_;
};

}  // namespace terminal::session
