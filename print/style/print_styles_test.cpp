#include "print/style/print_styles.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/codepage.h"
#include "platform/test_support.h"
#include "print/style/style_layout.h"
#include "print/testing/style_test_support.h"

namespace print {
namespace {

namespace st = style;

// A printer object that records what it was told and can be made to fail.
// It also checks that no two threads use it at once.
class FakePrinter : public PrinterDevice {
 public:
  std::vector<std::string> names;
  std::string defaultName;
  std::vector<std::string> fonts = {"Courier New", "Liberation Mono", "DejaVu Sans"};
  bool selectFails = false, copiesFail = false, orientationFails = false;

  std::string current;
  PrinterFont font;
  int copies = 1;
  PageOrientation orientation = PageOrientation::Portrait;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};

  std::vector<std::string> PrinterNames() override {
    Enter e(*this);
    return names;
  }
  std::string DefaultPrinterName() override {
    Enter e(*this);
    return defaultName;
  }
  bool SelectPrinter(const std::string& name) override {
    Enter e(*this);
    if (selectFails) return false;
    current = name;
    return true;
  }
  std::string CurrentPrinter() override { return current; }
  bool HasFont(const std::string& face) override {
    Enter e(*this);
    for (const auto& f : fonts)
      if (platform::FoldCaseUtf8(f) == platform::FoldCaseUtf8(face)) return true;
    return false;
  }
  PrinterFont Font() override {
    Enter e(*this);
    return font;
  }
  void SetFont(const PrinterFont& f) override {
    Enter e(*this);
    font = f;
  }
  bool SetCopies(int n) override {
    Enter e(*this);
    if (copiesFail) return false;
    copies = n;
    return true;
  }
  bool SetOrientation(PageOrientation o) override {
    Enter e(*this);
    if (orientationFails) return false;
    orientation = o;
    return true;
  }

 private:
  struct Enter {
    FakePrinter& p;
    explicit Enter(FakePrinter& printer) : p(printer) {
      if (p.inside.fetch_add(1) != 0) p.overlapped = true;
      std::this_thread::yield();
    }
    ~Enter() { p.inside.fetch_sub(1); }
  };
};

class FakeUi : public StyleUi {
 public:
  bool answer = false;
  std::vector<std::pair<std::string, std::string>> questions;
  std::vector<std::string> messages;
  std::string screenFace;
  long screenSize = 0, screenCharset = 0;
  WindowPlacement current{1, 2, 10, 20, 30, 40, -1, -1, -8, -8};
  std::vector<WindowPlacement> applied;

  bool AskYesNo(const std::string& text, const std::string& caption) override {
    questions.emplace_back(text, caption);
    return answer;
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void SetScreenFont(const std::string& face, long size, long charset) override {
    screenFace = face;
    screenSize = size;
    screenCharset = charset;
  }
  WindowPlacement CurrentPlacement() override { return current; }
  void ApplyPlacement(const WindowPlacement& p) override { applied.push_back(p); }
};

const char kEmptyStoreText[] =
    "FONT_NAME=#FONT_SIZE=8#TRANSLATE_PRINTING=1#FONT_CHARSET=0#FONT_COLOR=0#COPIES=1#"
    "UP_BOUND=10#LEFT_BOUND=10#DOWN_BOUND=10#ORIENTATION=0#FONT_STYLE_BOLD=0#"
    "FONT_STYLE_ITALIC=0#FONT_STYLE_UNDERLINE=0#FONT_STYLE_STRICKOUT=0";
const char kCopyQuestion[] = "Скопировать настройки из предыдущей версии Morvex?";
const char kFailure[] = "Не удалось определить свойства принтера поумолчанию !";
const char kWarning[] =
    "Внимание !  Принтер, установленный по умолчанию в Вашей системе, сейчас недоступен. "
    "Корректная установка параметров для печати может не работать. Рекомендуется изменить "
    "принтер по умолчанию и зарегестрировать сессию работы Morvex заново. ";

class PrintStylesTest : public platform::testing::PrivateFolderTest {
 protected:
  void SetUp() override {
    PrivateFolderTest::SetUp();
    store_ = std::make_unique<platform::SettingsStore>(dir_ + "/registry.sqlite");
    styles_ = std::make_unique<PrintStyles>(*store_, printer_, ui_);
  }
  void TearDown() override {
    styles_.reset();
    store_.reset();
    PrivateFolderTest::TearDown();
  }

