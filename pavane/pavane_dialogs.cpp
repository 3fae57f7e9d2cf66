/*
 * Puts Qt's stock dialogs behind the overridable methods that the form calls. The two choosers
 * write to the caller's variable only when the user accepts, so a cancelled dialog leaves it as it
 * was.
 */
#include "pavane/pavane_dialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrinter>

#include "qtsupport/font_dialog.h"

namespace pavane {

QString ApplicationTitle() {
  const QString name = QCoreApplication::applicationName();
  return name.isEmpty() ? QStringLiteral("Pavane") : name;
}

void PavaneDialogs::ShowMessage(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok, parent);
  box.exec();
}

void PavaneDialogs::ShowError(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(), text, QMessageBox::Ok, parent);
  box.exec();
}

bool PavaneDialogs::ChooseFont(QWidget* parent, QFont& font) {
  bool ok = false;
  const QFont chosen = qtsupport::ChooseFont(&ok, font, parent);
  if (ok) font = chosen;
  return ok;
}

bool PavaneDialogs::ChooseFile(QWidget* parent, QString& fileName) {
  // The save dialog admits names that do not exist yet, and the option drops its question about
  // replacing a file. Cancel comes back as an empty string.
  const QString chosen =
      QFileDialog::getSaveFileName(parent, QStringLiteral("Выбор файла"), fileName, QString(),
                                   nullptr, QFileDialog::DontConfirmOverwrite);
  if (chosen.isEmpty()) return false;
  fileName = chosen;
  return true;
}

void PavaneDialogs::EditPrinterProperties(QWidget* parent, QPrinter& printer) {
  // The dialog edits the caller's QPrinter in place, so the result of exec() is not needed.
  QPageSetupDialog dialog(&printer, parent);
  dialog.exec();
}

}  // namespace pavane
