// The preview's handlers: save with the overwrite question, the export
// document and the desktop association that opens it, the printer-selection
// program, help, and the watch of the starting terminal.
#include "vidette/preview_controller.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/paths.h"
#include "platform/process.h"
#include "print/style/style_layout.h"
#include "tests/temp_dir.h"
#include "vidette/messages.h"
#include "vidette/print_test_support.h"
#include "vidette/qt_test_support.h"

namespace vidette {
namespace {

using testing::CommandOutput;

// Binary mode keeps CR LF as written; a file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteExecutable(const std::string& path, const std::string& text) {
  // The unnamed stream closes at the end of this statement, so the script is complete before it is
  // made executable.
  std::ofstream(path) << text;
  chmod(path.c_str(), 0755);
}

// Waits (running the event loop) until done() holds or 10 s pass.
bool WaitFor(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 10000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    usleep(5000);
  }
  // The condition is asked once more after the loop, so a result that arrives with the last events
  // still counts.
  return done();
}

// Gives each test a window and controller in a private desktop setup, with messages recorded
// instead of shown. A test first calls WriteStyle, since the controller reads the style while it
// is built, then Associate if a file is to be opened, then Start. The destructor puts the
// environment back, as it is shared by the whole process.
class ControllerTest : public testing::PrintTest {
 protected:
  ControllerTest() {
    SetMessageHandler([this](MessageKind, const QString& text) { messages_ << text; });
    // A desktop of our own: no association but those a test makes.
    for (const char* var :
         {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "TMPDIR"})
      saved_.emplace_back(var, std::getenv(var) ? std::getenv(var) : "");
    std::filesystem::create_directories(dir_ + "data/applications");
    std::filesystem::create_directories(dir_ + "config");
    // The system's MIME types, but none of its applications.
    std::filesystem::create_directories(dir_ + "system");
    std::filesystem::create_directory_symlink("/usr/share/mime", dir_ + "system/mime");
    setenv("XDG_DATA_HOME", (dir_ + "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ + "config").c_str(), 1);
    setenv("XDG_DATA_DIRS", (dir_ + "data:" + dir_ + "system").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (dir_ + "config").c_str(), 1);
    setenv("TMPDIR", dir_.c_str(), 1);  // exported documents go here
  }
  ~ControllerTest() override {
    // The controller goes before the window, because its destructor still calls the window.
    controller_.reset();
    window_.reset();
    SetMessageHandler({});
    // An empty saved value stands for a variable that was not set, so one that was set but empty
    // also ends up unset.
    for (const auto& [var, value] : saved_)
      value.empty() ? unsetenv(var.c_str()) : setenv(var.c_str(), value.c_str(), 1);
  }

  // The lines are handed over directly, so the named text file is not read and need not exist.
  // Call it once per test: a second call would destroy the window while the first controller still
  // refers to it. The events run at the end give the window its chance to paint.
  TfmPreview& Start(const TextLines& lines, const std::string& watch = {}) {
    StartSettings s;
    s.textFile = dir_ + "prev.txt";
    s.styleKey = testing::StyleKey();
    s.protocolVersion = "3.7";
    s.watchMutex = watch;
    window_ = std::make_unique<TPreviewForm>();
    controller_ = std::make_unique<TfmPreview>(s, lines, *window_, *store_, device_);
    window_->show();
    QApplication::processEvents();
    return *controller_;
  }

  // Associates a MIME type with a script that writes its argument to `opened`.
  std::string Associate(const std::string& mime) {
    // The counter keeps the names apart: the first call makes open-0.sh and
    // vidette-test-1.desktop, the second open-1.sh and vidette-test-2.desktop.
    const std::string script = dir_ + "open-" + std::to_string(associations_++) + ".sh";
    const std::string opened = script + ".opened";
    // The script writes to a .part file and renames it, so once the final name exists its content
    // is complete and a waiting test cannot read half of it.
    WriteExecutable(script, "#!/bin/sh\necho \"$1\" > '" + opened + ".part' && mv '" + opened +
                                ".part' '" + opened + "'\n");
    const std::string desktop = "vidette-test-" + std::to_string(associations_) + ".desktop";
    std::ofstream(dir_ + "data/applications/" + desktop)
        << "[Desktop Entry]\nType=Application\nName=Test\nExec=" << script
        << " %f\nMimeType=" << mime << ";\n";
    std::ofstream(dir_ + "config/mimeapps.list", std::ios::app) << "[Default Applications]\n"
                                                                << mime << "=" << desktop << "\n";
    return opened;
  }

  print::QtPrinterDevice device_;
  std::unique_ptr<TPreviewForm> window_;
  std::unique_ptr<TfmPreview> controller_;
  QStringList messages_;
  std::vector<std::pair<std::string, std::string>> saved_;
  int associations_ = 0;
};

TEST_F(ControllerTest, SaveWritesCrLfAndAsksBeforeReplacing) {
  WriteStyle();
  // A TAB, a lone ESC and two bytes above 0x7f: saving must pass raw bytes on, where the export
  // drops control characters and decodes.
  const TextLines lines{"a\tb", "\x1b", "\xc0\xc1"};
  TfmPreview& c = Start(lines);
  const QString path = QString::fromStdString(dir_ + "Morva.txt");
  EXPECT_TRUE(c.SaveTo(path));
  EXPECT_EQ(ReadAll(path.toStdString()), "a\tb\r\n\x1b\r\n\xc0\xc1\r\n");

  std::ofstream(path.toStdString(), std::ios::trunc) << "old";
  struct Answer {
    const char* name;
    int key;
    bool replaced;
  };
  // The refusals come first because each relies on "old" still being there; "Да" replaces it and
  // so has to be last.
  const Answer answers[] = {{"Нет", 0, false}, {"Esc", Qt::Key_Escape, false}, {"Да", 0, true}};
  for (const auto& a : answers) {
    QString caption;
    testing::WhenModal([&](QWidget* box) {
      caption = box->windowTitle();
      if (a.key) {
        testing::PressKey(box, a.key);
        return;
      }
      for (auto* b : box->findChildren<QPushButton*>())
        if (b->text() == QString::fromUtf8(a.name)) b->click();
    });
    EXPECT_EQ(c.SaveTo(path), a.replaced) << a.name;
    EXPECT_EQ(caption, QStringLiteral("Предпросмотр"));
    EXPECT_EQ(ReadAll(path.toStdString()) == "old", !a.replaced) << a.name;
  }
}

TEST_F(ControllerTest, SaveButtonUsesTheChosenNameAndReportsWriteErrors) {
  WriteStyle();
  TfmPreview& c = Start({"x"});
  QString preset;
  c.chooseSaveFile = [&](QWidget*) { return QString::fromStdString(dir_ + "chosen.txt"); };
  testing::PressKey(window_.get(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(ReadAll(dir_ + "chosen.txt"), "x\r\n");
  // The folder does not exist, so the write fails; the exception out of Save has to arrive as one
  // message.
  c.chooseSaveFile = [&](QWidget*) { return QString::fromStdString(dir_ + "no/such/dir.txt"); };
  window_->ToolAction("btnSave")->trigger();
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_TRUE(messages_[0].startsWith(QStringLiteral("Не удалось записать файл")))
      << messages_[0].toStdString();
  c.chooseSaveFile = [](QWidget*) { return QString(); };  // Cancel
  window_->ToolAction("btnSave")->trigger();
  EXPECT_EQ(messages_.size(), 1);
}

TEST_F(ControllerTest, ExportWritesOdtWithTextAndFontAndOpensIt) {
  WriteStyle({{"Printer_Font\\Font_Name", "Liberation Mono"},
              {"Printer_Font\\Font_Size", "14"},
              {"Printer_Font\\Font_Style\\Bold", "1"},
              {"Printer_Font\\Font_Style\\Italic", "1"},
              {"Printer_Font\\Font_Style\\Underline", "1"}});
  const std::string opened = Associate("application/vnd.oasis.opendocument.text");
  TfmPreview& c = Start(testing::FourPageText());
  const QString path = c.ExportDocument();
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
  ASSERT_TRUE(QFileInfo::exists(path));
  EXPECT_TRUE(path.endsWith(QStringLiteral("/Morva.odt")));

  // An .odt file is a ZIP archive with the text and its formats in content.xml; unzip -p prints
  // that part.
  const std::string content = CommandOutput("unzip -p '" + path.toStdString() + "' content.xml");
  for (const char* expected :
       {"Первая страница", "Вторая страница", "ТАБ", "Четвертая страница", "конец",
        "Liberation Mono", "14pt", "fo:font-weight=\"bold\"", "fo:font-style=\"italic\"",
        "style:text-underline-style=\"solid\"", "fo:break-before=\"page\""})
    EXPECT_NE(content.find(expected), std::string::npos) << expected << "\n" << content;
  // No ESC byte may reach the document: it is a control character that XML cannot hold.
  EXPECT_EQ(content.find('\x1b'), std::string::npos);
  EXPECT_EQ(CommandOutput("unzip -p '" + path.toStdString() + "' mimetype"),
            "application/vnd.oasis.opendocument.text");

  // The application runs on its own, so its output has to be waited for.
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(opened); }));
  EXPECT_EQ(ReadAll(opened), path.toStdString() + "\n");
  // TMPDIR points into the test's folder, so the export must land there.
  EXPECT_EQ(path.toStdString().rfind(dir_, 0), 0u);
}

TEST_F(ControllerTest, ExportWithoutAnApplicationSaysSo) {
  WriteStyle();
  TfmPreview& c = Start({"x"});
  testing::PressKey(window_.get(), Qt::Key_W, Qt::ControlModifier);
  // No application is associated here, so the one message has to name the document, which is
  // written all the same.
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_TRUE(messages_[0].startsWith(
      QStringLiteral("Не найдено приложение для открытия документов OpenDocument (.odt).")))
      << messages_[0].toStdString();
  EXPECT_TRUE(messages_[0].contains(QStringLiteral("Morva.odt")));
  (void)c;
}

// Installed, the program's folder is /usr/bin and the page is among the
// package's documents; in the build tree it is beside the program.
TEST(HelpPage, BesideTheProgramElseAmongTheInstalledDocuments) {
  tests::TempDir program, docs;
  const std::string programDir = program.path() + "/", docDir = docs.path() + "/";
  // Neither folder has the page yet; the documents path is the answer without a check that it
  // exists.
  EXPECT_EQ(HelpPagePath(programDir, docDir), docDir + "Vidette.htm");
  std::ofstream(program.File("Vidette.htm")) << "<html></html>";
  EXPECT_EQ(HelpPagePath(programDir, docDir), programDir + "Vidette.htm");
}

TEST_F(ControllerTest, HelpOpensThePageBesideTheProgram) {
  WriteStyle();
  const std::string opened = Associate("text/html");
  TfmPreview& c = Start({"x"});
  EXPECT_EQ(c.helpPage.toStdString(), platform::ExecutableDir() + "Vidette.htm");
  ASSERT_TRUE(QFileInfo::exists(c.helpPage))
      << "the build copies the help page beside the programs";
  testing::PressKey(window_.get(), Qt::Key_F1);
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(opened); }));
  EXPECT_EQ(ReadAll(opened), c.helpPage.toStdString() + "\n");
  EXPECT_TRUE(messages_.isEmpty());

  // A missing page is reported before any application is looked for.
  c.helpPage = QString::fromStdString(dir_ + "missing.htm");
  window_->ToolAction("btnHelp")->trigger();
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_TRUE(messages_[0].startsWith(QStringLiteral("Не найден файл справки")));
}

