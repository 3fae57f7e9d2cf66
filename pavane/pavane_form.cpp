/*
 * Builds the printer-selection window, fills it from the stored style on first show, and writes
 * the style back on OK. While the window is open the font, copies and printer live in printer_,
 * and the widgets mirror them; the margins, check boxes and file name live in the widgets alone
 * until CollectStyle gathers both. Number fields are checked when they are left, with
 * enteredField_ and enteredText_ holding what to put back. OK, Cancel and the mutex timer all
 * finish in EndProgram, which raises ending_; handlers test that flag because a message box can
 * let the timer run in the middle of them.
 */
#include "pavane/pavane_form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <optional>

#include "pavane/pavane_dialogs.h"
#include "pavane/pavane_start.h"
#include "pavane/pavane_style.h"
#include "pavane/up_down.h"

namespace pavane {
namespace {

const char* const kDefaultCaption = "Выбор принтера";
const char* const kSampleText = "AaBbCc АаБбВв";
const char* const kNotANumber = "Здесь вводятся только числа больше ноля!";

// What a number field accepts when it is left, and how its up/down buttons
// step.
struct FieldRule {
  // Object names of the line edit and of its button pair. BuildForm also finds the pair again by
  // this name.
  const char* edit;
  const char* upDown;
  // An absent max or min means that this side is not checked when the field is left, and its
  // message is then unused.
  std::optional<long> max;
  const char* tooBig;
  std::optional<long> min;
  const char* tooSmall;
  // Absent: the up button has no limit of its own, and only the check on leaving stops the value.
  std::optional<long> upBelow;  // up only while the value is below this
  long downFrom;                // down only while the value is at least this
  bool focusOnStep;             // the buttons move the focus to the field
};

// Indexed by Field, like fields_, so the rows must stay in the order of that enum. A downFrom of 2
// stops the buttons at 1, and a downFrom of 1 stops them at 0.
const FieldRule kRules[] = {
    {"Edit1", "UpDown1", 100, "Размер шрифта не может быть больше 100!", 1,
     "Размер шрифта не может быть меньше 1", std::nullopt, 2, true},
    {"Edit6", "UpDown6", 100, "Число копий не может быть больше 100!", 1,
     "Число копий не может быть меньше 1", 1000, 2, false},
    {"Edit4", "UpDown4", 1000, "Верхнее поле не может быть больше 1000!", std::nullopt, nullptr,
     1000, 1, true},
    {"Edit3", "UpDown3", 1000, "Левое поле не может быть больше 1000!", std::nullopt, nullptr, 1000,
     1, true},
    {"Edit2", "UpDown2", 1000, "Нижнее поле не может быть больше 1000", std::nullopt, nullptr, 1000,
     1, true},
};

// Blanks around the number are allowed. Text that is empty, not decimal or beyond the range of int
// gives nullopt, so a value that does come back fits the casts to int made by the callers.
std::optional<long> ParseInteger(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok, 10);
  if (!ok) return std::nullopt;
  return value;
}

QString Text(const std::string& s) { return QString::fromStdString(s); }

// Cuts at the first " on ": "Laser on room5" gives "Laser", and a name without it comes back
// whole.
QString CutAtOn(const QString& name) {
  const int at = name.indexOf(QLatin1String(" on "));
  return at < 0 ? name : name.left(at);
}

// The id is the number of buttons already in the group, so ids run 0, 1, 2 in order of creation.
// They serve as the stored device and orientation numbers, so the order of the calls matters. The
// box must have its layout before the first call.
QRadioButton* AddRadio(QGroupBox* box, QButtonGroup* group, const char* text) {
  auto* radio = new QRadioButton(QString::fromUtf8(text), box);
  group->addButton(radio, group->buttons().size());
  box->layout()->addWidget(radio);
  return radio;
}

}  // namespace