  platform::RegIni Current() { return platform::RegIni(*store_, st::SettingsKey("5.4")); }
  platform::RegIni Version(const char* v) { return platform::RegIni(*store_, st::SettingsKey(v)); }
  std::string Style(const char* value) {
    return Current().ReadString(st::StyleSection(st::kDefaultDocument, value), "", "<absent>");
  }
  std::string Format() {
    std::string text;
    styles_->FormatDefaultStyle(text);
    return text;
  }
  // A style named "Default_Document" made current, naming `printer`.
  void WriteStyle(const std::string& printer,
                  std::initializer_list<std::pair<const char*, const char*>> values = {}) {
    testing::WriteCurrentStyle(*store_, printer, values);
  }
  void MarkInstalled(const char* version) {
    Version(version).WriteInteger(st::kMorvaWindow, st::kShowCmd, 1);
  }

  std::unique_ptr<platform::SettingsStore> store_;
  FakePrinter printer_;
  FakeUi ui_;
  std::unique_ptr<PrintStyles> styles_;
};

// ---- Style text --------------------------------------------------------

TEST_F(PrintStylesTest, FormatOnEmptyStoreGivesDefaults) {
  EXPECT_EQ(Format(), kEmptyStoreText);
  std::string buffer = "1";
  styles_->FormatDefaultStyle(buffer);
  EXPECT_EQ(buffer, std::string("1") + kEmptyStoreText);
}

TEST_F(PrintStylesTest, StoreThenFormatTable) {
  struct Case {
    const char* text;
    const char* expected;  // the formatted style afterwards
  } cases[] = {
      // Lower-case key, a COPIES that is no number, landscape, no trailing '#'.
      {"font_size=12#COPIES=x#ORIENTATION=1",
       "FONT_NAME=#FONT_SIZE=12#TRANSLATE_PRINTING=1#FONT_CHARSET=0#FONT_COLOR=0#COPIES=1#"
       "UP_BOUND=10#LEFT_BOUND=10#DOWN_BOUND=10#ORIENTATION=1#FONT_STYLE_BOLD=0#"
       "FONT_STYLE_ITALIC=0#FONT_STYLE_UNDERLINE=0#FONT_STYLE_STRICKOUT=0"},
      // Every key, in another order, with a trailing '#'.
      {"FONT_STYLE_STRICKOUT=1#FONT_STYLE_UNDERLINE=1#FONT_STYLE_ITALIC=1#FONT_STYLE_BOLD=1#"
       "ORIENTATION=0#DOWN_BOUND=15#LEFT_BOUND=-3#UP_BOUND=20#COPIES=3#FONT_COLOR=255#"
       "FONT_CHARSET=204#TRANSLATE_PRINTING=0#FONT_SIZE=14#FONT_NAME=Courier New#",
       "FONT_NAME=Courier New#FONT_SIZE=14#TRANSLATE_PRINTING=0#FONT_CHARSET=204#FONT_COLOR=255#"
       "COPIES=3#UP_BOUND=20#LEFT_BOUND=-3#DOWN_BOUND=15#ORIENTATION=0#FONT_STYLE_BOLD=1#"
       "FONT_STYLE_ITALIC=1#FONT_STYLE_UNDERLINE=1#FONT_STYLE_STRICKOUT=1"},
      // The last of two wins; empty pieces, pieces without '=', empty keys,
      // unknown keys and bad numbers are skipped one by one.
      {"FONT_SIZE=9##junk#=5#UNKNOWN=1#COPIES=7=8#COPIES=99999999999#UP_BOUND= 12#FONT_SIZE=11",
       "FONT_NAME=#FONT_SIZE=11#TRANSLATE_PRINTING=1#FONT_CHARSET=0#FONT_COLOR=0#COPIES=1#"
       "UP_BOUND=12#LEFT_BOUND=10#DOWN_BOUND=10#ORIENTATION=0#FONT_STYLE_BOLD=0#"
       "FONT_STYLE_ITALIC=0#FONT_STYLE_UNDERLINE=0#FONT_STYLE_STRICKOUT=0"},
      // A font name keeps '=' and blanks; Windows-1251 bytes round-trip.
      {"Font_Name=\xCA\xF3\xF0\xFC\xE5\xF0 = 2",
       "FONT_NAME=\xCA\xF3\xF0\xFC\xE5\xF0 = 2#FONT_SIZE=8#TRANSLATE_PRINTING=1#FONT_CHARSET=0#"
       "FONT_COLOR=0#COPIES=1#UP_BOUND=10#LEFT_BOUND=10#DOWN_BOUND=10#ORIENTATION=0#"
       "FONT_STYLE_BOLD=0#FONT_STYLE_ITALIC=0#FONT_STYLE_UNDERLINE=0#FONT_STYLE_STRICKOUT=0"},
  };
  for (const auto& c : cases) {
    store_->DeleteKey(st::SettingsKey("5.4"));
    styles_->StoreDefaultStyle(c.text);
    EXPECT_EQ(Format(), c.expected) << c.text;
    EXPECT_EQ(Current().ReadString(st::kCurrDoc, "", ""), "Default_Document") << c.text;
  }
}

TEST_F(PrintStylesTest, StoreKeepsTextsAsCharacters) {
  styles_->StoreDefaultStyle("FONT_NAME=\xCA\xF3\xF0\xFC\xE5\xF0");
  EXPECT_EQ(Style(st::kFontName), "Курьер");
}

TEST_F(PrintStylesTest, StoreWithoutValidItemsStillMakesStyleCurrent) {
  Current().WriteString(st::kCurrDoc, "", "Other");
  styles_->StoreDefaultStyle("nothing useful");
  EXPECT_EQ(Current().ReadString(st::kCurrDoc, "", ""), "Default_Document");
  EXPECT_TRUE(Current().ValueExists(st::kDocuments, "Default_Document"));
  EXPECT_EQ(Style(st::kFontSize), "<absent>");
}

// ---- Migration ---------------------------------------------------------

TEST_F(PrintStylesTest, FreshInstallationAsksNothing) {
  styles_->ApplyCurrentStyle(true);
  styles_->ApplyCurrentStyle(true);
  EXPECT_TRUE(ui_.questions.empty());
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(PrintStylesTest, OffersOnlyNewestOlderVersionAndAsksAgainAfterNo) {
  MarkInstalled("4.2");
  MarkInstalled("3.14");
  ui_.answer = false;
  styles_->ApplyCurrentStyle(true);
  ASSERT_EQ(ui_.questions.size(), 1u);
  EXPECT_EQ(ui_.questions[0].first, kCopyQuestion);
  EXPECT_EQ(ui_.questions[0].second, "Сообщение");
  EXPECT_FALSE(store_->KeyExists(st::SettingsKey("5.4") + "MorvaWindow"));

  styles_->ApplyCurrentStyle(false);
  EXPECT_EQ(ui_.questions.size(), 2u);
}

TEST_F(PrintStylesTest, CopyOnYesTakesTheOlderSettings) {
  auto old = Version("4.2");
  old.WriteInteger(st::kAlwaysShowMenu, "", 0);
  old.WriteString(st::kMorvaWindow, st::kWindowFontName, "Liberation Mono");
  old.WriteInteger(st::kMorvaWindow, st::kWindowFontSize, 14);
  old.WriteInteger(st::kMorvaWindow, st::kEmulMorva314, 0);
  old.WriteInteger(st::kMorvaWindow, "Left", 111);
  old.WriteInteger(st::kMorvaWindow, "showCmd", 3);
  old.WriteString(st::StyleSection("Report", st::kSelectPrinter), "", "Old Printer");
  old.WriteInteger(st::StyleSection("Report", st::kFontSize), "", 12);
  old.WriteInteger(st::StyleSection("Report", st::kRightBound), "", 7);
  old.WriteInteger(st::StyleSection("Wide", st::kOrientation), "", 1);
  Version("3.14").WriteInteger(st::kMorvaWindow, st::kShowCmd, 1);
  Version("3.14").WriteInteger(st::kShowPreview, "", 1);

  ui_.answer = true;
  EXPECT_EQ(styles_->CopySettingsFromVersion("4.2"), 1);

  auto cur = Current();
  EXPECT_EQ(cur.ReadString(st::kAlwaysShowMenu, "", ""), "0");
  EXPECT_EQ(cur.ReadString(st::kShowPreview, "", ""), "0");  // from 4.2, not 3.14
  EXPECT_EQ(cur.ReadString(st::kCurrDoc, "", ""), "1");      // absent in 4.2
  EXPECT_EQ(cur.ReadString(st::kMorvaWindow, st::kWindowFontCharset, ""), "204");
  EXPECT_EQ(cur.ReadString(st::kMorvaWindow, st::kEmulMorva314, ""), "0");
  EXPECT_EQ(ui_.screenFace, "Liberation Mono");
  EXPECT_EQ(ui_.screenSize, 14);
  EXPECT_EQ(ui_.screenCharset, 204);
  // Placement: absent values take the window's current placement.
  EXPECT_EQ(cur.ReadString(st::kMorvaWindow, "Left", ""), "111");
  EXPECT_EQ(cur.ReadString(st::kMorvaWindow, "Top", ""), "20");
  EXPECT_EQ(cur.ReadString(st::kMorvaWindow, "MaxY", ""), "-8");
  ASSERT_EQ(ui_.applied.size(), 1u);
  EXPECT_EQ(ui_.applied[0].left, 111);
  EXPECT_EQ(ui_.applied[0].showCmd, 3);
  EXPECT_EQ(ui_.applied[0].bottom, 40);
  // Styles with the copy's defaults; Right_Bound is not carried.
  EXPECT_EQ(cur.ReadString(st::StyleSection("Report", st::kSelectPrinter), "", ""), "Old Printer");
  EXPECT_EQ(cur.ReadString(st::StyleSection("Report", st::kFontSize), "", ""), "12");
  EXPECT_EQ(cur.ReadString(st::StyleSection("Report", st::kUpBound), "", ""), "10");
  EXPECT_EQ(cur.ReadString(st::StyleSection("Report", st::kPrintTtFont), "", ""), "1");
  EXPECT_FALSE(cur.ValueExists(st::StyleSection("Report", st::kRightBound), ""));
  EXPECT_EQ(cur.ReadString(st::StyleSection("Wide", st::kOrientation), "", ""), "1");
  EXPECT_EQ(cur.ReadString(st::StyleSection("Wide", st::kFontSize), "", ""), "8");
  EXPECT_TRUE(cur.ValueExists(st::kDocuments, "Report"));
  EXPECT_TRUE(cur.ValueExists(st::kDocuments, "Wide"));

  // The current version now has settings: nothing is offered any more.
  ui_.questions.clear();
  styles_->ApplyCurrentStyle(true);
  EXPECT_TRUE(ui_.questions.empty());
  EXPECT_EQ(styles_->CopySettingsFromVersion("3.14"), 1);
}

TEST_F(PrintStylesTest, CopyResultTellsWhetherTheWalkStops) {
  EXPECT_EQ(styles_->CopySettingsFromVersion("5.3"), 0);
  MarkInstalled("5.3");
  EXPECT_EQ(styles_->CopySettingsFromVersion("5.3"), 1);  // answered No
  EXPECT_FALSE(Current().ValueExists(st::kCurrDoc, ""));
}

TEST(PrintStylesConsoleTest, ConsoleRecognisesVersionsByAlwaysShowMenu) {
  char templ[] = "/tmp/print-styles-test.XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  {
    platform::SettingsStore store(std::string(templ) + "/registry.sqlite");
    FakePrinter printer;
    FakeUi ui;
    ui.answer = true;
    PrintStyles styles(store, printer, ui, TerminalVariant::Console());
    platform::RegIni v313(store, st::SettingsKey("3.13"));
    v313.WriteInteger(st::kAlwaysShowMenu, "", 2);  // 2 counts as absent
    v313.WriteString(st::kMorvaWindow, st::kWindowFontName, "Liberation Mono");
    platform::RegIni v312(store, st::SettingsKey("3.12"));
    v312.WriteInteger(st::kAlwaysShowMenu, "", 0);
    v312.WriteString(st::kMorvaWindow, st::kWindowFontName, "Liberation Mono");
    v312.WriteInteger(st::kMorvaWindow, "Right", 640);
    styles.MigrateSettings();
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].first, "Скопировать настройки из предыдущей версии MORVA?");
    platform::RegIni cur(store, st::SettingsKey("3.14"));
    EXPECT_EQ(cur.ReadString(st::kAlwaysShowMenu, "", ""), "0");
    EXPECT_EQ(cur.ReadString(st::kMorvaWindow, "Right", ""), "640");
    EXPECT_FALSE(cur.ValueExists(st::kMorvaWindow, st::kWindowFontName));
    EXPECT_TRUE(ui.screenFace.empty());
    EXPECT_TRUE(ui.applied.empty());
    styles.MigrateSettings();  // now installed
    EXPECT_EQ(ui.questions.size(), 1u);
  }
  std::filesystem::remove_all(templ);
}

