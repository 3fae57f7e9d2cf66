/*
 * Builds three fixed-size dialogs from hand-placed widgets, which belong to their form and are
 * deleted with it. The connect form fills its fields from the core object, and on the button press
 * writes them back and lets the core judge them. The reconnect form works in rounds: a timeout
 * stops the timer, the core takes one step, the form redraws, and the timer starts again if the
 * core still wants it. The core can call back into the form, which then handles events before it
 * returns.
 */
#include "terminal/gui/session/session_forms.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "terminal/session/connect_dialog.h"
#include "terminal/session/reconnect_dialog.h"

namespace terminal::session {
namespace {

QLabel* label(QWidget* parent, const char* text, int x, int y, bool bold) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  if (bold) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }
  // No layout sizes the label, so it fits itself to its text, after the font is set because bold
  // text is wider. TRForm relies on the resulting width to place its values.
  l->move(x, y);
  l->adjustSize();
  return l;
}

QLineEdit* edit(QWidget* parent, const char* name, int x, int y, int w, const std::string& text) {
  auto* e = new QLineEdit(QString::fromStdString(text), parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setGeometry(x, y, w, 24);
  return e;
}

QPushButton* button(QWidget* parent, const char* text, int x, int y, int w) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setGeometry(x, y, w, 28);
  return b;
}

}  // namespace

TConnectForm::TConnectForm(terminal::session::ConnectDialog& dialog, FormMessage message,
                           QWidget* parent)
    : QDialog(parent), dialog_(dialog), message_(std::move(message)) {
  using terminal::session::ConnectDialog;
  setWindowTitle(QString::fromStdString(dialog.caption()));
  setFixedSize(480, 187);
  const ConnectDialog::Fields& f = dialog.fields();
  label(this, ConnectDialog::kAddressLabel, 8, 10, true);
  edIP = edit(this, "edIP", 8, 28, 200, f.address);
  label(this, ConnectDialog::kSshPortLabel, 220, 10, true);
  edSSH = edit(this, "edSSH", 220, 28, 110, f.sshPort);
  lblTELNET = label(this, ConnectDialog::kTelnetPortLabel, 342, 10, true);
  // The row fills the form: 342 + 130 = 472, which leaves 8 of the 480 pixels as the right margin.
  edTELNET = edit(this, "edTELNET", 342, 28, 130, f.telnetPort);
  lblTELNET->setVisible(dialog.telnetPortVisible());
  edTELNET->setVisible(dialog.telnetPortVisible());
  label(this, ConnectDialog::kLoginLabel, 8, 60, true);
  edLogin = edit(this, "edLogin", 8, 78, 200, f.login);
  label(this, ConnectDialog::kPasswordLabel, 220, 60, true);
  edPass = edit(this, "edPass", 220, 78, 252, f.password);
  edPass->setEchoMode(QLineEdit::Password);
  label(this, ConnectDialog::kActionLabel, 8, 110, true);
  cmAction = new QComboBox(this);
  cmAction->setObjectName(QStringLiteral("cmAction"));
  cmAction->setGeometry(8, 128, 200, 26);
  // Items go in the order of actions(), so a combo box index is also the action's index, here and
  // in ConnectClick.
  for (const terminal::session::StartAction& a : dialog.actions())
    cmAction->addItem(QString::fromStdString(a.caption));
  cmAction->setCurrentIndex(dialog.selectedAction());
  btnConnect = button(this, "Подключиться", 220, 150, 120);
  btnCancel = button(this, "Отмена", 352, 150, 120);
  btnConnect->setDefault(true);
  connect(btnConnect, &QPushButton::clicked, this, &TConnectForm::ConnectClick);
  // "Отмена" ends with -1, while Esc and the close box end with QDialog's own 0: only Accepted
  // means that the fields passed.
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(-1); });
}

void TConnectForm::ConnectClick() {
  // A reference: the texts go straight into the core's fields and stay there even if Submit then
  // refuses them.
  terminal::session::ConnectDialog::Fields& f = dialog_.fields();
  f.address = edIP->text().toStdString();
  f.sshPort = edSSH->text().toStdString();
  // A hidden field still holds the text the constructor gave it, so the core gets its own value
  // back.
  f.telnetPort = edTELNET->text().toStdString();
  f.login = edLogin->text().toStdString();
  f.password = edPass->text().toStdString();
  dialog_.SelectAction(cmAction->currentIndex());
  if (const auto problem = dialog_.Submit()) {
    message_(*problem, "Morvex");
    return;
  }
  accept();
}

