// The dialog against a private CUPS server and a private settings store,
// under the offscreen platform.
#include "pavane/pavane_form.h"

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>

#include "pavane/pavane_dialogs.h"
#include "pavane/pavane_start.h"
#include "platform/process.h"
#include "print/style/style_layout.h"
#include "qtsupport/qt_translations.h"
#include "tests/cups/cups_server.h"

namespace pavane {
namespace {

namespace st = print::style;
using tests::CupsServer;

// Root of the values under test. It ends in a backslash, so a value's name can be appended
// directly, as the Cancel test does to build the full key for KeyExists.
const char* const kKey = "Software\\Vestrel\\Morva\\ver_5.4\\";
// Default that Get passes to ReadString. It keeps a value that was never written apart from one
// written as an empty string, which OK does for an unused file name.
const char* const kAbsent = "<absent>";

// Stands in for the modal dialogs, which would otherwise block a test with nobody to answer them.
// It records what the form asked for and returns the answer the test set beforehand; with
// realDialogs set, the font and printer calls go on to the base class.
class FakeDialogs : public PavaneDialogs {
 public:
  // Both lists grow until a test clears them. Tests compare the whole list, so an unexpected
  // second message fails as well as a wrong one.
  QStringList messages, errors;
  std::optional<QFont> font;    // the font dialog's answer; empty: Cancel
  std::optional<QString> file;  // the file dialog's answer; empty: Cancel
  QString fileOffered;          // the name the file dialog started with
  QStringList propertiesFor;    // queues whose settings dialog was opened
  bool realDialogs = false;     // open Qt's own font and printer dialogs

