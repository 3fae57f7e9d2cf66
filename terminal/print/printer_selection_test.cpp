// The printer selection as the terminal runs it, with the real pavane on a
// private X server, a private CUPS server and a private settings store: the
// command line reaches the dialog, the answer comes back through the store,
// and the chosen style is applied to the printer object afterwards.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QGuiApplication>
#include <future>
#include <memory>

#include "platform/named_mutex.h"
#include "platform/test_support.h"
#include "print/qt/qt_printer_device.h"
#include "print/style/style_layout.h"
#include "print/testing/style_test_support.h"
#include "terminal/print/program_starts.h"
#include "tests/cups/cups_server.h"
#include "tests/xvfb/xvfb_server.h"

namespace terminal::print {
namespace {

namespace st = ::print::style;
using tests::CupsServer;

using ::print::testing::RecordingUi;

class PrinterSelectionTest : public platform::testing::PrivateFolderTest {
 protected:
  void SetUp() override {
    PrivateFolderTest::SetUp();
    cups_ = std::make_unique<CupsServer>();
    x_ = std::make_unique<tests::XvfbServer>();
    // This process draws nothing; the selection program shows its dialog
    // on the private X server.
    static int argc = 3;
    static char arg0[] = "print_selection_tests", arg1[] = "-platform", arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
    setenv("DISPLAY", x_->display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("VESTREL_REGISTRY", Path("registry.sqlite").c_str(), 1);
    store_ = std::make_unique<platform::SettingsStore>(Path("registry.sqlite"));
    device_ = std::make_unique<::print::QtPrinterDevice>();
    styles_ = std::make_unique<::print::PrintStyles>(*store_, *device_, ui_);
    starts_ = std::make_unique<ProgramStarts>(*store_, *styles_, ui_);  // "Pavane.exe"
  }
  void TearDown() override {
    starts_.reset();
    styles_.reset();
    device_.reset();
    store_.reset();
    x_.reset();
    cups_.reset();
    PrivateFolderTest::TearDown();
  }
  platform::RegIni Settings() { return platform::RegIni(*store_, st::SettingsKey("5.4")); }

  // Runs the selection on a thread of its own (the window thread waits for
  // the program) and answers the dialog of that caption with a key.
  int Select(int mode, std::string title, const std::string& caption, const std::string& key) {
    auto result =
        std::async(std::launch::async, [&] { return starts_->RunPrinterSelection(mode, title); });
    const std::string window = tests::WaitForWindow(caption);
    EXPECT_FALSE(window.empty()) << "no dialog \"" << caption << "\"";
    if (!window.empty()) tests::XdoTool("windowfocus --sync " + window + " key " + key);
    return result.get();
  }

  std::unique_ptr<CupsServer> cups_;
  std::unique_ptr<tests::XvfbServer> x_;
  std::unique_ptr<platform::SettingsStore> store_;
  std::unique_ptr<::print::QtPrinterDevice> device_;
  ::print::testing::RecordingUi ui_;
  std::unique_ptr<::print::PrintStyles> styles_;
  std::unique_ptr<ProgramStarts> starts_;
};

TEST_F(PrinterSelectionTest, OkOnPrintJobChoosesPrinterAndAppliesStyle) {
  ::print::testing::WriteCurrentStyle(*store_, "halden_pdf",
                                      {{st::kCopies, "2"}, {st::kOrientation, "1"}});
  EXPECT_EQ(Select(2, "Счёт за март", "Печать : Счёт за март", "Return"), 1);
  EXPECT_FALSE(Settings().SectionExists(st::kPavaneResult));
  EXPECT_EQ(
      Settings().ReadString(st::StyleSection(st::kDefaultDocument, st::kSelectPrinter), "", ""),
      "Halden_PDF");
  auto lock = styles_->LockPrinter();
  EXPECT_EQ(device_->qprinter().printerName(), "Halden_PDF");
  EXPECT_EQ(device_->qprinter().copyCount(), 2);
  EXPECT_FALSE(platform::NamedMutex::IsHeld(::print::kSelectionMutex));
}

TEST_F(PrinterSelectionTest, EscapeChoosesNothingAndLeavesPrinterAlone) {
  ::print::testing::WriteCurrentStyle(*store_, "Halden_PDF");
  EXPECT_EQ(Select(1, "", "Выбор принтера", "Escape"), 0);
  EXPECT_FALSE(Settings().SectionExists(st::kPavaneResult));
  auto lock = styles_->LockPrinter();
  EXPECT_NE(device_->qprinter().printerName(), "Halden_PDF");  // no style applied
  EXPECT_TRUE(ui_.messages.empty());
}

}  // namespace
}  // namespace terminal::print