// ---- Applying the current style ----------------------------------------

TEST_F(PrintStylesTest, NoPrinterOrUnknownPrinterChangesNothing) {
  const PrinterFont before = printer_.font;
  WriteStyle("Halden_Raw", {{st::kUpBound, "5"}});
  styles_->ApplyCurrentStyle(true);  // no printers at all
  printer_.names = {"Other"};
  styles_->ApplyCurrentStyle(true);  // style printer not installed
  WriteStyle("", {{st::kUpBound, "5"}});
  styles_->ApplyCurrentStyle(true);  // style names no printer
  EXPECT_EQ(styles_->printSettings(), PrintSettings{});
  EXPECT_EQ(styles_->printSettings().bottomMm, 50);
  EXPECT_TRUE(printer_.current.empty());
  EXPECT_EQ(printer_.font, before);
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(PrintStylesTest, AppliesEveryValueToPrinterAndSettings) {
  printer_.names = {"Halden_PDF", "Halden_Raw"};
  WriteStyle("halden_raw", {{st::kFontName, "liberation mono"},
                            {st::kFontSize, "13"},
                            {st::kFontColor, "255"},
                            {st::kFontCharset, "204"},
                            {st::kBold, "1"},
                            {st::kItalic, "2"},  // only exactly 1 sets a style
                            {st::kUnderline, "1"},
                            {st::kUpBound, "7"},
                            {st::kDownBound, "8"},
                            {st::kLeftBound, "9"},
                            {st::kRightBound, "4"},
                            {st::kTakeOffString, "3"},
                            {st::kTranslatePrinting, "1"},
                            {st::kPrintTtFont, "0"},
                            {st::kCopies, "4"},
                            {st::kOrientation, "1"}});
  styles_->ApplyCurrentStyle(true);
  EXPECT_EQ(printer_.current, "Halden_Raw");
  PrinterFont f = printer_.font;
  EXPECT_EQ(f.face, "liberation mono");
  EXPECT_EQ(f.size, 13);
  EXPECT_EQ(f.color, 255);
  EXPECT_EQ(f.charset, 204);
  EXPECT_TRUE(f.bold);
  EXPECT_FALSE(f.italic);
  EXPECT_TRUE(f.underline);
  EXPECT_FALSE(f.strikeOut);
  EXPECT_EQ(styles_->printSettings(), (PrintSettings{7, 8, 9, 4, 3, true, false}));
  EXPECT_EQ(printer_.copies, 4);
  EXPECT_EQ(printer_.orientation, PageOrientation::Landscape);
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(PrintStylesTest, AbsentValuesTakeApplyDefaults) {
  printer_.names = {"Halden_Raw"};
  printer_.font.face = "DejaVu Sans";
  printer_.font.size = 17;
  printer_.font.bold = true;
  printer_.orientation = PageOrientation::Landscape;
  printer_.copies = 3;
  WriteStyle("Halden_Raw", {{st::kFontName, "No Such Font"}, {st::kOrientation, "2"}});
  styles_->ApplyCurrentStyle(true);
  EXPECT_EQ(printer_.font.face, "DejaVu Sans");  // not installed: left as is
  EXPECT_EQ(printer_.font.size, 17);             // the current size
  EXPECT_FALSE(printer_.font.bold);
  EXPECT_EQ(printer_.font.charset, 0);
  EXPECT_EQ(styles_->printSettings(), (PrintSettings{0, 0, 0, 0, 0, false, true}));
  EXPECT_EQ(printer_.copies, 1);
  EXPECT_EQ(printer_.orientation, PageOrientation::Portrait);
}

TEST_F(PrintStylesTest, UnreachableDriverWarnsOnlyWhenAsked) {
  printer_.names = {"Halden_Raw"};
  WriteStyle("Halden_Raw", {{st::kUpBound, "6"}, {st::kFontSize, "12"}});
  printer_.copiesFail = true;
  styles_->ApplyCurrentStyle(false);
  EXPECT_TRUE(ui_.messages.empty());
  styles_->ApplyCurrentStyle(true);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0], kWarning);
  // The steps before stay applied.
  EXPECT_EQ(styles_->printSettings().topMm, 6);
  EXPECT_EQ(printer_.font.size, 12);

  printer_.copiesFail = false;
  printer_.orientationFails = true;
  styles_->ApplyCurrentStyle(true);
  EXPECT_EQ(ui_.messages.size(), 2u);
}

