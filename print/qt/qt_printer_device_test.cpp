/*
 * Runs the Qt printer device, alone and under PrintStyles, against a CUPS server started for each
 * test. A typical test calls Start, writes a style into the store, applies it, and then checks the
 * QPrinter, the settings or the printed PDF. Start has to come first, since the fixture's server,
 * store, device and styles do not exist before it.
 */
#include "print/qt/qt_printer_device.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QPageLayout>
#include <QPainter>
#include <filesystem>
#include <memory>

#include "print/style/print_styles.h"
#include "print/style/style_layout.h"
#include "print/testing/style_test_support.h"
#include "tests/cups/cups_server.h"

namespace print {
namespace {

namespace st = style;
using tests::CupsServer;

using testing::RecordingUi;

// Each case gets its own CUPS server (started before the application, so
// every thread sees it) and its own settings store.
class QtPrinterDeviceTest : public ::testing::Test {
 protected:
  // The server comes first so that Qt finds it when the application and the device start. The
  // styles come last because they are built on the store and the device.
  void Start(CupsServer::Queues queues = CupsServer::Queues::RawAndPdf) {
    cups_ = std::make_unique<CupsServer>(queues);
    // QApplication keeps references to argc and argv, so they are static; the one instance is
    // created by the first test and reused by later ones in the process.
    static int argc = 1;
    static char arg0[] = "print_qt_tests";
    static char* argv[] = {arg0, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    store_ = std::make_unique<platform::SettingsStore>(cups_->home() + "/registry.sqlite");
    device_ = std::make_unique<QtPrinterDevice>();
    styles_ = std::make_unique<PrintStyles>(*store_, *device_, ui_);
  }
  void TearDown() override {
    // Reverse order of Start: the styles use the store and the device, and the store's file lies
    // in the server's home folder.
    styles_.reset();
    device_.reset();
    store_.reset();
    cups_.reset();
  }
  void WriteStyle(const std::string& printer,
                  std::initializer_list<std::pair<const char*, const char*>> values = {}) {
    testing::WriteCurrentStyle(*store_, printer, values);
  }

  std::unique_ptr<CupsServer> cups_;
  std::unique_ptr<platform::SettingsStore> store_;
  std::unique_ptr<QtPrinterDevice> device_;
  RecordingUi ui_;
  std::unique_ptr<PrintStyles> styles_;
};

TEST_F(QtPrinterDeviceTest, ListsTheServersQueuesAndDefault) {
  Start();
  EXPECT_EQ(device_->PrinterNames(), (std::vector<std::string>{"Halden_PDF", "Halden_Raw"}));
  EXPECT_EQ(device_->DefaultPrinterName(), "Halden_Raw");
  cups_->SetDefault(CupsServer::kPdfQueue);
  EXPECT_EQ(device_->DefaultPrinterName(), "Halden_PDF");
}

TEST_F(QtPrinterDeviceTest, EmptyServerListsNothingAndApplyChangesNothing) {
  Start(CupsServer::Queues::None);
  EXPECT_TRUE(device_->PrinterNames().empty());
  EXPECT_EQ(device_->DefaultPrinterName(), "");
  // A top margin of 5 is stored, yet the settings stay at their defaults: with no queue listed,
  // applying ends before any margin is read.
  WriteStyle("Halden_Raw", {{st::kUpBound, "5"}});
  styles_->ApplyCurrentStyle(true);
  EXPECT_EQ(styles_->printSettings(), PrintSettings{});
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(QtPrinterDeviceTest, AppliesStyleToRealQueue) {
  Start();
  // The stored names differ in case from the real ones, so this passes only if both lookups ignore
  // case.
  WriteStyle("halden_pdf", {{st::kFontName, "liberation mono"},
                            {st::kFontSize, "14"},
                            {st::kBold, "1"},
                            {st::kCopies, "3"},
                            {st::kOrientation, "1"},
                            {st::kUpBound, "12"}});
  styles_->ApplyCurrentStyle(true);
  EXPECT_TRUE(ui_.messages.empty());
  QPrinter& p = device_->qprinter();
  EXPECT_EQ(p.printerName(), "Halden_PDF");
  EXPECT_EQ(p.copyCount(), 3);
  EXPECT_EQ(p.pageLayout().orientation(), QPageLayout::Landscape);
  QFont f = device_->CanvasFont();
  EXPECT_EQ(f.family().toLower(), "liberation mono");
  EXPECT_EQ(f.pointSize(), 14);
  EXPECT_TRUE(f.bold());
  EXPECT_EQ(styles_->printSettings().topMm, 12);
}

TEST_F(QtPrinterDeviceTest, UnknownPrinterLeavesSelectionAlone) {
  Start();
  WriteStyle("Halden_PDF");
  styles_->ApplyCurrentStyle(true);
  ASSERT_EQ(device_->qprinter().printerName(), "Halden_PDF");
  // The copies stay at 1 instead of 5 because applying stops at the unlisted name, before it
  // reaches SetCopies.
  WriteStyle("Gone_Printer", {{st::kCopies, "5"}});
  styles_->ApplyCurrentStyle(true);
  EXPECT_EQ(device_->qprinter().printerName(), "Halden_PDF");
  EXPECT_EQ(device_->qprinter().copyCount(), 1);
  EXPECT_FALSE(device_->SelectPrinter("Gone_Printer"));
}

TEST_F(QtPrinterDeviceTest, QueueRemovedAfterSelectionCannotTakeCopies) {
  Start();
  ASSERT_TRUE(device_->SelectPrinter(CupsServer::kPdfQueue));
  EXPECT_TRUE(device_->SetCopies(2));
  cups_->RemoveQueue(CupsServer::kPdfQueue);
  // The same call succeeded a moment ago; only the queue's removal makes it fail.
  EXPECT_FALSE(device_->SetCopies(2));
  EXPECT_FALSE(device_->SetOrientation(PageOrientation::Landscape));
}

TEST_F(QtPrinterDeviceTest, CurrentPrinterNameFallsBackToServerDefault) {
  Start();
  WriteStyle("");
  EXPECT_EQ(styles_->GetCurrentPrinterName(), "Halden_Raw");
  WriteStyle("Halden_PDF on cups");
  EXPECT_EQ(styles_->GetCurrentPrinterName(), "Halden_PDF");
}

TEST_F(QtPrinterDeviceTest, PrintsWithCanvasFontToPdfQueue) {
  Start();
  WriteStyle("Halden_PDF", {{st::kFontName, "Liberation Mono"}, {st::kFontSize, "12"}});
  styles_->ApplyCurrentStyle(true);
  {
    // The lock is held until end() has finished the document, so a thread applying a style cannot
    // change the printer halfway through.
    auto lock = styles_->LockPrinter();
    QPainter painter;
    ASSERT_TRUE(painter.begin(&device_->qprinter()));
    painter.setFont(device_->CanvasFont());
    painter.setPen(device_->CanvasColor());
    painter.drawText(200, 400, QString::fromUtf8("Печать стиля Halden"));
    painter.end();
  }
  auto pdfs = cups_->WaitForPdfFiles(CupsServer::kPdfQueue, 1);
  ASSERT_EQ(pdfs.size(), 1u);
  EXPECT_NE(CupsServer::PdfText(pdfs[0]).find("Печать стиля Halden"), std::string::npos);
}

TEST_F(QtPrinterDeviceTest, WindowsColourIsBlueGreenRed) {
  // No queue is needed, since the colour comes from the font alone.
  Start(CupsServer::Queues::None);
  PrinterFont f;
  f.color = 0x00332211;
  device_->SetFont(f);
  EXPECT_EQ(device_->CanvasColor(), QColor(0x11, 0x22, 0x33));
}

}  // namespace
}  // namespace print