  void ShowMessage(QWidget*, const QString& text) override { messages << text; }
  void ShowError(QWidget*, const QString& text) override { errors << text; }
  bool ChooseFont(QWidget* parent, QFont& f) override {
    if (realDialogs) return PavaneDialogs::ChooseFont(parent, f);
    // Cancel returns false and leaves f as it came in, so the form's font must survive even though
    // it was passed by reference.
    if (!font) return false;
    f = *font;
    return true;
  }
  bool ChooseFile(QWidget*, QString& name) override {
    // Noted before the Cancel check, so a test can see the offered name even when no file is
    // chosen.
    fileOffered = name;
    if (!file) return false;
    name = *file;
    return true;
  }
  void EditPrinterProperties(QWidget* parent, QPrinter& printer) override {
    // Noted before the real dialog opens, so the entry is the queue that was current at the click.
    propertiesFor << printer.printerName();
    if (realDialogs) PavaneDialogs::EditPrinterProperties(parent, printer);
  }
};

// A fresh directory for each object, deleted with its contents at the end, so tests share no
// settings.
struct TempDir {
  std::string path;
  TempDir() {
    // A writable array and not a string literal, because mkdtemp replaces the X's in place. The
    // result is copied into path before the array goes out of scope.
    char pattern[] = "/tmp/pavane-form-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

// Gives each test its own directory, CUPS server and settings store. A test fills the store with
// Put, creates the dialog with Open, drives it through the widgets' object names, and reads the
// outcome with Get, Snapshot and ended.
class PavaneFormTest : public ::testing::Test {
 public:
  PavaneFormTest() {
    // The variable holds for the whole process and stays set after the test; the last argument
    // lets the next fixture overwrite it with its own directory.
    setenv("XDG_RUNTIME_DIR", dir.path.c_str(), 1);
    // libcups keeps the server per thread; point this one at the private server.
    cupsSetServer(cups.socketPath().c_str());
  }

  ~PavaneFormTest() override {
    // Members are destroyed only after this body, so without the reset the form would outlive the
    // switch back to the default server on the next line.
    form.reset();
    cupsSetServer(nullptr);
  }

  static std::string Style(const char* value) {
    return st::StyleSection(st::kDefaultDocument, value);
  }
  // Each value lives in a section of its own as that section's unnamed value, hence the empty name
  // here and in Get.
  void Put(const std::string& section, const std::string& value) {
    ini.WriteString(section, "", value);
  }
  std::string Get(const std::string& section) const { return ini.ReadString(section, "", kAbsent); }
  // The text of all keys below "Software". Two equal snapshots show that nothing there was added,
  // changed or removed in between.
  std::string Snapshot() const { return store.ExportRegedit4("Software"); }

  void Open(const char* mode = "2", const char* devices = "2",
            std::unique_ptr<platform::NamedMutex> watched = nullptr,
            const char* mutex = "NOSINHRO") {
    // The title argument carries "~" for a space: "Печать~отчёта" must appear as "Печать отчёта"
    // in the window title.
    const auto args = ParsePavaneArgs({mutex, "3.7", kKey, "Печать~отчёта", mode, devices});
    ASSERT_TRUE(args);
    form = std::make_unique<TPForm>(*args, ini, std::move(watched), dialogs);
    // Connected before the form is shown, so an early end would be counted too. Open does not
    // clear the counter; a test that opens a second dialog and counts again resets it itself.
    QObject::connect(form.get(), &TPForm::programEnded, [this] { ++ended; });
    form->show();
    // Focus moves for real only in an active window, and the number fields are checked when they
    // lose it. Without this wait the typing tests would depend on timing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }

  // Looks up by object name and type together. A miss is reported with the name, since the
  // function has to return a value and so cannot use ASSERT.
  template <class W = QWidget>
  W* Find(const char* name) const {
    W* w = form->findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QLineEdit* Edit(const char* name) const { return Find<QLineEdit>(name); }
  QString Text(const char* name) const { return Edit(name)->text(); }
  // Asks whether the widget would be seen if the form were, so it also counts a hidden parent,
  // such as the page of a stacked widget that is not on top.
  bool Shown(const char* name) const { return Find(name)->isVisibleTo(form.get()); }
  // Takes the button from whichever group the form shows: OutDevs1 when opened with devices "2",
  // OutDevs2 with "". The index follows the order in which the buttons were added to the group.
  QRadioButton* Device(int index) const {
    auto* group = Find<QGroupBox>(
        Find<QGroupBox>("OutDevs1")->isVisibleTo(form.get()) ? "OutDevs1" : "OutDevs2");
    return group->findChildren<QRadioButton*>().at(index);
  }

  // Types into a number field as a user would: enter, replace the text.
  void Type(const char* name, const QString& text) {
    QLineEdit* edit = Edit(name);
    // Taking the focus also leaves the field that had it, so that field's check runs here. The new
    // text stays unchecked until Leave, another Type or OK.
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    // Deleting the selection separately lets an empty text work: keyClicks would send nothing and
    // the old value would stay.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  // The printer list has no check of its own, so moving there runs only that of the field being
  // left. The list must be visible to take the focus, which means a device that prints to a
  // printer.
  void Leave() { Find("ComboBox1")->setFocus(Qt::TabFocusReason); }
  void ClickOk() { QTest::mouseClick(Find("Button3"), Qt::LeftButton); }
  // Builds the button's object name from both parts: "UpDown6" and "Up" give "UpDown6Up". click()
  // itself does not move the focus, so any move seen afterwards was made by the form.
  void Step(const char* upDown, const char* direction) {
    Find<QToolButton>((std::string(upDown) + direction).c_str())->click();
  }

  // The order matters, as members are destroyed in reverse: the form goes before the dialogs and
  // ini it refers to, ini before the store, and the directory last, once the store has closed its
  // file.
  TempDir dir;
  CupsServer cups;
  platform::SettingsStore store{dir.path + "/registry.sqlite"};
  platform::RegIni ini{store, kKey};
  FakeDialogs dialogs;
  std::unique_ptr<TPForm> form;
  int ended = 0;
};

// The stored values differ from the defaults and the margins from each other (5, 6, 7), so a value
// that is not loaded or lands in the wrong field shows up.
TEST_F(PavaneFormTest, LoadsTheStoredStyleAndOkSavesItWhole) {
  Put(Style(st::kSelectPrinter), "halden_raw");  // any case
  Put(Style(st::kFontName), "liberation mono");
  Put(Style(st::kFontSize), "12");
  Put(Style(st::kFontColor), "255");
  Put(Style(st::kFontCharset), "204");
  Put(Style(st::kBold), "1");
  Put(Style(st::kItalic), "2");  // only exactly 1 sets a style
  Put(Style(st::kUnderline), "1");
  Put(Style(st::kTranslatePrinting), "0");
  Put(Style(st::kPrintTtFont), "0");
  Put(Style(st::kCopies), "3");
  Put(Style(st::kUpBound), "5");
  Put(Style(st::kLeftBound), "6");
  Put(Style(st::kDownBound), "7");
  Put(Style(st::kOrientation), "1");
  Put(st::kAlwaysShowMenu, "0");
  Put(st::kOutputDev, "2");
  Put(st::kFileName, "/home/user/out.txt");
  Open();

  EXPECT_EQ(form->windowTitle(), "Печать отчёта");
  EXPECT_EQ(Find<QComboBox>("ComboBox1")->currentText(), CupsServer::kRawQueue);
  EXPECT_EQ(form->printer().printerName(), CupsServer::kRawQueue);
  EXPECT_EQ(form->canvasFont().family(), "liberation mono");
  EXPECT_TRUE(form->canvasFont().bold());
  EXPECT_FALSE(form->canvasFont().italic());
  EXPECT_TRUE(form->canvasFont().underline());
  EXPECT_EQ(Text("Edit1"), "12");
  EXPECT_EQ(Find<QLabel>("Label1")->text(), "liberation mono (размер: 12)");
  EXPECT_EQ(Find<QLabel>("Sample")->text(), "AaBbCc АаБбВв");
  EXPECT_EQ(Find<QLabel>("Sample")->font().pointSize(), 12);
  // QFontInfo gives the installed font that was matched, with its own spelling, while canvasFont
  // keeps the name as stored in lower case.
  EXPECT_EQ(QFontInfo(Find<QLabel>("Sample")->font()).family(), "Liberation Mono");
  EXPECT_EQ(Text("Edit6"), "3");
  EXPECT_EQ(form->printer().copyCount(), 3);
  EXPECT_EQ(Text("Edit4"), "5");
  EXPECT_EQ(Text("Edit3"), "6");
  EXPECT_EQ(Text("Edit2"), "7");
  EXPECT_FALSE(Find<QCheckBox>("CheckBox1")->isChecked());
  // The stored flag is the reverse of the box: "0" loads as checked, and OK writes a checked box
  // as "0". AlwaysShownenu works the same way, whereas CheckBox1 is stored directly.
  EXPECT_TRUE(Find<QCheckBox>("PrintTTfont")->isChecked());
  EXPECT_TRUE(Find<QCheckBox>("AlwaysShownenu")->isChecked());
  EXPECT_TRUE(Device(2)->isChecked());
  EXPECT_EQ(Text("FileName"), "/home/user/out.txt");

  ClickOk();
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_TRUE(dialogs.errors.isEmpty());
  EXPECT_EQ(Get(st::kPavaneResult), "1");
  EXPECT_EQ(Get(st::kCurrDoc), st::kDefaultDocument);
  // OK also enters the style in the list of documents, as a value named after it with empty data.
  // An empty result therefore means present; a missing entry would give kAbsent.
  EXPECT_EQ(ini.ReadString(st::kDocuments, st::kDefaultDocument, kAbsent), "");
  EXPECT_EQ(Get(Style(st::kSelectPrinter)), CupsServer::kRawQueue);  // as the list spells it
  EXPECT_EQ(Get(Style(st::kFontName)), "liberation mono");
  EXPECT_EQ(Get(Style(st::kFontSize)), "12");
  EXPECT_EQ(Get(Style(st::kFontColor)), "255");
  EXPECT_EQ(Get(Style(st::kFontCharset)), "204");
  EXPECT_EQ(Get(Style(st::kBold)), "1");
  // The stored "2" did not count as italic, so the save writes it back as a plain "0".
  EXPECT_EQ(Get(Style(st::kItalic)), "0");
  EXPECT_EQ(Get(Style(st::kUnderline)), "1");
  EXPECT_EQ(Get(Style(st::kStrikeOut)), "0");
  EXPECT_EQ(Get(Style(st::kTranslatePrinting)), "0");
  EXPECT_EQ(Get(Style(st::kPrintTtFont)), "0");
  EXPECT_EQ(Get(Style(st::kCopies)), "3");
  EXPECT_EQ(Get(Style(st::kUpBound)), "5");
  EXPECT_EQ(Get(Style(st::kLeftBound)), "6");
  EXPECT_EQ(Get(Style(st::kDownBound)), "7");
  EXPECT_EQ(Get(Style(st::kOrientation)), "1");
  EXPECT_EQ(Get(st::kAlwaysShowMenu), "0");
  EXPECT_EQ(Get(st::kOutputDev), "2");
  EXPECT_EQ(Get(st::kFileName), "/home/user/out.txt");
}

// With nothing stored, the form must fill each field itself, and OK must write those defaults out,
// so the next start finds a complete style.
TEST_F(PavaneFormTest, EmptyStoreLoadsDefaultsAndTheFirstPrinter) {
  Open();
  EXPECT_EQ(form->windowTitle(), "Печать отчёта");
  EXPECT_EQ(Find<QComboBox>("ComboBox1")->currentText(), CupsServer::kPdfQueue);
  // Taken from a default PrinterFont, so the test follows if that default size changes.
  EXPECT_EQ(Text("Edit1"), QString::number(print::PrinterFont{}.size));
  EXPECT_EQ(Text("Edit6"), "1");
  EXPECT_EQ(Text("Edit4"), "10");
  EXPECT_EQ(Text("Edit3"), "10");
  EXPECT_EQ(Text("Edit2"), "10");
  EXPECT_TRUE(Find<QCheckBox>("CheckBox1")->isChecked());
  EXPECT_FALSE(Find<QCheckBox>("PrintTTfont")->isChecked());
  EXPECT_FALSE(Find<QCheckBox>("AlwaysShownenu")->isChecked());
  EXPECT_TRUE(Device(0)->isChecked());
  ClickOk();
  EXPECT_EQ(Get(Style(st::kSelectPrinter)), CupsServer::kPdfQueue);
  EXPECT_EQ(Get(Style(st::kPrintTtFont)), "1");
  EXPECT_EQ(Get(Style(st::kTranslatePrinting)), "1");
  EXPECT_EQ(Get(st::kAlwaysShowMenu), "1");
  EXPECT_EQ(Get(st::kOutputDev), "0");
  EXPECT_EQ(Get(st::kFileName), "");
}

// The queue is created and removed again, leaving a stored name that the server no longer knows.
// OK then replaces the stale name with the printer actually shown.
TEST_F(PavaneFormTest, StoredPrinterNoLongerInstalledGivesTheFirstOne) {
  cups.AddRawQueue("Halden_Old");
  Put(Style(st::kSelectPrinter), "Halden_Old");
  cups.RemoveQueue("Halden_Old");
  Open();
  auto* list = Find<QComboBox>("ComboBox1");
  EXPECT_EQ(list->count(), 2);
  EXPECT_EQ(list->currentText(), CupsServer::kPdfQueue);
  ClickOk();
  EXPECT_EQ(Get(Style(st::kSelectPrinter)), CupsServer::kPdfQueue);
}

TEST_F(PavaneFormTest, ChoosingAPrinterMakesItCurrentAndPropertiesOpenItsSettings) {
  Open();
  auto* list = Find<QComboBox>("ComboBox1");
  const int raw = list->findText(CupsServer::kRawQueue);
  ASSERT_GE(raw, 0);
  list->setCurrentIndex(raw);
  // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so the
  // test emits it to stand for one.
  emit list->activated(raw);
  EXPECT_EQ(form->printer().printerName(), CupsServer::kRawQueue);
  QTest::mouseClick(Find("Button1"), Qt::LeftButton);
  EXPECT_EQ(dialogs.propertiesFor, QStringList{CupsServer::kRawQueue});
  ClickOk();
  EXPECT_EQ(Get(Style(st::kSelectPrinter)), CupsServer::kRawQueue);
}

// Mode "1" only greys the style out. Its values are still loaded and saved, with defaults for the
// missing ones: copies stay 4, while the left margin, never stored, is written as 10.
TEST_F(PavaneFormTest, PrinterChoiceModeDisablesTheStyleButOkSavesIt) {
  Put(Style(st::kCopies), "4");
  Put(Style(st::kUpBound), "3");
  Put(Style(st::kTranslatePrinting), "0");
  Put(Style(st::kOrientation), "-1");  // counts as portrait
  Open("1", "");
  for (const char* name : {"Button4", "Edit1", "UpDown1", "Edit6", "UpDown6", "Orient", "Edit4",
                           "UpDown4", "Edit3", "UpDown3", "Edit2", "UpDown2", "CheckBox1"})
    EXPECT_FALSE(Find(name)->isEnabled()) << name;
  for (const char* name :
       {"ComboBox1", "Button1", "OutDevs2", "PrintTTfont", "AlwaysShownenu", "Button3", "Button2"})
    EXPECT_TRUE(Find(name)->isEnabled()) << name;
  EXPECT_EQ(Find<QLabel>("Label1")->text(), "");
  EXPECT_FALSE(Shown("OutDevs1"));
  EXPECT_TRUE(Shown("OutDevs2"));

  // Nothing is stored for this box, so it starts unchecked; the click checks it, and the reversed
  // flag is saved as "0".
  Find<QCheckBox>("AlwaysShownenu")->click();
  ClickOk();
  EXPECT_EQ(Get(Style(st::kCopies)), "4");
  EXPECT_EQ(Get(Style(st::kUpBound)), "3");
  EXPECT_EQ(Get(Style(st::kLeftBound)), "10");
  EXPECT_EQ(Get(Style(st::kTranslatePrinting)), "0");
  EXPECT_EQ(Get(Style(st::kOrientation)), "0");
  EXPECT_EQ(Get(st::kAlwaysShowMenu), "0");
  EXPECT_EQ(Get(st::kPavaneResult), "1");
}

// Both ways of cancelling must behave alike, so each runs against the same starting store and with
// unsaved edits in a number field, a check box and the device choice.
TEST_F(PavaneFormTest, CancelAndEscDeleteTheResultAndWriteNothingElse) {
  const std::function<void(PavaneFormTest&)> ways[] = {
      [](PavaneFormTest& t) { QTest::mouseClick(t.Find("Button2"), Qt::LeftButton); },
      [](PavaneFormTest& t) { QTest::keyClick(t.Edit("Edit6"), Qt::Key_Escape); },
  };
  for (const auto& cancel : ways) {
    Put(st::kPavaneResult, "1");
    Put(Style(st::kCopies), "2");
    const std::string before = Snapshot();
    Open();
    Type("Edit6", "5");
    Find<QCheckBox>("CheckBox1")->click();
    Device(1)->click();
    cancel(*this);
    EXPECT_EQ(ended, 1);
    // The store takes the full key name, unlike ini, which adds the root itself.
    EXPECT_FALSE(store.KeyExists(std::string(kKey) + st::kPavaneResult));
    // Puts back the one value Cancel is meant to delete, so the snapshots differ only if something
    // else was touched.
    ini.WriteString(st::kPavaneResult, "", "1");
    EXPECT_EQ(Snapshot(), before);
    form.reset();
    ended = 0;
  }
}

// Return is pressed with the focus still in the field, so the form has to run the field's check
// itself before it saves. The first half stores 7; the second dialog loads it, and the refused 150
// falls back to it.
TEST_F(PavaneFormTest, ReturnSavesLikeOkAfterCheckingTheFieldBeingLeft) {
  Open();
  Type("Edit6", "7");
  QTest::keyClick(Edit("Edit6"), Qt::Key_Return);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(Get(Style(st::kCopies)), "7");

  form.reset();
  ended = 0;
  Open();
  Type("Edit6", "150");
  QTest::keyClick(Edit("Edit6"), Qt::Key_Return);
  EXPECT_EQ(dialogs.messages, QStringList{"Число копий не может быть больше 100!"});
  EXPECT_EQ(Get(Style(st::kCopies)), "7");  // the value the field had when entered
}

TEST_F(PavaneFormTest, FieldChecksRefuseWithTheirMessageAndRestore) {
  // The cases sit on both sides of the limits: 1 to 100 for font size and copies, at most 1000 for
  // the margins. Margins have no lower limit when typed, so -5 passes, while text that is no whole
  // number, or too big for an int like 99999999999, gets the "numbers only" message.
  const struct {
    const char* field;
    const char* typed;
    const char* message;  // nullptr: accepted
  } cases[] = {
      {"Edit1", "abc", "Здесь вводятся только числа больше ноля!"},
      {"Edit1", "101", "Размер шрифта не может быть больше 100!"},
      {"Edit1", "0", "Размер шрифта не может быть меньше 1"},
      {"Edit1", "100", nullptr},
      {"Edit6", "150", "Число копий не может быть больше 100!"},
      {"Edit6", "0", "Число копий не может быть меньше 1"},
      {"Edit6", "", "Здесь вводятся только числа больше ноля!"},
      {"Edit6", "100", nullptr},
      {"Edit4", "1001", "Верхнее поле не может быть больше 1000!"},
      {"Edit4", "101", nullptr},
      {"Edit4", "-5", nullptr},
      {"Edit4", "1.5", "Здесь вводятся только числа больше ноля!"},
      {"Edit3", "1001", "Левое поле не может быть больше 1000!"},
      {"Edit3", "1000", nullptr},
      {"Edit2", "1001", "Нижнее поле не может быть больше 1000"},
      {"Edit2", "99999999999", "Здесь вводятся только числа больше ноля!"},
  };
  Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " <- " + c.typed);
    // A first accepted edit, so the restore must bring back this value and
    // not the loaded one.
    Type(c.field, "42");
    // Leaving accepts 42, and entering the field again makes it the text to restore.
    Leave();
    Type(c.field, QString::fromUtf8(c.typed));
    Leave();
    if (c.message) {
      EXPECT_EQ(dialogs.messages, QStringList{QString::fromUtf8(c.message)});
      EXPECT_EQ(Text(c.field), "42");
    } else {
      EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
      EXPECT_EQ(Text(c.field), QString::fromUtf8(c.typed));
    }
    // One dialog serves all cases, so the list is emptied for the next case to see only its own
    // message.
    dialogs.messages.clear();
  }
  EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(PavaneFormTest, ValidFontSizeAppliesToTheCanvasAndSample) {
  Open();
  Type("Edit1", "17");
  Leave();
  EXPECT_EQ(form->canvasFont().pointSize(), 17);
  EXPECT_EQ(Find<QLabel>("Sample")->font().pointSize(), 17);
  ClickOk();
  EXPECT_EQ(Get(Style(st::kFontSize)), "17");
}

// The typing limit of 100 does not bind the buttons. Since the step does not enter the copies
// field, nothing is left and checked afterwards, and OK saves 101.
TEST_F(PavaneFormTest, CopiesUpFromHundredGivesHundredAndOneWithoutACheck) {
  Open();
  Type("Edit6", "100");
  Type("Edit4", "20");  // leaves the copies field (accepted) and enters the top margin
  Step("UpDown6", "Up");
  EXPECT_EQ(Text("Edit6"), "101");
  EXPECT_EQ(QApplication::focusWidget(), Edit("Edit4"));  // the focus stays
  ClickOk();
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_EQ(Get(Style(st::kCopies)), "101");
  EXPECT_EQ(Get(Style(st::kUpBound)), "20");
}

// The buttons have limits of their own: copies 1 to 1000, margins 0 to 1000, font size from 1 up
// and past 100. A margin already below zero is not lowered further but can be raised, so -3 stays
// on Down and becomes -2 on Up.
TEST_F(PavaneFormTest, UpDownLimitsAndFocus) {
  const struct {
    const char* field;
    const char* start;
    const char* direction;
    const char* result;
  } cases[] = {
      {"Edit6", "999", "Up", "1000"}, {"Edit6", "1000", "Up", "1000"},
      {"Edit6", "2", "Down", "1"},    {"Edit6", "1", "Down", "1"},
      {"Edit4", "999", "Up", "1000"}, {"Edit4", "1000", "Up", "1000"},
      {"Edit3", "1", "Down", "0"},    {"Edit3", "0", "Down", "0"},
      {"Edit2", "-3", "Down", "-3"},  {"Edit2", "-3", "Up", "-2"},
      {"Edit1", "100", "Up", "101"},  {"Edit1", "2", "Down", "1"},
      {"Edit1", "1", "Down", "1"},
  };
  Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.start + " " + c.direction);
    // setText runs no check, so copies can start at 999 although 100 is the most one can type. It
    // also replaces the previous result before the next line moves the focus: the font size 101
    // becomes 2 first and raises no message.
    Edit(c.field)->setText(c.start);
    Find("Button1")->setFocus();
    // Skips the four letters of "Edit" to reach the digit: "Edit6" gives "UpDown6".
    const std::string upDown = std::string("UpDown") + (c.field + 4);
    Step(upDown.c_str(), c.direction);
    EXPECT_EQ(Text(c.field), c.result);
    // Stepping the copies leaves the focus alone; stepping any other field puts the focus into it.
    const bool moves = std::string(c.field) != "Edit6";
    EXPECT_EQ(QApplication::focusWidget() == Edit(c.field), moves);
  }
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

// A step changes the canvas font at once, even to 101, which typing would refuse. The step also
// enters the field, so leaving it runs the check and brings back 100, the text from before the
// step, to the field and the canvas alike.
TEST_F(PavaneFormTest, FontSizeButtonsMoveTheCanvasAndTheLeaveCheckFollows) {
  Open();
  Type("Edit1", "100");
  Leave();
  Step("UpDown1", "Up");
  EXPECT_EQ(Text("Edit1"), "101");
  EXPECT_EQ(form->canvasFont().pointSize(), 101);
  EXPECT_EQ(Find<QLabel>("Label1")->text(), form->canvasFont().family() + " (размер: 101)");
  EXPECT_EQ(QApplication::focusWidget(), Edit("Edit1"));
  Leave();
  EXPECT_EQ(dialogs.messages, QStringList{"Размер шрифта не может быть больше 100!"});
  EXPECT_EQ(Text("Edit1"), "100");
  EXPECT_EQ(form->canvasFont().pointSize(), 100);
  ClickOk();
  EXPECT_EQ(Get(Style(st::kFontSize)), "100");
}

TEST_F(PavaneFormTest, DeviceChoiceShowsTheMatchingFields) {
  Open("2", "2");
  EXPECT_TRUE(Shown("OutDevs1"));
  EXPECT_FALSE(Shown("OutDevs2"));
  const struct {
    int device;
    bool file, browse, printer;
  } cases[] = {{0, false, false, true},
               {1, false, false, true},
               {2, true, true, false},
               {3, true, false, false},
               {4, true, false, false}};
  // All devices are clicked in turn in one dialog, so each row also shows that what the previous
  // choice hid or disabled has been undone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    Device(c.device)->click();
    EXPECT_EQ(Shown("FileName"), c.file);
    EXPECT_EQ(Shown("DlgButt"), c.browse);
    EXPECT_EQ(Shown("ComboBox1"), c.printer);
    EXPECT_EQ(Shown("Button1"), c.printer);
    EXPECT_EQ(Find("PrintTTfont")->isEnabled(), c.device != 1);
  }
  ClickOk();
  EXPECT_EQ(Get(st::kOutputDev), "4");
}

TEST_F(PavaneFormTest, PreviewDeviceClearsPrintTTfont) {
  for (const char* devices : {"", "2"}) {
    SCOPED_TRACE(devices);
    // The previous round saved "1" for both values, so they are set again to give each device
    // group the same start.
    Put(Style(st::kPrintTtFont), "0");
    Put(st::kOutputDev, "0");
    Open("2", devices);
    auto* box = Find<QCheckBox>("PrintTTfont");
    EXPECT_TRUE(box->isChecked());
    Device(1)->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(box->isEnabled());
    Device(0)->click();
    EXPECT_TRUE(box->isEnabled());
    Device(1)->click();
    ClickOk();
    // The cleared box is saved as "1", because the flag is stored reversed.
    EXPECT_EQ(Get(Style(st::kPrintTtFont)), "1");
    EXPECT_EQ(Get(st::kOutputDev), "1");
    form.reset();
  }
}

// Values outside their range go to the nearest end: device 4 of two becomes 1, orientation 7
// becomes 1, and 0 copies becomes 1. Device 1 must also disable PrintTTfont when it comes from the
// store and not from a click.
TEST_F(PavaneFormTest, OutOfRangeDeviceOrientationAndCopiesAreClamped) {
  Put(st::kOutputDev, "4");
  Put(Style(st::kOrientation), "7");
  Put(Style(st::kCopies), "0");
  Open("2", "");                  // two devices
  EXPECT_EQ(Text("Edit6"), "1");  // as the printer object takes it
  EXPECT_TRUE(Device(1)->isChecked());
  EXPECT_FALSE(Find("PrintTTfont")->isEnabled());
  ClickOk();
  EXPECT_EQ(Get(st::kOutputDev), "1");
  EXPECT_EQ(Get(Style(st::kOrientation)), "1");
}

TEST_F(PavaneFormTest, FontDialogSetsTheCanvasFontOrLeavesItAfterCancel) {
  Put(Style(st::kFontColor), "65280");
  Open();
  const QFont before = form->canvasFont();
  // No font has been set in the fake yet, so it answers Cancel.
  QTest::mouseClick(Find("Button4"), Qt::LeftButton);  // Cancel
  EXPECT_EQ(form->canvasFont(), before);

  QFont chosen("DejaVu Serif", 16);
  chosen.setItalic(true);
  chosen.setStrikeOut(true);
  dialogs.font = chosen;
  QTest::mouseClick(Find("Button4"), Qt::LeftButton);
  EXPECT_EQ(form->canvasFont().family(), "DejaVu Serif");
  EXPECT_EQ(Text("Edit1"), "16");
  EXPECT_EQ(Find<QLabel>("Label1")->text(), "DejaVu Serif (размер: 16)");
  EXPECT_EQ(Find<QLabel>("Sample")->font().family(), "DejaVu Serif");
  ClickOk();
  EXPECT_EQ(Get(Style(st::kFontName)), "DejaVu Serif");
  EXPECT_EQ(Get(Style(st::kFontSize)), "16");
  EXPECT_EQ(Get(Style(st::kItalic)), "1");
  EXPECT_EQ(Get(Style(st::kStrikeOut)), "1");
  EXPECT_EQ(Get(Style(st::kBold)), "0");
  EXPECT_EQ(Get(Style(st::kFontColor)), "65280");  // the dialog has no colour
}

// Answers the next modal dialog that opens, from inside its own loop.
template <class Dialog>
void AnswerNextDialog(std::function<void(Dialog*)> answer) {
  // On the heap because this function returns before the dialog opens; the lambda keeps its own
  // copy of the answer for the same reason. Call it before the click, which does not return until
  // the dialog has closed.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, answer] {
    // Until a dialog of the wanted type is active the cast gives null, and the timer simply tries
    // again.
    if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
      // Stopped before the answer runs, so events handled in there cannot trigger a second one.
      // The timer is inside its own signal here, hence deleteLater.
      poll->stop();
      poll->deleteLater();
      answer(dialog);
    }
  });
  poll->start(10);
}

TEST_F(PavaneFormTest, QtsOwnDialogsServeTheChosenQueueAndTheFont) {
  dialogs.realDialogs = true;
  Open();
  auto* list = Find<QComboBox>("ComboBox1");
  const int raw = list->findText(CupsServer::kRawQueue);
  list->setCurrentIndex(raw);
  emit list->activated(raw);

  QString queue;
  AnswerNextDialog<QPageSetupDialog>([&](QPageSetupDialog* d) {
    queue = d->printer()->printerName();
    // Only the queue name is wanted, so the dialog is left without applying anything.
    d->reject();
  });
  QTest::mouseClick(Find("Button1"), Qt::LeftButton);
  EXPECT_EQ(queue, CupsServer::kRawQueue);

  AnswerNextDialog<QFontDialog>([](QFontDialog* d) {
    d->setCurrentFont(QFont("Liberation Serif", 15));
    d->accept();
  });
  QTest::mouseClick(Find("Button4"), Qt::LeftButton);
  EXPECT_EQ(form->canvasFont().family(), "Liberation Serif");
  EXPECT_EQ(Text("Edit1"), "15");
  ClickOk();
  EXPECT_EQ(Get(Style(st::kFontName)), "Liberation Serif");
  EXPECT_EQ(Get(Style(st::kSelectPrinter)), CupsServer::kRawQueue);
}

// Qt's font dialog in Russian, as the program shows it, opens on the
// style of the printer font: OK without a change keeps a regular font.
TEST_F(PavaneFormTest, TheFontDialogOpensOnThePrinterFontsStyle) {
  // Must come before the font dialog is created, so that its style names appear in Russian.
  ASSERT_TRUE(qtsupport::InstallQtTranslations());
  dialogs.realDialogs = true;
  Put(Style(st::kFontName), "Liberation Mono");
  Open();
  AnswerNextDialog<QFontDialog>([](QFontDialog* d) { d->accept(); });
  QTest::mouseClick(Find("Button4"), Qt::LeftButton);
  // Looks at the font that is really used and not at the one requested, so a change of style
  // hidden in the font's description would show.
  const QFontInfo shown(form->canvasFont());
  EXPECT_EQ(shown.family(), "Liberation Mono");
  EXPECT_FALSE(shown.bold());
  EXPECT_FALSE(shown.italic());
  ClickOk();
  EXPECT_NE(Get(Style(st::kBold)), "1");
  EXPECT_NE(Get(Style(st::kItalic)), "1");
}

// A face that is not installed is not passed on to the canvas, which keeps the face of a default
// PrinterFont.
TEST_F(PavaneFormTest, UnknownFontFaceKeepsTheCurrentFace) {
  Put(Style(st::kFontName), "No Such Face 123");
  Open();
  EXPECT_EQ(form->canvasFont().family(), QString::fromStdString(print::PrinterFont{}.face));
}

TEST_F(PavaneFormTest, FileButtonPutsTheChosenNameAndKeepsTheFieldAfterCancel) {
  // Device 2 is the one that shows the browse button; with a printer device it would be hidden.
  Put(st::kOutputDev, "2");
  Open("2", "2");
  Edit("FileName")->setText("typed.txt");
  QTest::mouseClick(Find("DlgButt"), Qt::LeftButton);  // Cancel
  EXPECT_EQ(dialogs.fileOffered, "typed.txt");
  EXPECT_EQ(Text("FileName"), "typed.txt");
  dialogs.file = QString("/tmp/chosen.txt");
  QTest::mouseClick(Find("DlgButt"), Qt::LeftButton);
  EXPECT_EQ(Text("FileName"), "/tmp/chosen.txt");
  ClickOk();
  EXPECT_EQ(Get(st::kFileName), "/tmp/chosen.txt");
}

TEST_F(PavaneFormTest, StoreFailureOnOkIsShownAndTheDialogStays) {
  Open();
  // Another program wrecks the store while the dialog is open.
  sqlite3* db = nullptr;
  // A second connection to the same file, independent of the store's own, which stays open.
  ASSERT_EQ(sqlite3_open((dir.path + "/registry.sqlite").c_str(), &db), SQLITE_OK);
  std::vector<std::string> tables;
  // The names are collected first and the tables dropped afterwards, because SQLite refuses to
  // drop a table while a SELECT is still running on that connection.
  sqlite3_exec(
      db, "SELECT name FROM sqlite_master WHERE type='table'",
      [](void* out, int, char** row, char**) {
        static_cast<std::vector<std::string>*>(out)->push_back(row[0]);
        // Any other return value would stop the query after the first row.
        return 0;
      },
      &tables, nullptr);
  for (const std::string& t : tables)
    sqlite3_exec(db, ("DROP TABLE \"" + t + "\"").c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(db);

  ClickOk();
  // ASSERT, because the next check reads the first entry.
  ASSERT_EQ(dialogs.errors.size(), 1);
  EXPECT_TRUE(dialogs.errors[0].startsWith("Хранилище настроек"))
      << dialogs.errors[0].toStdString();
  EXPECT_EQ(ended, 0);
  EXPECT_TRUE(form->isVisible());
}

TEST_F(PavaneFormTest, NosinhroRunsWithoutTheTimer) {
  Open();
  // No mutex was passed, so there is nothing to watch and the timer is never started.
  EXPECT_FALSE(Find<QTimer>("Timer1")->isActive());
  QTest::qWait(1200);  // two ticks would have passed
  EXPECT_EQ(ended, 0);
  EXPECT_TRUE(form->isVisible());
}

// A helper process holds the caller's mutex, as the terminal does.
struct Holder {
  platform::Process process;
  explicit Holder(const std::string& name) {
    // A handle opened first keeps the helper from being the only one: the
    // only handle locks the mutex for a moment while it opens, which would
    // look like a holder before the helper really has it.
    platform::NamedMutex probe(name);
    platform::LaunchResult result;
    process = platform::Process::Start(
        {platform::ExecutableDir() + "pavane_test_mutex_holder", name}, {}, result);
    EXPECT_TRUE(result.started) << result.message;
    QElapsedTimer clock;
    // Waits up to 30 seconds for the helper to take the mutex; the check after the loop turns a
    // timeout into a failure.
    clock.start();
    while (!probe.HeldByAnother() && clock.elapsed() < 30000) QTest::qWait(5);
    EXPECT_TRUE(probe.HeldByAnother());
  }
  ~Holder() {
    // Some tests end the helper themselves, so only one still running is stopped.
    if (process.Running()) process.Terminate(100);
  }
};

// Unlike Cancel, an end forced by the caller's death deletes nothing: the result "1" stored
// beforehand must still be there, and the 9 typed into the copies must not be saved.
TEST_F(PavaneFormTest, KillingTheMutexHolderEndsTheDialogWritingNothing) {
  const std::string name = "Print_Menu1";
  Holder holder(name);
  std::unique_ptr<platform::NamedMutex> watched;
  const auto args = ParsePavaneArgs({name, "3.7", kKey});
  // The holder must already have the mutex here. On success the call hands over the opened mutex,
  // which then moves into the form.
  ASSERT_TRUE(CallerHoldsMutex(*args, watched));
  ASSERT_TRUE(watched);
  Put(st::kPavaneResult, "1");
  const std::string before = Snapshot();
  Open("2", "2", std::move(watched), name.c_str());
  EXPECT_TRUE(Find<QTimer>("Timer1")->isActive());
  Type("Edit6", "9");
  QTest::qWait(600);  // a tick while the holder lives changes nothing
  EXPECT_EQ(ended, 0);

  QElapsedTimer clock;
  clock.start();
  // SIGKILL cannot be caught, so the helper gets no chance to release the mutex in an orderly way.
  kill(holder.process.pid(), SIGKILL);
  holder.process.Wait();
  // Keeps the event loop running while it waits, so that Timer1 can tick and notice the freed
  // mutex.
  QTRY_VERIFY_WITH_TIMEOUT(ended == 1, 10000);
  std::cout << "dialog ended " << clock.elapsed() << " ms after the holder was killed\n";
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(Snapshot(), before);
}

// Checks the start condition without a dialog. "NOSINHRO" succeeds and leaves the pointer null, a
// name nobody holds is refused, and a held one succeeds with a mutex to watch.
TEST(PavaneStartTest, CallerMustHoldTheMutex) {
  TempDir dir;
  setenv("XDG_RUNTIME_DIR", dir.path.c_str(), 1);
  std::unique_ptr<platform::NamedMutex> watched;
  EXPECT_TRUE(CallerHoldsMutex(*ParsePavaneArgs({"NOSINHRO", "3.7", "K"}), watched));
  EXPECT_FALSE(watched);
  EXPECT_FALSE(CallerHoldsMutex(*ParsePavaneArgs({"Nobody_Holds_It", "3.7", "K"}), watched));
  EXPECT_FALSE(watched);
  {
    Holder holder("Print_Menu1");
    EXPECT_TRUE(CallerHoldsMutex(*ParsePavaneArgs({"Print_Menu1", "3.7", "K"}), watched));
    ASSERT_TRUE(watched);
    EXPECT_FALSE(WatchedMutexFreed(*watched));
    holder.process.Terminate(100);
    // The same handle must see the change; it is not opened again after the holder has gone.
    EXPECT_TRUE(WatchedMutexFreed(*watched));
  }
}

TEST(PavaneStartTest, EmptyCupsServerMeansNoPrinters) {
  CupsServer empty(CupsServer::Queues::None);
  cupsSetServer(empty.socketPath().c_str());
  std::vector<std::string> printers;
  for (const QString& name : QPrinterInfo::availablePrinterNames())
    printers.push_back(name.toStdString());
  EXPECT_TRUE(printers.empty());
  EXPECT_EQ(StartError(*ParsePavaneArgs({"NOSINHRO", "3.7", "K"}), printers), kNoPrinters);
  empty.AddRawQueue("Late_Queue");
  // The names are asked for a second time, so the new queue appears only if the list is read
  // afresh from the server.
  EXPECT_EQ(QPrinterInfo::availablePrinterNames(), QStringList{"Late_Queue"});
  // The server setting belongs to the thread and would outlast this test, pointing at a server
  // that is about to go.
  cupsSetServer(nullptr);
}

}  // namespace
}  // namespace pavane

// Google Test goes first and takes its own flags out of argv, leaving the rest for Qt. One
// QApplication serves all tests, since widgets cannot be created without it.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests (at build time) needs no display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // Set before QApplication, which picks its platform plugin when constructed. A value already in
  // the environment wins, so the tests can also run on a real display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
