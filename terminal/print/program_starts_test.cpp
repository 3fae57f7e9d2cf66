#include "terminal/print/program_starts.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "platform/document_association.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/test_support.h"
#include "print/style/style_layout.h"
#include "print/testing/style_test_support.h"

namespace terminal::print {
namespace {

namespace st = ::print::style;
using platform::testing::ReadWhole;
using platform::testing::WriteWhole;

constexpr const char* kStandIn = "print-test-selection";

class RecordingPrinter : public ::print::PrinterDevice {
 public:
  std::vector<std::string> names = {"Halden_PDF", "Halden_Raw"};
  std::string selected;
  std::vector<std::string> PrinterNames() override { return names; }
  std::string DefaultPrinterName() override { return names.empty() ? "" : names[0]; }
  bool SelectPrinter(const std::string& name) override {
    selected = name;
    return true;
  }
  std::string CurrentPrinter() override { return selected; }
  bool HasFont(const std::string&) override { return false; }
  ::print::PrinterFont Font() override { return {}; }
  void SetFont(const ::print::PrinterFont&) override {}
  bool SetCopies(int) override { return true; }
  bool SetOrientation(::print::PageOrientation) override { return true; }
};

using ::print::testing::RecordingUi;

// Text after the last line feed is dropped, so only finished lines are returned.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  return lines;
}

// Polls every 5 ms and sees only that the file exists, not that it is complete. By default it
// gives up after 20 seconds.
bool WaitForFile(const std::string& path, int ms = 20000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (access(path.c_str(), F_OK) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A private store (VESTREL_REGISTRY, so the started programs share it) and a
// private mutex folder per case.
class ProgramStartsTest : public platform::testing::PrivateFolderTest {
 protected:
  void SetUp() override {
    PrivateFolderTest::SetUp();
    setenv("VESTREL_REGISTRY", Path("registry.sqlite").c_str(), 1);
    setenv("HALDEN_TEST_ARGS", Path("args").c_str(), 1);
    unsetenv("HALDEN_TEST_ANSWER");
    unsetenv("HALDEN_TEST_GATE");
    store_ = std::make_unique<platform::SettingsStore>(Path("registry.sqlite"));
    styles_ = std::make_unique<::print::PrintStyles>(*store_, printer_, ui_);
    starts_ = std::make_unique<ProgramStarts>(*store_, *styles_, ui_);
    starts_->SetProgramWords(kStandIn, kStandIn);
  }
  void TearDown() override {
    starts_.reset();
    styles_.reset();
    store_.reset();
    PrivateFolderTest::TearDown();
  }
  platform::RegIni Settings() { return platform::RegIni(*store_, st::SettingsKey("5.4")); }
  std::vector<std::string> Args() { return Lines(ReadWhole(Path("args"))); }

  std::unique_ptr<platform::SettingsStore> store_;
  RecordingPrinter printer_;
  ::print::testing::RecordingUi ui_;
  std::unique_ptr<::print::PrintStyles> styles_;
  std::unique_ptr<ProgramStarts> starts_;
};

TEST_F(ProgramStartsTest, SelectionCommandLinesOfBothModes) {
  auto join = [](const std::vector<std::string>& words) {
    std::string line = "Pavane.exe";
    for (const auto& w : words) line += " " + w;
    return line;
  };
  EXPECT_EQ(join(starts_->SelectionArguments(1, "")),
            "Pavane.exe Print_Menu1 3.7 Software\\Vestrel\\Morva\\ver_5.4\\ Выбор~принтера 1");
  EXPECT_EQ(
      join(starts_->SelectionArguments(2, "Отчёт за год")),
      "Pavane.exe Print_Menu1 3.7 Software\\Vestrel\\Morva\\ver_5.4\\ Печать~:~Отчёт~за~год 2");
  EXPECT_EQ(join(starts_->SelectionArguments(2, "")),
            "Pavane.exe Print_Menu1 3.7 Software\\Vestrel\\Morva\\ver_5.4\\ Печать 2");
  EXPECT_EQ(starts_->PreviewArguments("prev.txt", ""),
            (std::vector<std::string>{"prev.txt", "Software\\Vestrel\\Morva\\ver_5.4\\", "3.7"}));
  EXPECT_EQ(starts_->PreviewArguments("prev.txt", "Morva:42").back(), "Morva:42");
}

TEST_F(ProgramStartsTest, PrinterChoiceReturnsDeviceAndAppliesStyle) {
  ::print::testing::WriteCurrentStyle(*store_, "halden_raw");
  setenv("HALDEN_TEST_ANSWER", "ok:0", 1);
  std::string title;
  EXPECT_EQ(starts_->RunPrinterSelection(1, title), 1);
  EXPECT_EQ(Args(),
            (std::vector<std::string>{"Print_Menu1", "3.7", "Software\\Vestrel\\Morva\\ver_5.4\\",
                                      "Выбор~принтера", "1", "held=1"}));
  EXPECT_FALSE(Settings().SectionExists(st::kPavaneResult));
  EXPECT_EQ(printer_.selected, "Halden_Raw");  // the style applied afterwards
  EXPECT_FALSE(platform::NamedMutex::IsHeld(::print::kSelectionMutex));
}

TEST_F(ProgramStartsTest, PrintJobPassesTitleWithTildesAndGivesThemBackAsBlanks) {
  setenv("HALDEN_TEST_ANSWER", "ok:1", 1);
  std::string title = "Счёт~17 за март";
  EXPECT_EQ(starts_->RunPrinterSelection(2, title), 2);
  EXPECT_EQ(Args()[3], "Печать~:~Счёт~17~за~март");
  EXPECT_EQ(Args()[4], "2");
  EXPECT_EQ(title, "Счёт 17 за март");

  // A quote in the title stays inside the caption: the mode still arrives.
  title = "Акт \"Север 2";
  EXPECT_EQ(starts_->RunPrinterSelection(2, title), 2);
  EXPECT_EQ(Args(),
            (std::vector<std::string>{"Print_Menu1", "3.7", "Software\\Vestrel\\Morva\\ver_5.4\\",
                                      "Печать~:~Акт~\"Север~2", "2", "held=1"}));
}

TEST_F(ProgramStartsTest, ResultsOfEachOutcome) {
  struct Case {
    const char* answer;  // nullptr: the program writes nothing
    int expected;
  } cases[] = {{"ok:0", 1}, {"ok:2", 3}, {"ok:4", 5}, {"ok:9", 1}, {"cancel", 0}, {nullptr, 0}};
  for (const auto& c : cases) {
    // A result left from an earlier run must not count.
    Settings().WriteInteger(st::kPavaneResult, "", 1);
    if (c.answer)
      setenv("HALDEN_TEST_ANSWER", c.answer, 1);
    else
      unsetenv("HALDEN_TEST_ANSWER");
    std::string title = "t";
    EXPECT_EQ(starts_->RunPrinterSelection(2, title), c.expected) << (c.answer ? c.answer : "none");
    EXPECT_FALSE(Settings().SectionExists(st::kPavaneResult));
  }
}

TEST_F(ProgramStartsTest, NoPrinterShowsMessageAndStartsNothing) {
  printer_.names.clear();
  std::string title;
  EXPECT_EQ(starts_->RunPrinterSelection(1, title), 0);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0], "Нет ни одного принтера! Для выполнения печати создайте принтер.");
  EXPECT_NE(access(Path("args").c_str(), F_OK), 0);
}

TEST_F(ProgramStartsTest, MissingProgramGivesNothingChosen) {
  starts_->SetProgramWords(Path("no-such-program"), Path("no-such-program"));
  std::string title;
  EXPECT_EQ(starts_->RunPrinterSelection(1, title), 0);
  EXPECT_FALSE(platform::NamedMutex::IsHeld(::print::kSelectionMutex));
  EXPECT_FALSE(starts_->StartPreview("prev.txt"));
}

TEST_F(ProgramStartsTest, SecondTerminalIsRefusedWhileSelectionRuns) {
  setenv("HALDEN_TEST_GATE", Path("gate").c_str(), 1);
  setenv("HALDEN_TEST_ANSWER", "ok:1", 1);
  auto first = std::async(std::launch::async, [&] {
    std::string title = "first";
    return starts_->RunPrinterSelection(2, title);
  });
  // Once this file exists the first program is running: the lock is taken, and the child has its
  // own copy of the environment. Removing the gate variable below therefore affects only the
  // second attempt.
  ASSERT_TRUE(WaitForFile(Path("args")));

  // Another terminal process on the same desktop.
  unsetenv("HALDEN_TEST_GATE");
  platform::LaunchOptions opts;
  opts.wait = true;
  platform::LaunchResult r;
  platform::Process::Start({"print-test-run-selection", kStandIn, Path("second.out")}, opts, r);
  ASSERT_TRUE(r.started) << r.message;
  // The helper was started with wait set, so it has ended and its output is complete.
  EXPECT_EQ(ReadWhole(Path("second.out")), "result=0\n");

  WriteWhole(Path("gate"), "");
  // Device 1 was confirmed, so the result is 1 + 1 = 2; the refused attempt did not disturb the
  // first.
  EXPECT_EQ(first.get(), 2);
}

TEST_F(ProgramStartsTest, PreviewStartsWithoutWaiting) {
  setenv("HALDEN_TEST_GATE", Path("gate").c_str(), 1);
  EXPECT_TRUE(starts_->StartPreview("prev.txt"));  // returns while the program waits
  ASSERT_TRUE(WaitForFile(Path("args")));
  EXPECT_EQ(Args(), (std::vector<std::string>{"prev.txt", "Software\\Vestrel\\Morva\\ver_5.4\\",
                                              "3.7", "held=0"}));
  WriteWhole(Path("gate"), "");
}

// ---- Programs and documents the host names -------------------------------

// One desktop for the whole process (the MIME and application folders are
// read once): a desktop entry for a small script that records the file it
// was asked to open, as the default for plain text.
class DesktopTest : public ::testing::Test {
 protected:
  // Static because SetUpTestSuite, itself static, fills it once for all cases of the suite.
  static std::string dir_;

