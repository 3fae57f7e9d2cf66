// The session's three dialogs as Qt forms under the offscreen platform:
// captions, sizes and fields; the connect dialog's field check; the
// reconnect dialog's countdown on its timer.
#include "terminal/gui/session/session_forms.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <thread>

#include "terminal/session/connect_dialog.h"
#include "terminal/session/reconnect_dialog.h"

#include "tests/qt_app.h"

namespace terminal::session {
namespace {

// The texts in creation order. isVisibleTo asks whether a label would show along with the form, so
// this works before show() and still leaves out labels hidden on purpose.
QStringList Labels(const QWidget& w) {
  QStringList out;
  for (const QLabel* l : w.findChildren<QLabel*>())
    if (l->isVisibleTo(&w) && !l->text().isEmpty()) out << l->text();
  return out;
}

// The server and port come from the settings; login and telnet port are typed in, so the password
// is the first field found empty.
TEST(TConnectForm, NamesTheFirstEmptyFieldAndStaysOpen) {
  tests::QtApp();
  terminal::session::PlinkSettings plink;
  plink.server = "10.0.0.5";
  plink.port = 22;
  terminal::session::ConnectDialog dialog(plink, "Склад");
  std::vector<std::string> messages;
  TConnectForm form(dialog, [&](const std::string& text, const std::string& caption) {
    messages.push_back(caption + ": " + text);
  });
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Склад Введите параметры подключения"));
  EXPECT_EQ(form.size(), QSize(480, 187));
  EXPECT_EQ(Labels(form), (QStringList{"IP Address:", "SSH port:", "TELNETport:", "Login:",
                                       "Password:", "Запустить:"}));
  EXPECT_EQ(form.edIP->text(), QStringLiteral("10.0.0.5"));
  EXPECT_EQ(form.edSSH->text(), QStringLiteral("22"));
  EXPECT_EQ(form.edPass->echoMode(), QLineEdit::Password);
  EXPECT_EQ(form.cmAction->count(), 3);
  EXPECT_EQ(form.cmAction->itemText(0), QStringLiteral("Менеджер настроек"));
  EXPECT_TRUE(form.btnConnect->isDefault());

  form.show();
  form.edLogin->setText("ivan");
  form.edTELNET->setText("23");
  form.btnConnect->click();
  EXPECT_EQ(messages, std::vector<std::string>{"Morvex: Введите поле 'Password:'"});
  EXPECT_TRUE(form.isVisible());
  // Still QDialog's initial result: the refused press did not end the dialog.
  EXPECT_EQ(form.result(), 0);

  // With the last gap filled the same button goes through. click() runs the handler at once, so
  // the results can be checked without waiting.
  form.edPass->setText("secret");
  form.cmAction->setCurrentIndex(2);
  form.btnConnect->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.fields().password, "secret");
  EXPECT_EQ(dialog.telnetPort(), 23);
  EXPECT_EQ(dialog.selectedAction(), 2);
}

TEST(TConnectForm, ConfiguredTelnetPortHidesItsFieldAndCancelGivesMinusOne) {
  tests::QtApp();
  terminal::session::PlinkSettings plink;
  plink.telnetPort = 2323;
  terminal::session::ConnectDialog dialog(plink, "");
  TConnectForm form(dialog, [](const std::string&, const std::string&) {});
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Введите параметры подключения"));
  // Before show() each child reports isVisible() as false, and the two checks below would pass
  // even without the hiding.
  form.show();
  EXPECT_FALSE(form.edTELNET->isVisible());
  EXPECT_FALSE(form.lblTELNET->isVisible());
  form.btnCancel->click();
  // Not QDialog::Rejected, which is 0.
  EXPECT_EQ(form.result(), -1);
}

TEST(TPForm, CaptionSizeAndHiddenText) {
  tests::QtApp();
  TPForm form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Введите пароль для подключения"));
  EXPECT_EQ(form.size(), QSize(292, 70));
  EXPECT_EQ(form.PEdit->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(form.btnOk->isDefault());
  EXPECT_EQ(form.btnCancel->text(), QStringLiteral("Отмена"));
}

TEST(TRForm, DoNowAttemptsAtTheNextTickAndASuccessCloses) {
  tests::QtApp();
  terminal::session::ReconnectState state;
  int attempts = 0;
  // The first attempt returns -1, a refusal; the second returns 7, taken as the new socket.
  terminal::session::ReconnectDialog dialog(
      state, [&] { return ++attempts == 1 ? -1 : 7; }, [](int) {});
  TRForm form(dialog);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Morva \"Восстановление соединения\""));
  EXPECT_EQ(form.size(), QSize(381, 104));
  EXPECT_TRUE(Labels(form).contains("Связь с сервером прервана, пытаемся восстановить..."));
  EXPECT_EQ(form.LKolTr->text(), QStringLiteral("0"));
  EXPECT_TRUE(form.Timer1.isActive());
  EXPECT_EQ(form.Timer1.interval(), 1000);
  // Only after the real interval has been checked. Setting it on a running timer restarts it with
  // the new value.
  form.Timer1.setInterval(5);  // the ticks, faster
  form.show();