TEST_F(ControllerTest, StylesRunThePrinterSelectionAndReadTheStyleAgain) {
  WriteStyle({{"Printer_Font\\Font_Size", "10"}});
  const std::string args = dir_ + "pavane-args.txt";
  const std::string pavane = dir_ + "pavane.sh";
  const std::string section =
      testing::StyleKey() + "DocData\\Default_Document\\Printer_Font\\Font_Size";
  // The script records its arguments one per line and its working folder, then stores font size
  // 16, so that reading the style again has a visible effect.
  WriteExecutable(pavane, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + args +
                              "'\npwd >> '" + args + "'\n'" + platform::ExecutableDir() +
                              "vestrel-reg' --store '" + dir_ + "registry.sqlite' set '" + section +
                              "' @ 16\n");
  TfmPreview& c = Start({"x"});
  c.pavaneProgram = pavane;
  EXPECT_EQ(c.StylesArguments(), (std::vector<std::string>{pavane, "NOSINHRO", "3.7",
                                                           "Software\\Vestrel\\Morva\\ver_5.4\\",
                                                           "Параметры печати", "2"}));
  testing::PressKey(window_.get(), Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
  // No waiting is needed: MorvaStyles returns after the program has ended. The program word itself
  // is not in "$@", so five arguments and the folder remain.
  EXPECT_EQ(ReadAll(args),
            "NOSINHRO\n3.7\nSoftware\\Vestrel\\Morva\\ver_5.4\\\nПараметры печати\n2\n" +
                platform::WorkingDir() + "\n");
  EXPECT_EQ(c.Text().layout().font.size, 16);
  EXPECT_TRUE(c.MetricsStale() || window_->StatusText(4).contains(QStringLiteral(", 16,")));
  QApplication::processEvents();
  // grab renders the panel at once, which goes through the draw handler, renews the measures and
  // fills the status texts.
  window_->DrawPanel()->grab();
  EXPECT_FALSE(c.MetricsStale());
  EXPECT_EQ(window_->StatusText(4), QStringLiteral("Шрифт: Courier New, 16, Обычный"));
}

TEST_F(ControllerTest, StylesButtonFollowsTheProgramFile) {
  WriteStyle();
  TfmPreview& c = Start({"x"});
  // "Pavane.exe" resolves to pavane beside the program or on PATH.
  EXPECT_EQ(window_->ToolAction("btnStyles")->isEnabled(),
            !platform::ResolveProgram("Pavane.exe").empty());
  // A missing program: nothing reported, the style read again.
  c.pavaneProgram = dir_ + "no-such-pavane";
  window_->ToolAction("btnStyles")->trigger();
  EXPECT_TRUE(messages_.isEmpty());
  // One line makes one page, so a total of 1 is right if the redraw has already happened.
  EXPECT_TRUE(c.MetricsStale() || window_->PageTotal() == 1);
}

TEST_F(ControllerTest, WatchEndsWhenTheTerminalReleasesItsMutex) {
  WriteStyle();
  // The process number keeps test runs at the same time from sharing a mutex.
  const std::string name = "Morva:vidette-test-" + std::to_string(getpid());
  auto holder = std::make_unique<platform::NamedMutex>(name);
  // It must be held before the start; otherwise the first tick would gain it and end the watch.
  ASSERT_EQ(holder->Wait(0), platform::MutexWait::Obtained);
  Start({"x"}, name);
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_EQ(messages_[0], QString::fromStdString(name));
  // While the terminal holds it, ticks go by without an end.
  QElapsedTimer t;
  // 1200 ms is long enough for two ticks at 500 ms, each of which must find the mutex held.
  t.start();
  while (t.elapsed() < 1200) QApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(messages_.size(), 1);
  EXPECT_TRUE(window_->isVisible());
  holder.reset();  // the terminal ends
  // The next tick can take the mutex, and the second message, after the name shown at the start,
  // marks the end.
  ASSERT_TRUE(WaitFor([&] { return messages_.size() == 2; }));
  EXPECT_EQ(messages_[1], QStringLiteral("With Morva"));
  EXPECT_FALSE(window_->isVisible());
}

TEST_F(ControllerTest, WatchOfAMutexThatDoesNotExistEndsAtTheFirstTick) {
  WriteStyle();
  // No mutex of this name exists, so the controller opens none and the first tick, after about 500
  // ms, goes straight to the end.
  Start({"x"}, "Morva:no-such-terminal");
  ASSERT_TRUE(WaitFor([&] { return messages_.size() == 2; }));
  EXPECT_EQ(messages_[1], QStringLiteral("With Morva"));
}

}  // namespace
}  // namespace vidette