  static void SetUpTestSuite() {
    char pattern[] = "/tmp/open-document-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    for (const char* d : {"/data", "/data/applications", "/config", "/work"})
      mkdir((dir_ + d).c_str(), 0700);
    WriteWhole(dir_ + "/record.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + dir_ +
                                        "/opened.tmp\"\nmv \"" + dir_ + "/opened.tmp\" \"" + dir_ +
                                        "/opened\"\n");
    chmod((dir_ + "/record.sh").c_str(), 0755);
    WriteWhole(dir_ + "/data/applications/halden-record.desktop",
               "[Desktop Entry]\nType=Application\nName=Record\nExec=" + dir_ +
                   "/record.sh %f\nMimeType=text/plain;\n");
    WriteWhole(dir_ + "/config/mimeapps.list",
               "[Default Applications]\ntext/plain=halden-record.desktop\n");
    setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    setenv("XDG_DATA_DIRS", "/usr/share", 1);
    setenv("XDG_CONFIG_DIRS", (dir_ + "/config").c_str(), 1);
    WriteWhole(dir_ + "/work/Report 2.txt", "a plain text document\n");
    WriteWhole(dir_ + "/work/data.bin", std::string("\x00\x01\x02\xff\xfe", 5));
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
  void SetUp() override { unlink((dir_ + "/opened").c_str()); }
  std::string Opened() {
    EXPECT_TRUE(WaitForFile(dir_ + "/opened"));
    return ReadWhole(dir_ + "/opened");
  }
};
std::string DesktopTest::dir_;

TEST_F(DesktopTest, ProgramWithArgumentsRunsAsProgram) {
  // The quotes join "two words" into one argument and are removed, so the record has two lines.
  EXPECT_EQ(OpenDocument(dir_ + "/record.sh one \"two words\""), '1');
  EXPECT_EQ(Opened(), "one\ntwo words\n");
  // Without this the next wait would find the first run's record.
  unlink((dir_ + "/opened").c_str());
  EXPECT_TRUE(RunProgram(dir_ + "/record.sh four"));
  EXPECT_EQ(Opened(), "four\n");
}

TEST_F(DesktopTest, TextDocumentOpensWithAssociatedApplication) {
  const std::string doc = dir_ + "/work/Report 2.txt";
  // Checking the association on its own tells a fault in the desktop setup from one in
  // OpenDocument.
  EXPECT_EQ(platform::AssociatedApplicationId(doc), "halden-record.desktop");
  EXPECT_EQ(OpenDocument(doc), '1');  // not a program: bad format, then the association
  EXPECT_EQ(Opened(), doc + "\n");
}

TEST_F(DesktopTest, HostNameOfDocumentGoesThroughDriveMap) {
  platform::HostPathMapper mapper({{'D', dir_ + "/work"}});
  // The lower-case drive letter matches the map's 'D', and the rest of the name is placed under
  // that drive's folder.
  EXPECT_EQ(OpenDocument("d:\\Report 2.txt", &mapper), '1');
  EXPECT_EQ(Opened(), dir_ + "/work/Report 2.txt\n");
}

// Programs and documents named with a drive letter are looked for inside
// the drive only: `[DRIVES] Q=<dir>/drive`, a program `tool` inside it and
// one beside it, a link `link` out of the drive.
TEST_F(DesktopTest, DriveNamesOfProgramsAndDocumentsStayInsideTheDrive) {
  namespace fs = std::filesystem;
  const std::string drive = dir_ + "/drive";
  fs::create_directories(drive + "/sub");
  for (const std::string& where : {drive, dir_}) {
    WriteWhole(where + "/tool", "#!/bin/sh\necho " + where + " > \"" + dir_ +
                                    "/opened.tmp\"\nmv \"" + dir_ + "/opened.tmp\" \"" + dir_ +
                                    "/opened\"\n");
    chmod((where + "/tool").c_str(), 0755);
    WriteWhole(where + "/note.txt", "a note\n");
  }
  std::error_code ec;
  fs::remove(drive + "/link", ec);
  fs::create_directory_symlink("..", drive + "/link");
  platform::HostPathMapper mapper({{'Q', drive}});

  struct Case {
    const char* program;
    bool starts;  // the one inside the drive, or none
  } programs[] = {
      {"Q:\\..\\tool", true},
      {"Q:\\a\\..\\..\\tool.exe", true},
      {"Q:\\.\\tool", true},
      {"q:\\sub\\..\\TOOL.exe", false},  // names keep their case
      {"q:\\sub\\..\\tool", true},
      {"Q:\\link\\tool", false},
      {"Q:\\link\\drive\\tool", false},
  };
  for (const Case& c : programs) {
    SCOPED_TRACE(c.program);
    unlink((dir_ + "/opened").c_str());
    EXPECT_EQ(RunProgram(std::string(c.program) + " arg", &mapper), c.starts);
    if (c.starts) {
      EXPECT_EQ(Opened(), drive + "\n");
    }
  }

  struct DocCase {
    const char* document;
    const char* opens;  // the file opened, or nullptr
  } documents[] = {
      {"Q:\\..\\note.txt", "/drive/note.txt"},
      {"q:\\sub\\..\\..\\note.txt", "/drive/note.txt"},
      {"Q:\\link\\note.txt", nullptr},
  };
  for (const DocCase& c : documents) {
    SCOPED_TRACE(c.document);
    unlink((dir_ + "/opened").c_str());
    EXPECT_EQ(OpenDocument(c.document, &mapper), c.opens ? '1' : '0');
    if (c.opens) {
      EXPECT_EQ(Opened(), dir_ + c.opens + "\n");
    }
  }
  EXPECT_FALSE(fs::exists(dir_ + "/opened")) << "nothing outside the drive ran";
}

TEST_F(DesktopTest, NothingToOpenFails) {
  // The file does not exist, so nothing is handed to the desktop.
  EXPECT_EQ(OpenDocument(dir_ + "/work/missing.txt"), '0');
  EXPECT_EQ(OpenDocument(dir_ + "/work/data.bin"), '0');  // no application for the type
  EXPECT_EQ(OpenDocument(""), '0');
  EXPECT_FALSE(RunProgram(""));
  EXPECT_FALSE(RunProgram(dir_ + "/work/no-such-program arg"));
}

}  // namespace
}  // namespace terminal::print