TPForm::TPForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Введите пароль для подключения"));
  setFixedSize(292, 70);
  PEdit = edit(this, "PEdit", 8, 8, 276, "");
  // Masks the display only: PEdit->text() still gives the typed password to whoever opened the
  // form.
  PEdit->setEchoMode(QLineEdit::Password);
  btnOk = button(this, "OK", 116, 38, 80);
  btnCancel = button(this, "Отмена", 204, 38, 80);
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TRForm::TRForm(terminal::session::ReconnectDialog& dialog, QWidget* parent)
    : QDialog(parent), dialog_(dialog) {
  using terminal::session::ReconnectDialog;
  setWindowTitle(QString::fromUtf8(ReconnectDialog::kCaption));
  setFixedSize(381, 104);
  label(this, ReconnectDialog::kHeadline, 8, 8, false);
  QLabel* status = label(this, ReconnectDialog::kStatusLabel, 8, 32, false);
  // The value starts 4 pixels after its caption: a caption 100 wide puts it at 8 + 100 + 4 = 112.
  LStatus = label(this, "", 8 + status->width() + 4, 32, true);
  LStatus->setObjectName(QStringLiteral("LStatus"));
  QLabel* attempts = label(this, ReconnectDialog::kAttemptsLabel, 8, 52, false);
  LKolTr = label(this, "0", 8 + attempts->width() + 4, 52, true);
  LKolTr->setObjectName(QStringLiteral("LKolTr"));
  btnNow = button(this, ReconnectDialog::kNowButton, 96, 72, 130);
  btnCancel = button(this, ReconnectDialog::kCancelButton, 236, 72, 100);
  btnNow->setDefault(true);
  connect(btnNow, &QPushButton::clicked, this, [this] { dialog_.DoNow(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // "Отмена", Esc and the window's close box all cancel the reconnect.
  connect(this, &QDialog::rejected, this, [this] { dialog_.Cancel(); });
  // Handling events here paints the new state even when the core reports it in the middle of a
  // longer call. Clicks get through as well, so the dialog may be cancelled before this returns.
  dialog_.OnChanged([this] {
    show_state();
    QCoreApplication::processEvents();
  });
  // The pause after a success keeps the dialog's events going: "Отмена"
  // then still counts, and keys typed meanwhile come to the dialog instead
  // of waiting for the terminal's window, which would send them to the
  // resumed session.
  dialog_.OnPause([this](int ms) {
    // The loop ends at the timeout or at a cancel, whichever comes first. Both are tied to
    // `pause`, so a late timeout finds nothing to quit.
    QEventLoop pause;
    QTimer::singleShot(ms, &pause, &QEventLoop::quit);
    connect(this, &QDialog::rejected, &pause, &QEventLoop::quit);
    pause.exec();
  });
  Timer1.setInterval(ReconnectDialog::kTickMs);
  connect(&Timer1, &QTimer::timeout, this, &TRForm::Timer1Timer);
  show_state();
  Timer1.start();
}

void TRForm::show_state() {
  LStatus->setText(QString::fromStdString(dialog_.status()));
  // Resized at each change, or a longer text would be cut off, as when the attempts go from 9 to
  // 10.
  LStatus->adjustSize();
  LKolTr->setText(QString::fromStdString(dialog_.attemptsText()));
  LKolTr->adjustSize();
  // Read before setVisible changes it. isHidden, unlike !isVisible, does not count a button as
  // hidden just because the form is not shown yet.
  const bool shownAgain = dialog_.buttonsVisible() && btnNow->isHidden();
  btnNow->setVisible(dialog_.buttonsVisible());
  btnCancel->setVisible(dialog_.buttonsVisible());
  // The hidden buttons lost the focus: it goes back to the default button,
  // so that Return attempts again.
  if (shownAgain) btnNow->setFocus();
}

void TRForm::Timer1Timer() {
  // Tick can run nested event loops through the callbacks; a timer left running would fire there
  // and enter this method again. The restart below also gives a full interval after a slow
  // attempt.
  Timer1.stop();
  dialog_.Tick();
  show_state();
  if (dialog_.closed()) {
    // A cancelled form is already hidden with the result Rejected, which accept would overwrite.
    if (isVisible()) accept();  // not after "Отмена" during the pause
    return;
  }
  if (dialog_.timerRunning()) Timer1.start();
}

}  // namespace terminal::session
