// The standard dialogs that the printer-selection form opens. The form asks
// for them through this interface so that tests can answer them.
#pragma once

#include <QString>

class QFont;
class QPrinter;
class QWidget;

namespace pavane {

class PavaneDialogs {
 public:
  virtual ~PavaneDialogs() = default;
  // A field check's message.
  virtual void ShowMessage(QWidget* parent, const QString& text);
  // The application's standard error box.
  virtual void ShowError(QWidget* parent, const QString& text);
  // The font dialog; false after Cancel (font unchanged).
  virtual bool ChooseFont(QWidget* parent, QFont& font);
  // The file dialog titled "Выбор файла"; false after Cancel.
  virtual bool ChooseFile(QWidget* parent, QString& fileName);
  // The printer's own settings dialog for the printer object's queue.
  virtual void EditPrinterProperties(QWidget* parent, QPrinter& printer);
};

// The title of the program's message and error boxes.
QString ApplicationTitle();

}  // namespace pavane