TEST_F(PrintStylesTest, OtherFailureShowsItsMessageWhateverTheFlag) {
  printer_.names = {"Halden_Raw"};
  printer_.selectFails = true;
  WriteStyle("Halden_Raw", {{st::kUpBound, "6"}});
  styles_->ApplyCurrentStyle(false);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0], kFailure);
  EXPECT_EQ(styles_->printSettings(), PrintSettings{});
}

TEST_F(PrintStylesTest, PrinterIsUsedByOneThreadAtATime) {
  printer_.names = {"A", "B"};
  WriteStyle("B", {{st::kCopies, "2"}});
  auto worker = [&] {
    for (int i = 0; i < 100; ++i) {
      styles_->ApplyCurrentStyle(false);
      auto lock = styles_->LockPrinter();
      styles_->printer().SetCopies(1);
    }
  };
  std::thread a(worker), b(worker);
  a.join();
  b.join();
  EXPECT_FALSE(printer_.overlapped);
}

// ---- Printer name and host registry access ------------------------------

TEST_F(PrintStylesTest, CurrentPrinterNameCutsPortOrTakesDefault) {
  printer_.defaultName = "Halden_PDF";
  struct Case {
    const char* stored;
    const char* expected;
  } cases[] = {
      {"Halden_Raw", "Halden_Raw"}, {"HP LaserJet on LPT1:", "HP LaserJet"},
      {"A on B on C", "A"},         {"", "Halden_PDF"},
      {" on LPT1:", "Halden_PDF"},
  };
  for (const auto& c : cases) {
    WriteStyle(c.stored);
    EXPECT_EQ(styles_->GetCurrentPrinterName(), c.expected) << c.stored;
  }
}

