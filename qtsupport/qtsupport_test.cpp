// The Qt helpers shared by the programs, on real widgets (offscreen).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "qtsupport/qt_translations.h"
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
  EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), QStringLiteral("Да"));
  EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), QStringLiteral("Нет"));
}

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
  answer.start(20);
  ReportStartFailure("qtsupport_tests", "Morvex Error", "Хранилище настроек повреждено");
  EXPECT_EQ(seen, QStringLiteral("Morvex Error: Хранилище настроек повреждено"));
}

}  // namespace
}  // namespace qtsupport