TPForm::TPForm(const PavaneArgs& args, platform::RegIni& ini,
               std::unique_ptr<platform::NamedMutex> watched, PavaneDialogs& dialogs,
               QWidget* parent)
    : QDialog(parent), args_(args), ini_(ini), watched_(std::move(watched)), dialogs_(dialogs) {
  setObjectName(QStringLiteral("PForm"));
  BuildForm();
  setWindowTitle(args_.caption.empty() ? QString::fromUtf8(kDefaultCaption) : Text(args_.caption));

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(500);
  connect(Timer1, &QTimer::timeout, this, &TPForm::Timer1Timer);
  // Without a mutex the timer never starts, but it is created all the same because EndProgram
  // stops it unconditionally.
  if (watched_) Timer1->start();
}

TPForm::~TPForm() = default;

void TPForm::BuildForm() {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  auto* top = new QVBoxLayout(this);
  // The window keeps the size its layout asks for, and the user cannot drag it to another.
  top->setSizeConstraint(QLayout::SetFixedSize);

  // Output device and where it goes.
  auto* devicePanel = new QHBoxLayout;
  top->addLayout(devicePanel);
  // Both device groups are built whatever the mode, and only one is laid out and shown. Ids 0 and
  // 1 mean printer and preview in both, so OutDevsClick can serve the two groups.
  OutDevs1 = new QGroupBox(this);
  OutDevs1->setObjectName(QStringLiteral("OutDevs1"));
  OutDevs1->setLayout(new QVBoxLayout);
  devices1_ = new QButtonGroup(this);
  for (const char* text : {"Принтер", "Предварительный просмотр", "Файл на вашем компьютере",
                           "Файл на сервере", "М Файл"})
    AddRadio(OutDevs1, devices1_, text);
  OutDevs2 = new QGroupBox(this);
  OutDevs2->setObjectName(QStringLiteral("OutDevs2"));
  OutDevs2->setLayout(new QVBoxLayout);
  devices2_ = new QButtonGroup(this);
  for (const char* text : {"Принтер", "Предварительный просмотр"})
    AddRadio(OutDevs2, devices2_, text);
  devicePanel->addWidget(args_.fiveDevices ? OutDevs1 : OutDevs2);
  (args_.fiveDevices ? OutDevs2 : OutDevs1)->hide();
  connect(devices1_, &QButtonGroup::idClicked, this, &TPForm::OutDevsClick);
  connect(devices2_, &QButtonGroup::idClicked, this, &TPForm::OutDevsClick);

  // Page 0 holds the printer row and page 1 the file row; OutDevsClick switches between them by
  // these numbers, so the order of the addWidget calls counts.
  target_ = new QStackedWidget(this);
  devicePanel->addWidget(target_, 1);
  auto* printerRow = new QWidget(target_);
  auto* printerGrid = new QGridLayout(printerRow);
  auto* printerLabel = new QLabel(QStringLiteral("Принтер:"), printerRow);
  ComboBox1 = new QComboBox(printerRow);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->setMinimumWidth(260);
  printerLabel->setBuddy(ComboBox1);
  Button1 = new QPushButton(QStringLiteral("Свойства"), printerRow);
  Button1->setObjectName(QStringLiteral("Button1"));
  printerGrid->addWidget(printerLabel, 0, 0);
  printerGrid->addWidget(ComboBox1, 1, 0);
  printerGrid->addWidget(Button1, 1, 1);
  printerGrid->setRowStretch(2, 1);
  target_->addWidget(printerRow);
  auto* fileRow = new QWidget(target_);
  auto* fileGrid = new QGridLayout(fileRow);
  auto* fileLabel = new QLabel(QStringLiteral("Имя файла:"), fileRow);
  FileName = new QLineEdit(fileRow);
  FileName->setObjectName(QStringLiteral("FileName"));
  fileLabel->setBuddy(FileName);
  DlgButt = new QToolButton(fileRow);
  DlgButt->setObjectName(QStringLiteral("DlgButt"));
  DlgButt->setText(QStringLiteral("..."));
  fileGrid->addWidget(fileLabel, 0, 0);
  fileGrid->addWidget(FileName, 1, 0);
  fileGrid->addWidget(DlgButt, 1, 1);
  fileGrid->setRowStretch(2, 1);
  target_->addWidget(fileRow);
  // activated is sent for a choice by the user, not for setCurrentIndex, so FormActivate can fill
  // the list without running this slot and has to select the printer itself.
  connect(ComboBox1, QOverload<int>::of(&QComboBox::activated), this, &TPForm::ComboBox1Change);
  connect(Button1, &QPushButton::clicked, this, &TPForm::Button1Click);
  connect(DlgButt, &QToolButton::clicked, this, &TPForm::DlgButtClick);

  // Makes one number field with its buttons, places the pair in the grid and records the edit in
  // fields_. Object names come from kRules, and the limits are applied later by LeaveField and
  // StepField.
  auto numberField = [&](Field field, QWidget* owner, QGridLayout* grid, int row, int column) {
    const FieldRule& rule = kRules[field];
    auto* edit = new QLineEdit(owner);
    edit->setObjectName(QLatin1String(rule.edit));
    edit->setFixedWidth(56);
    // The form sees the field's focus changes through this filter; without it the text would not
    // be checked when the user tabs away.
    edit->installEventFilter(this);
    auto* upDown = new UpDown(QLatin1String(rule.upDown), owner);
    // The field number is captured by value because the slot runs long after BuildForm has
    // returned.
    connect(upDown, &UpDown::up, this, [this, field] { StepField(field, +1); });
    connect(upDown, &UpDown::down, this, [this, field] { StepField(field, -1); });
    auto* pair = new QHBoxLayout;
    pair->setSpacing(0);
    pair->addWidget(edit);
    pair->addWidget(upDown);
    grid->addLayout(pair, row, column);
    fields_[field] = edit;
    return edit;
  };

  // Printer font.
  auto* fontBox = new QGroupBox(QStringLiteral(" Шрифт принтера "), this);
  auto* fontGrid = new QGridLayout(fontBox);
  Label1 = new QLabel(fontBox);
  Label1->setObjectName(QStringLiteral("Label1"));
  sample_ = new QLabel(QString::fromUtf8(kSampleText), fontBox);
  sample_->setObjectName(QStringLiteral("Sample"));
  sample_->setFrameShape(QFrame::Panel);
  sample_->setFrameShadow(QFrame::Sunken);
  sample_->setAlignment(Qt::AlignCenter);
  sample_->setFixedSize(300, 56);
  Button4 = new QPushButton(QStringLiteral("Шрифт"), fontBox);
  Button4->setObjectName(QStringLiteral("Button4"));
  connect(Button4, &QPushButton::clicked, this, &TPForm::Button4Click);
  fontGrid->addWidget(Label1, 0, 0, 1, 3);
  fontGrid->addWidget(sample_, 1, 0, 2, 1);
  fontGrid->addWidget(Button4, 1, 1, 1, 2);
  fontGrid->addWidget(new QLabel(QStringLiteral("Размер:"), fontBox), 2, 1);
  numberField(kFontSize, fontBox, fontGrid, 2, 2);
  top->addWidget(fontBox);

  // Copies, orientation and margins.
  auto* pageRow = new QHBoxLayout;
  top->addLayout(pageRow);
  auto* copiesGrid = new QGridLayout;
  copiesGrid->addWidget(new QLabel(QStringLiteral("Число копий:"), this), 0, 0);
  numberField(kCopies, this, copiesGrid, 0, 1);
  copiesGrid->setRowStretch(1, 1);
  pageRow->addLayout(copiesGrid);
  Orient = new QGroupBox(QStringLiteral("Ориентация"), this);
  Orient->setObjectName(QStringLiteral("Orient"));
  Orient->setLayout(new QVBoxLayout);
  orientation_ = new QButtonGroup(this);
  AddRadio(Orient, orientation_, "Книжная");
  AddRadio(Orient, orientation_, "Альбомная");
  pageRow->addWidget(Orient);
  auto* marginBox = new QGroupBox(QStringLiteral("Поле"), this);
  auto* marginGrid = new QGridLayout(marginBox);
  const std::pair<Field, const char*> margins[] = {
      {kTop, "мм. верхнее "}, {kLeft, "мм. левое"}, {kBottom, "мм. нижнее"}};
  int row = 0;
  for (const auto& [field, caption] : margins) {
    numberField(field, marginBox, marginGrid, row, 0);
    marginGrid->addWidget(new QLabel(QString::fromUtf8(caption), marginBox), row, 1);
    ++row;
  }
  pageRow->addWidget(marginBox);

  CheckBox1 = new QCheckBox(
      QStringLiteral("Транслировать при печати кодовую страницу DOS в WINDOWS"), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  PrintTTfont = new QCheckBox(
      QStringLiteral("Печатать в порт принтера (нет предварительного просмотра)"), this);
  PrintTTfont->setObjectName(QStringLiteral("PrintTTfont"));
  AlwaysShownenu = new QCheckBox(QStringLiteral("Не выводить меню перед каждой печатью"), this);
  AlwaysShownenu->setObjectName(QStringLiteral("AlwaysShownenu"));
  top->addWidget(CheckBox1);
  top->addWidget(PrintTTfont);
  top->addWidget(AlwaysShownenu);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  Button3 = new QPushButton(QStringLiteral("OK"), this);
  Button3->setObjectName(QStringLiteral("Button3"));
  Button3->setDefault(true);
  Button2 = new QPushButton(QStringLiteral("Отмена"), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  buttons->addWidget(Button3);
  buttons->addWidget(Button2);
  top->addLayout(buttons);
  connect(Button3, &QPushButton::clicked, this, &TPForm::Button3Click);
  connect(Button2, &QPushButton::clicked, this, &TPForm::Button2Click);

  if (!args_.printMode) {
    // Printer choice only: the printer, its properties, the device and the
    // last two check boxes stay editable.
    for (QWidget* w : std::initializer_list<QWidget*>{Button4, Orient, CheckBox1})
      w->setEnabled(false);
    for (int f = 0; f < kFieldCount; ++f) {
      fields_[f]->setEnabled(false);
      // Found by object name, so the name in kRules must be the one the child carries; otherwise
      // findChild returns null.
      findChild<UpDown*>(QLatin1String(kRules[f].upDown))->setEnabled(false);
    }
  }
}

void TPForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window can be shown more than once. Loading again would overwrite what the user has entered
  // since.
  if (loaded_) return;
  loaded_ = true;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  // A failure while loading is reported and the window stays open with whatever was filled in up
  // to then.
  try {
    FormActivate();
  } catch (const std::exception& e) {
    dialogs_.ShowError(this, QString::fromUtf8(e.what()));
  }
}

void TPForm::FormActivate() {
  // The printers and the one the style names (any case), else the first.
  ComboBox1->clear();
  for (const std::string& name : printer_.PrinterNames()) ComboBox1->addItem(Text(name));
  // Starts from the printer's current font, so a stored face or size that is turned down below
  // leaves the current one in place.
  print::PrinterFont font = printer_.Font();
  const PavaneStyle s = LoadPavaneStyle(ini_, font.size);
  int index = ComboBox1->findText(Text(s.printer), Qt::MatchFixedString);
  // With no printers at all the index stays -1, nothing is selected in the list and SelectPrinter
  // is not called.
  if (index < 0 && ComboBox1->count() > 0) index = 0;
  ComboBox1->setCurrentIndex(index);
  if (index >= 0) printer_.SelectPrinter(ComboBox1->itemText(index).toStdString());

  // A face that the printer does not have is passed over instead of being forced on it.
  if (!s.fontName.empty() && printer_.HasFont(s.fontName)) font.face = s.fontName;
  // The stored size is wider than the int it goes into, hence the upper bound as well as the lower
  // one.
  if (s.fontSize > 0 && s.fontSize <= INT_MAX) font.size = s.fontSize;
  fields_[kFontSize]->setText(QString::number(font.size));
  CheckBox1->setChecked(s.translate);
  font.color = s.fontColor;
  font.charset = s.fontCharset;
  PrintTTfont->setChecked(!s.fontPrinting);
  font.bold = s.bold;
  font.italic = s.italic;
  font.underline = s.underline;
  font.strikeOut = s.strikeOut;
  printer_.SetFont(font);

  printer_.SetCopies(static_cast<int>(std::clamp<long>(s.copies, INT_MIN, INT_MAX)));
  // Reads the count back from the printer object, so the field shows what that object holds after
  // SetCopies, which need not be the stored number.
  fields_[kCopies]->setText(QString::number(printer().copyCount()));
  fields_[kTop]->setText(QString::number(s.upBound));
  fields_[kLeft]->setText(QString::number(s.leftBound));
  fields_[kBottom]->setText(QString::number(s.downBound));
  // Any stored value from 1 up selects the second button, and zero or less the first.
  orientation_->button(s.orientation >= 1 ? 1 : 0)->setChecked(true);
  AlwaysShownenu->setChecked(!s.alwaysShowMenu);

  // Brings a stored number into the range of the group in use: with two devices a stored 4 becomes
  // 1, and -1 becomes 0.
  const int device = static_cast<int>(std::clamp<long>(s.outputDev, 0, DeviceCount() - 1));
  (args_.fiveDevices ? devices1_ : devices2_)->button(device)->setChecked(true);
  // Checking a button in code does not send idClicked, so the slot is called by hand. It has to
  // follow the setting of PrintTTfont above, since for the preview it clears and disables that
  // box.
  OutDevsClick(device);
  FileName->setText(Text(s.fileName));
  ShowCanvasFont();
}

int TPForm::DeviceCount() const { return args_.fiveDevices ? 5 : 2; }

int TPForm::CurrentDevice() const {
  // checkedId() is -1 while no button is checked, as before the style has been loaded. That counts
  // as device 0, the printer.
  const int id = (args_.fiveDevices ? devices1_ : devices2_)->checkedId();
  return id < 0 ? 0 : id;
}

// Brings the label and the sample in line with printer_, so it has to be called after each
// SetFont. The label is left blank when only the printer may be chosen.
void TPForm::ShowCanvasFont() {
  const print::PrinterFont font = printer_.Font();
  Label1->setText(args_.printMode ? Text(font.face) + QStringLiteral(" (размер: ") +
                                        QString::number(font.size) + QStringLiteral(")")
                                  : QString());
  sample_->setFont(printer_.CanvasFont());
  QPalette palette = sample_->palette();
  palette.setColor(QPalette::WindowText, printer_.CanvasColor());
  sample_->setPalette(palette);
}

// Changes the size alone: the other properties are read from the printer's font and written back
// with it. Callers pass sizes of 1 or more.
void TPForm::ApplyFontSize(int size) {
  print::PrinterFont font = printer_.Font();
  font.size = size;
  printer_.SetFont(font);
  ShowCanvasFont();
}

void TPForm::OutDevsClick(int device) {
  // With five devices, ids 2 to 4 write to a file and need the name field; with two, the printer
  // row always stays.
  const bool toFile = args_.fiveDevices && device >= 2;
  target_->setCurrentIndex(toFile ? 1 : 0);
  // Only the file on the user's own computer can be picked in a dialog. For the other file devices
  // the name is typed.
  DlgButt->setVisible(device == 2);
  if (device == 1) {
    // The preview prints with the font.
    PrintTTfont->setChecked(false);
    PrintTTfont->setEnabled(false);
  } else {
    // Leaving the preview frees the box again but does not bring back a tick that the preview
    // removed.
    PrintTTfont->setEnabled(true);
  }
}

void TPForm::ComboBox1Change(int index) {
  if (index >= 0) printer_.SelectPrinter(ComboBox1->itemText(index).toStdString());
}

void TPForm::Button1Click() {
  // The properties dialog works on the QPrinter object and not on the list, so the printer is
  // selected there first.
  printer_.SelectPrinter(CutAtOn(ComboBox1->currentText()).toStdString());
  dialogs_.EditPrinterProperties(this, printer());
}

void TPForm::Button4Click() {
  QFont chosen = printer_.CanvasFont();
  if (dialogs_.ChooseFont(this, chosen)) {
    // The dialog edits face, size and style; colour and charset stay.
    print::PrinterFont font = printer_.Font();
    font.face = chosen.family().toStdString();
    // pointSize() is -1 for a font whose size is set in pixels; the old size then stays.
    if (chosen.pointSize() > 0) font.size = chosen.pointSize();
    font.bold = chosen.bold();
    font.italic = chosen.italic();
    font.underline = chosen.underline();
    font.strikeOut = chosen.strikeOut();
    printer_.SetFont(font);
  }
  // Done after Cancel too, so the field shows the size that the printer's font really has.
  fields_[kFontSize]->setText(QString::number(printer_.Font().size));
  ShowCanvasFont();
}

void TPForm::DlgButtClick() {
  QString name = FileName->text();
  if (dialogs_.ChooseFile(this, name)) FileName->setText(name);
}

// Focus bookkeeping: a number field remembers its text when it is entered
// and is checked when it is left for another control of this window.
bool TPForm::eventFilter(QObject* watched, QEvent* event) {
  // Only watches: the event is passed on in every case, so the line edit still handles its own
  // focus.
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
    for (int f = 0; f < kFieldCount; ++f) {
      if (watched != fields_[f]) continue;
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      // Switching to another window or a popup is not leaving the field.
      const bool windowSwitch =
          reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
      if (event->type() == QEvent::FocusIn) {
        // Coming back from another window to the field still being edited keeps the first
        // enteredText_. Entering it again would make the half-edited text the one to put back.
        if (!(windowSwitch && enteredField_ == f)) EnterField(static_cast<Field>(f));
      } else if (!windowSwitch && enteredField_ == f) {
        LeaveField(static_cast<Field>(f));
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TPForm::EnterField(Field field) {
  enteredField_ = field;
  enteredText_ = fields_[field]->text();
}

void TPForm::LeaveField(Field field) {
  // Cleared before the message box opens, so that focus changes during the box, or a later
  // MoveFocusTo, do not check the same field twice.
  enteredField_ = -1;
  const FieldRule& rule = kRules[field];
  QLineEdit* edit = fields_[field];
  const std::optional<long> value = ParseInteger(edit->text());
  const char* refusal = nullptr;
  // The number test comes first because the comparisons after it read *value. The limits
  // themselves are allowed: 100 passes as a font size, 101 is refused.
  if (!value)
    refusal = kNotANumber;
  else if (rule.max && *value > *rule.max)
    refusal = rule.tooBig;
  else if (rule.min && *value < *rule.min)
    refusal = rule.tooSmall;
  if (refusal) {
    edit->setText(enteredText_);
    dialogs_.ShowMessage(this, QString::fromUtf8(refusal));
    // The canvas follows the size put back, so that what OK saves is what
    // the field shows (the up button may have moved the canvas past 100).
    const std::optional<long> restored = ParseInteger(enteredText_);
    if (field == kFontSize && restored && *restored >= 1)
      ApplyFontSize(static_cast<int>(*restored));
    return;
  }
  if (field == kFontSize) ApplyFontSize(static_cast<int>(*value));
}

// Moves the keyboard focus and makes sure the field bookkeeping follows even
// when the window is not active (then Qt sends no focus events).
void TPForm::MoveFocusTo(QWidget* widget) {
  // In an active window setFocus delivers its events at once, and eventFilter has then done the
  // leaving and entering. The two tests below find nothing left to do in that case, so no field is
  // checked twice.
  widget->setFocus(Qt::OtherFocusReason);
  int target = -1;
  for (int f = 0; f < kFieldCount; ++f)
    if (fields_[f] == widget) target = f;
  // Leaving comes before entering, because LeaveField resets enteredField_ and puts back
  // enteredText_, both of which EnterField overwrites.
  if (enteredField_ >= 0 && enteredField_ != target) LeaveField(static_cast<Field>(enteredField_));
  if (target >= 0 && enteredField_ != target) EnterField(static_cast<Field>(target));
}

void TPForm::StepField(Field field, int delta) {
  const FieldRule& rule = kRules[field];
  // The focus moves before the step, so the field left behind is checked first and enteredText_
  // holds the value from before the step. From 100 the up button gives a font size of 101; leaving
  // the field then refuses it and puts 100 back.
  if (rule.focusOnStep) MoveFocusTo(fields_[field]);
  // MoveFocusTo can open a message box, and the timer may end the program while that box is open.
  if (ending_) return;
  const std::optional<long> value = ParseInteger(fields_[field]->text());
  // Text that is not a number is left alone here; the check on leaving the field deals with it.
  if (!value) return;
  if (delta > 0 && rule.upBelow && *value >= *rule.upBelow) return;
  if (delta < 0 && *value < rule.downFrom) return;
  const long next = *value + delta;
  fields_[field]->setText(QString::number(next));
  // A typed zero or negative number can still be stepped, for example -3 to -2, but such a size
  // never reaches the printer's font.
  if (field == kFontSize && next >= 1) ApplyFontSize(static_cast<int>(next));
}

// The font, size included, comes from printer_ and not from the size field, so both must agree by
// now; the OK handler sees to that by leaving the field first. Text that is not a number counts as
// 0 in the other fields.
PavaneStyle TPForm::CollectStyle() {
  auto number = [&](Field field) { return ParseInteger(fields_[field]->text()).value_or(0); };
  const print::PrinterFont font = printer_.Font();
  PavaneStyle s;
  s.fontName = font.face;
  s.printer = ComboBox1->currentText().toStdString();
  s.fontSize = font.size;
  s.translate = CheckBox1->isChecked();
  s.fontCharset = font.charset;
  s.fontColor = font.color;
  s.copies = number(kCopies);
  s.upBound = number(kTop);
  s.leftBound = number(kLeft);
  s.downBound = number(kBottom);
  s.orientation = orientation_->checkedId() == 1 ? 1 : 0;
  s.bold = font.bold;
  s.italic = font.italic;
  s.underline = font.underline;
  s.strikeOut = font.strikeOut;
  // This box and PrintTTfont below say the opposite of the settings they stand for, so both are
  // inverted here exactly as in FormActivate.
  s.alwaysShowMenu = !AlwaysShownenu->isChecked();
  s.outputDev = CurrentDevice();
  s.fileName = FileName->text().toStdString();
  s.fontPrinting = !PrintTTfont->isChecked();
  return s;
}

void TPForm::Button3Click() {
  if (ending_) return;
  try {
    SetPavaneResultOk(ini_);
    // Leaving a number field checks it (and may put its value back) before
    // anything is read.
    MoveFocusTo(Button3);
    // The check just made may have shown a message, and the timer can have ended the program
    // meanwhile. Nothing is saved then.
    if (ending_) return;
    SavePavaneStyle(ini_, CollectStyle());
  } catch (const std::exception& e) {
    dialogs_.ShowError(this, QString::fromUtf8(e.what()));
    // After a failure the window stays open, so the user can try again or cancel.
    return;
  }
  EndProgram();
}

// The button shares reject() with Escape and the window's close button, which QDialog sends there
// itself, so all three remove the result.
void TPForm::Button2Click() { reject(); }

void TPForm::reject() {
  if (ending_) return;
  try {
    DeletePavaneResult(ini_);
  } catch (const std::exception& e) {
    dialogs_.ShowError(this, QString::fromUtf8(e.what()));
  }
  // Unlike OK, cancelling ends the program even when the settings store reported an error.
  EndProgram();
}

void TPForm::Timer1Timer() {
  if (ending_ || !watched_) return;
  // Once the caller has let go of the mutex nobody waits for an answer, so the program ends
  // without saving the style or deleting the result.
  if (WatchedMutexFreed(*watched_)) EndProgram();
}

void TPForm::EndProgram() {
  // Raised first and not lowered again: the OK, Cancel, step and timer handlers all return early
  // once it is set.
  ending_ = true;
  Timer1->stop();
  hide();
  emit programEnded();
}

}  // namespace pavane