TEST_F(PrintStylesTest, HostRegistryAccessWritesAndReadsUnderStoreRoot) {
  EXPECT_EQ(styles_->HostRegistryAccess('1', "Software\\Halden\\App", "User", "\xC8\xE2\xE0\xED"),
            "");
  EXPECT_EQ(*store_->ReadValue("Software\\Halden\\App", "User"), "Иван");
  EXPECT_EQ(styles_->HostRegistryAccess('2', "software\\halden\\APP", "user", "x"),
            "\xC8\xE2\xE0\xED\x1b");
  EXPECT_EQ(styles_->HostRegistryAccess('2', "Software\\Halden\\App", "Missing", "dflt"),
            "dflt\x1b");
  EXPECT_EQ(styles_->HostRegistryAccess('2', "Software\\Halden\\App", "Missing", ""), "\x1b");
  store_->WriteValue("Software\\Halden\\App", "Empty", "");
  EXPECT_EQ(styles_->HostRegistryAccess('2', "Software\\Halden\\App", "Empty", "dflt"), "\x1b");

  EXPECT_EQ(styles_->HostRegistryAccess('1', "", "N", "v"), "");
  EXPECT_EQ(styles_->HostRegistryAccess('2', "", "N", "v"), "");
  EXPECT_EQ(styles_->HostRegistryAccess('3', "Software\\Halden\\App", "N", "v"), "");
  EXPECT_FALSE(store_->ValueExists("Software\\Halden\\App", "N"));
  EXPECT_TRUE(store_->ListSubkeys("").size() == 1u);  // only Software
}

}  // namespace
}  // namespace print