  // The press alone is not expected to attempt anything yet; the wait lets the timer deliver the
  // tick that does.
  form.btnNow->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return attempts == 1; }, 2000));
  // The refusal leaves the form open, with the countdown at 11 and one attempt counted.
  EXPECT_EQ(form.LStatus->text(), QStringLiteral("До повторного соединения 11 сек"));
  EXPECT_EQ(form.LKolTr->text(), QStringLiteral("1"));
  EXPECT_TRUE(form.isVisible());

  form.btnNow->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 2000));
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(dialog.socket(), 7);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  // The success clears the counters in the caller's `state`: no attempts, though two were made.
  EXPECT_EQ(state.countdown, 11);
  EXPECT_EQ(state.attempts, 0);
}

TEST(TRForm, CancelEndsTheReconnect) {
  tests::QtApp();
  terminal::session::ReconnectState state;
  terminal::session::ReconnectDialog dialog(
      state, [] { return -1; }, [](int) {});
  TRForm form(dialog);
  form.show();
  // The click rejects the form, whose rejected signal cancels the core dialog. All of it happens
  // within click(), so no tick is needed before the checks.
  form.btnCancel->click();
  EXPECT_TRUE(dialog.closed());
  EXPECT_EQ(dialog.socket(), -1);
}

// After a refused attempt both buttons come back with the focus on the
// default button: Return attempts again, as on a fresh dialog.
TEST(TRForm, ReturnAttemptsAgainAfterARefusedAttempt) {
  tests::QtApp();
  ReconnectState state;
  int attempts = 0;
  ReconnectDialog dialog(
      state, [&] { return ++attempts == 1 ? -1 : 7; }, [](int) {});
  TRForm form(dialog);
  form.Timer1.setInterval(5);
  form.show();
  // focusWidget() is null while no window of the application is active, and the key below needs a
  // receiver.
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  // Round 1 is refused with -1 and must bring the buttons back; round 2 gets socket 7 and closes
  // the form.
  for (int expected : {1, 2}) {
    // Sent to whichever widget has the focus, not to btnNow by name, so a focus lost with the
    // hidden buttons would show up here.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return attempts == expected; }, 10000)) << expected;
    // The count rises inside the attempt, before its outcome is on the screen. The round is over
    // when the button is back or the form has closed.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !form.btnNow->isHidden() || !form.isVisible(); }, 10000));
    if (expected == 1) {
      EXPECT_EQ(QApplication::focusWidget(), form.btnNow);
    }
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 10000));
  EXPECT_EQ(dialog.socket(), 7);
}

// "Отмена" while the dialog shows the restored line ends the session: the
// new connection is given up.
TEST(TRForm, CancelDuringThePauseAfterASuccessGivesTheLineUp) {
  tests::QtApp();
  ReconnectState state;
  // The attempt needs the form, but the form is built from the dialog. The pointer is set before
  // any tick can run, as ticks need the event loop.
  TRForm* shown = nullptr;
  ReconnectDialog dialog(
      state,
      [&] {
        // The attempt returns at once, so the click 200 ms later falls into the pause after the
        // success. It arrives only if the pause handles events; a sleeping thread would not
        // deliver it.
        QTimer::singleShot(200, shown->btnCancel, &QPushButton::click);
        return 7;
      },
      [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
  TRForm form(dialog);
  shown = &form;
  form.Timer1.setInterval(5);
  form.show();
  form.btnNow->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 5000));
  EXPECT_TRUE(dialog.closed());
  // The new socket 7 is no longer offered as the result, but is kept as the abandoned one.
  EXPECT_EQ(dialog.socket(), -1);
  EXPECT_EQ(dialog.abandonedSocket(), 7);
}

}  // namespace
}  // namespace terminal::session
