/*
 * Passes the session core's dialogs and window changes to the window thread as lambdas, all
 * through one WindowThread. Calls that bring back an answer or borrow the caller's arguments use
 * RunOnWindowThread and capture by reference, so they rely on it returning only when the lambda
 * has finished. The title and the closing are posted with copies of their values, since the caller
 * does not wait for them. Screen changes take neither way and go to the window on the calling
 * thread.
 */
#include "terminal/gui/qt_front_end.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>

#include "qtsupport/window_front.h"
#include "terminal/gui/fconsol.h"
#include "terminal/gui/session/session_forms.h"
#include "terminal/session/connect_dialog.h"
#include "terminal/session/reconnect_dialog.h"
#include "terminal/session/session_settings.h"

namespace terminal::screen {

QtFrontEnd::QtFrontEnd(TFConsol& window) : window_(window) {}

void QtFrontEnd::ShowMessage(const std::string& text, const std::string& caption) {
  // The session's failures (their captions say so) carry the error icon.
  const bool error = caption == terminal::session::kCaptionMorvexError ||
                     caption == terminal::session::kCaptionMorvaError;
  RunOnWindowThread([&] {
    // The window is the parent only while it is visible; otherwise the box stands on its own.
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information,
                    QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok,
                    window_.isVisible() ? &window_ : nullptr);
    box.exec();
  });
}

bool QtFrontEnd::AskYesNo(const std::string& text, const std::string& caption) {
  bool yes = false;
  RunOnWindowThread([&] {
    yes = QMessageBox::question(window_.isVisible() ? &window_ : nullptr,
                                QString::fromStdString(caption), QString::fromStdString(text),
                                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  });
  return yes;
}

bool QtFrontEnd::ShowConnectDialog(terminal::session::ConnectDialog& dialog) {
  bool ok = false;
  RunOnWindowThread([&] {
    // The form's messages come back through ShowMessage, which enters RunOnWindowThread again from
    // inside this call, so the hand-over must also work on the window thread itself.
    session::TConnectForm form(
        dialog, [this](const std::string& t, const std::string& c) { ShowMessage(t, c); });
    ok = form.exec() == QDialog::Accepted;
  });
  return ok;
}

bool QtFrontEnd::AskPassword(std::string& password) {
  bool ok = false;
  RunOnWindowThread([&] {
    session::TPForm form;
    qtsupport::BringToFront(form);
    ok = form.exec() == QDialog::Accepted;
    // A cancelled form leaves the caller's string as it was.
    if (ok) password = form.PEdit->text().toStdString();
    BringToForeground();
  });
  return ok;
}

void QtFrontEnd::ShowReconnectDialog(terminal::session::ReconnectDialog& dialog) {
  RunOnWindowThread([&] {
    session::TRForm form(dialog, &window_);
    form.exec();
    // Shown however the form was closed: its result is not looked at here.
    window_.show();
  });
}

void QtFrontEnd::RunOnWindowThread(const std::function<void()>& call) { thread_.run(call); }

void QtFrontEnd::ScreenChangesReady(ScreenModel&) { window_.screen_changes_ready(); }

void QtFrontEnd::CloseMainWindow(int closeMark) {
  thread_.post([this, closeMark] {
    // The mark goes first, so that the close already finds it set.
    window_.set_close_mark(closeMark);
    window_.close();
  });
}

void QtFrontEnd::SetTitle(const std::string& title) {
  const QString text = QString::fromStdString(title);
  thread_.post([this, text] { window_.setWindowTitle(text); });
}

void QtFrontEnd::PrepareWindow(const terminal::session::SessionSettings& s) {
  TFConsol::StartOptions options;
  options.restorePos = s.restorePos;
  options.savePos = s.savePos;
  options.emulMorva = s.emulMorva;
  options.startWindowStay = s.startWindowStay;
  RunOnWindowThread([&] { window_.prepare(options); });
}

void QtFrontEnd::ApplyPrintStyle() {
  // Without a style step set this does nothing; calling an empty std::function would throw.
  if (apply_style_) RunOnWindowThread(apply_style_);
}

void QtFrontEnd::BringToForeground() {
  RunOnWindowThread([this] { qtsupport::BringToFront(window_); });
}

void QtFrontEnd::ResetScreen() {
  RunOnWindowThread([this] { window_.reset_screen(); });
}

void QtFrontEnd::ShowBanner(const std::string& serverText) {
  RunOnWindowThread([&] { window_.show_banner(serverText); });
}

}  // namespace terminal::screen
