// TPForm, the dialog of the printer-selection program: edits the print style
// "Default_Document" and the output device, saves them on OK, and ends by
// itself when the caller lets go of the watched mutex.
//
// Controls carry the object names of the dialog's description (OutDevs1,
// ComboBox1, Edit6, ...), so callers and tests find them with findChild.
#pragma once

#include <QDialog>
#include <QFont>
#include <QPrinter>
#include <QTimer>
#include <memory>

#include "pavane/pavane_args.h"
#include "platform/named_mutex.h"
#include "platform/settings_store.h"
#include "print/qt/qt_printer_device.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace pavane {

class PavaneDialogs;
struct PavaneStyle;

class TPForm : public QDialog {
  Q_OBJECT
 public:
  // `watched` is the caller's mutex (null in "NOSINHRO" mode). `ini` is
  // rooted at the settings key and must outlive the form.
  TPForm(const PavaneArgs& args, platform::RegIni& ini,
         std::unique_ptr<platform::NamedMutex> watched, PavaneDialogs& dialogs,
         QWidget* parent = nullptr);
  ~TPForm() override;

  // The printer object: current printer, copies, and its canvas font.
  QPrinter& printer() { return printer_.qprinter(); }
  QFont canvasFont() const { return printer_.CanvasFont(); }

 signals:
  // OK saved, Cancel, Esc, or the watched mutex was freed: the program ends.
  void programEnded();

 public slots:
  void reject() override;  // Cancel, Esc and closing the window

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum Field { kFontSize, kCopies, kTop, kLeft, kBottom, kFieldCount };

  void BuildForm();
  void FormActivate();
  void Button3Click();  // OK
  void Button2Click();  // Cancel
  void Button1Click();  // printer properties
  void Button4Click();  // font
  void DlgButtClick();  // file name
  void Timer1Timer();
  void ComboBox1Change(int index);
  void OutDevsClick(int device);
  void StepField(Field field, int delta);

  void EnterField(Field field);
  void LeaveField(Field field);
  void MoveFocusTo(QWidget* widget);
  void ShowCanvasFont();
  void ApplyFontSize(int size);
  int DeviceCount() const;
  int CurrentDevice() const;
  PavaneStyle CollectStyle();
  void EndProgram();

  PavaneArgs args_;
  platform::RegIni& ini_;
  std::unique_ptr<platform::NamedMutex> watched_;
  PavaneDialogs& dialogs_;
  print::QtPrinterDevice printer_;
  bool loaded_ = false;
  bool ending_ = false;
  int enteredField_ = -1;
  QString enteredText_;

  QTimer* Timer1 = nullptr;
  QGroupBox* OutDevs1 = nullptr;
  QGroupBox* OutDevs2 = nullptr;
  QButtonGroup* devices1_ = nullptr;
  QButtonGroup* devices2_ = nullptr;
  QStackedWidget* target_ = nullptr;  // printer row or file row
  QLineEdit* FileName = nullptr;
  QToolButton* DlgButt = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QPushButton* Button1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* sample_ = nullptr;
  QPushButton* Button4 = nullptr;
  QLineEdit* fields_[kFieldCount] = {};
  QGroupBox* Orient = nullptr;
  QButtonGroup* orientation_ = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QCheckBox* PrintTTfont = nullptr;
  QCheckBox* AlwaysShownenu = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button2 = nullptr;
};

}  // namespace pavane
