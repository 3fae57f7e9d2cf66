// The Qt helpers shared by the programs, on real widgets (offscreen).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QTimer>

#include "qtsupport/qt_translations.h"
#include "qtsupport/quiet_x_errors.h"
#include "qtsupport/start_failure.h"
#include "tests/qt_app.h"

namespace qtsupport {
namespace {

TEST(QtTranslations, MessageBoxButtonsSpeakRussian) {
  tests::QtApp();
  ASSERT_TRUE(InstallQtTranslations());
  EXPECT_TRUE(InstallQtTranslations()) << "a second call keeps the first";
  QMessageBox box(QMessageBox::Question, "Morvex", "Закончить работу Morvex?",
                  QMessageBox::Yes | QMessageBox::No);
  // The ampersand that marks a button's keyboard shortcut is part of its text and is removed
  // before comparing.
  EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), QStringLiteral("Да"));
  EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), QStringLiteral("Нет"));
}

// ReportStartFailure does not return while its modal box is open, so a timer that fires in the
// box's own event loop has to read the box and close it.
TEST(StartFailure, ShowsTheTextInAnErrorBox) {
  tests::QtApp();
  QString seen;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      seen = box->windowTitle() + ": " + box->text();
      box->done(QMessageBox::Ok);
    }
  });
  // The timer repeats every 20 ms, so a tick that comes before the box is the active modal widget
  // does no harm.
  answer.start(20);
  ReportStartFailure("qtsupport_tests", "Morvex Error", "Хранилище настроек повреждено");
  EXPECT_EQ(seen, QStringLiteral("Morvex Error: Хранилище настроек повреждено"));
}

// What Qt's X platform writes when a window was already gone is dropped;
// any other message, of that category or another, passes.
TEST(QuietXErrors, DropsOnlyBadWindowErrorsOfTheXPlatform) {
  // Static, because the handler is passed as a plain function pointer and its lambda can therefore
  // capture nothing.
  static QStringList passed;
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
    passed << QString::fromLatin1(context.category ? context.category : "") + ": " + text;
  });
  // Called after the recording handler is installed, since the filter passes messages on to the
  // handler that it finds in place.
  DropHarmlessXErrors();
  DropHarmlessXErrors();  // once only: the handler is not wrapped twice
  const QLoggingCategory xcb("qt.qpa.xcb"), other("halden.test");
  const char* badWindow =
      "QXcbConnection: XCB error: 3 (BadWindow), sequence: 1234, resource id: 8388613, major code: "
      "40";
  qCWarning(xcb) << badWindow;
  qCWarning(xcb) << "QXcbConnection: XCB error: 8 (BadMatch), sequence: 77";
  qCWarning(other) << badWindow;
  // Of the three warnings only the first goes: the second has the category but another error, the
  // third has the text but another category.
  EXPECT_EQ(passed.size(), 2);
  // value() gives an empty string for a missing entry, so a wrong count fails here instead of
  // reading past the list.
  EXPECT_TRUE(passed.value(0).startsWith("qt.qpa.xcb: QXcbConnection: XCB error: 8 (BadMatch)"));
  EXPECT_TRUE(passed.value(1).startsWith("halden.test: QXcbConnection: XCB error: 3 (BadWindow)"));
  // A null handler brings back Qt's default one, so messages of later tests do not land in
  // `passed`.
  qInstallMessageHandler(nullptr);
}

}  // namespace
}  // namespace qtsupport
