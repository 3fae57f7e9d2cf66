// Pages measured on a real CUPS queue, and print jobs that come out of its
// PDF queue: all pages, a page range from the print dialog, the silent print.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <filesystem>

#include "vidette/preview_controller.h"
#include "vidette/print_test_support.h"
#include "vidette/qt_test_support.h"
#include "vidette/quiet_print.h"

namespace vidette {
namespace {

using testing::Cups;
using tests::CupsServer;

// Adds start settings to the shared print fixture, which supplies the style store, the work
// directory and the PDF queue's output.
class PrintJobsTest : public testing::PrintTest {
 protected:
  StartSettings Settings(const std::string& file) {
    StartSettings s;
    s.textFile = file;
    s.styleKey = testing::StyleKey();
    s.protocolVersion = "3.7";
    return s;
  }
  std::string PdfText(const std::string& pdf) { return CupsServer::PdfText(pdf); }
};

// Checks the measured metrics against the printer's own figures, then page tables whose bounds
// depend on the measured lines per page, so the test holds for whatever line height the font
// gives.
TEST_F(PrintJobsTest, PaginateWithMetricsOfTheCupsQueue) {
  print::QtPrinterDevice device;
  PrintLayout layout;
  layout.printer = "halden_pdf";  // names compare without regard to case
  ApplyPrintLayout(device, layout);
  ASSERT_EQ(device.CurrentPrinter(), CupsServer::kPdfQueue);
  QPrinter& printer = device.qprinter();

  // Holds no text: it only measures, to learn how many lines fit before the cases are built.
  TextPages probe({}, 27);
  probe.SetLayout(layout);
  probe.MeasurePrinter(printer);
  const PrinterMetrics& m = probe.metrics();
  // Guards the divisions below against a missing or absurd paper size.
  ASSERT_GT(printer.widthMM(), 100);
  // Whole-number division: a width of 4960 pixels over 210 mm would give 23 pixels per mm, and so
  // a 10 mm margin of 230 pixels.
  EXPECT_EQ(m.pxPerMmX, printer.width() / printer.widthMM());
  EXPECT_EQ(m.pxPerMmY, printer.height() / printer.heightMM());
  EXPECT_EQ(m.leftPx, 10 * m.pxPerMmX);
  EXPECT_EQ(m.bottomPx, 10 * m.pxPerMmY);
  // 10 points are about 10 / 72 inch; the line a little more
  const int pointPx = printer.logicalDpiY() * 10 / 72;
  // At 600 dpi, for example, pointPx is 83, so a line height from 83 to 165 pixels passes.
  EXPECT_GE(m.lineHeightPx, pointPx);
  EXPECT_LT(m.lineHeightPx, 2 * pointPx);
  const int perPage = LinesPerPage(printer.height(), m.topPx, m.bottomPx, m.lineHeightPx);
  ASSERT_GT(perPage, 20);

  struct Case {
    int lines;
    PageTable pages;
  };
  const int L = perPage;
  // A page takes L + 1 lines, and a single line left over at the end joins the last page. With L =
  // 50, 52 lines stay on one page, while 53 are split into 51 and 2. The same happens on the
  // second page: 103 lines give 51 and 52, but 104 give 51, 51 and 2. Empty text still yields one
  // page, whose last index of -1 marks it as having no lines.
  const Case cases[] = {
      {0, {{0, -1}}},
      {2, {{0, 1}}},
      {L + 1, {{0, L}}},
      {L + 2, {{0, L + 1}}},  // the last line is never tested
      {L + 3, {{0, L}, {L + 1, L + 2}}},
      {2 * L + 3, {{0, L}, {L + 1, 2 * L + 2}}},
      {2 * L + 4, {{0, L}, {L + 1, 2 * L + 1}, {2 * L + 2, 2 * L + 3}}},
  };
  for (const auto& c : cases) {
    // Every line is the same plain word, so only the line count can cause a page break.
    TextPages text(TextLines(c.lines, "строка"), 27);
    text.SetLayout(layout);
    // Measuring comes before paginating, because the page length depends on the layout's font and
    // margins on this printer.
    text.MeasurePrinter(printer);
    EXPECT_EQ(text.Paginate(printer), static_cast<int>(c.pages.size())) << c.lines;
    EXPECT_EQ(text.pages(), c.pages) << c.lines;
  }

  // A printer that is not installed leaves the current one.
  layout.printer = "No_Such_Printer";
  ApplyPrintLayout(device, layout);
  EXPECT_EQ(device.CurrentPrinter(), CupsServer::kPdfQueue);
  // Landscape from the style: wider than high.
  layout.printer = CupsServer::kPdfQueue;
  layout.orientation = 1;
  ApplyPrintLayout(device, layout);
  EXPECT_GT(printer.width(), printer.height());
}

// Runs the path from stored style to paper: style, controller, page count and status bar, then the
// text of the printed PDF.
TEST_F(PrintJobsTest, PrintAllFromThePreview) {
  // Written before the controller is built, so that the font is already in the store when the
  // status panels are checked.
  WriteStyle({{"Printer_Font\\Font_Name", "Liberation Mono"}});
  print::QtPrinterDevice device;
  TPreviewForm window;
  TfmPreview controller(Settings(dir_ + "none.txt"), testing::FourPageText(), window, *store_,
                        device);
  window.show();
  QApplication::processEvents();
  EXPECT_EQ(device.CurrentPrinter(), CupsServer::kPdfQueue);
  EXPECT_EQ(controller.PrintService().PageCount(), 4);
  EXPECT_EQ(window.PageTotal(), 4);
  // Panel 0 holds the page position, so the style texts are shifted by one: entry 3 of
  // StatusPanelTexts appears in panel 4.
  EXPECT_EQ(window.StatusText(4), QStringLiteral("Шрифт: Liberation Mono, 10, Обычный"));
  EXPECT_EQ(window.StatusText(5), QStringLiteral("Стиль Morva: Default_Document"));
  EXPECT_EQ(device.qprinter().docName(), QStringLiteral("Morva.doc"));

  controller.PrintService().PrintAll();
  const std::string pdf = NextPdf();
  EXPECT_EQ(testing::PdfPageCount(pdf), 4);
  const std::string text = PdfText(pdf);
  for (const char* expected :
       {"Первая страница", "Вторая страницаТАБ", "Третья страница", "Четвертая страница", "конец"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  // Control characters from the source text must not reach the paper: neither escape codes nor raw
  // tabs.
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_EQ(text.find('\t'), std::string::npos);
}

// Picks pages 2 to 3 in the real print dialog and checks that exactly these two are printed.
TEST_F(PrintJobsTest, PrintDialogRangeTwoToThree) {
  WriteStyle();
  print::QtPrinterDevice device;
  TPreviewForm window;
  TfmPreview controller(Settings(dir_ + "none.txt"), testing::FourPageText(), window, *store_,
                        device);
  window.show();
  QApplication::processEvents();
  ASSERT_EQ(controller.PrintService().PageCount(), 4);
  bool shown = false;
  // The callback has to be in place before PrintWithDialog, which blocks until the dialog is
  // closed.
  testing::WhenModal([&shown](QWidget* dialog) {
    shown = true;
    // These are the object names of the widgets inside Qt's own print dialog.
    auto* range = dialog->findChild<QRadioButton*>(QStringLiteral("printRange"));
    auto* from = dialog->findChild<QSpinBox*>(QStringLiteral("from"));
    auto* to = dialog->findChild<QSpinBox*>(QStringLiteral("to"));
    ASSERT_TRUE(range && from && to);
    // The limits come from the service, which offers page 1 up to its current page count.
    EXPECT_EQ(from->minimum(), 1);
    EXPECT_EQ(to->maximum(), 4);
    // The range button must be checked as well; with "all pages" selected the two numbers would
    // not be used.
    range->setChecked(true);
    from->setValue(2);
    to->setValue(3);
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_TRUE(controller.PrintService().PrintWithDialog());
  EXPECT_TRUE(shown);
  const std::string pdf = NextPdf();
  EXPECT_EQ(testing::PdfPageCount(pdf), 2);
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("Вторая страницаТАБ"), std::string::npos) << text;
  EXPECT_NE(text.find("Третья страница"), std::string::npos) << text;
  // One word from each outer page is enough to show that neither page was printed.
  EXPECT_EQ(text.find("Первая"), std::string::npos) << text;
  EXPECT_EQ(text.find("Четвертая"), std::string::npos) << text;
  // The dialog marked the metrics stale; the job's first page rebuilt them.
  EXPECT_FALSE(controller.MetricsStale());
}

TEST_F(PrintJobsTest, PrintDialogCancelPrintsNothing) {
  WriteStyle();
  print::QtPrinterDevice device;
  TPreviewForm window;
  TfmPreview controller(Settings(dir_ + "none.txt"), testing::FourPageText(), window, *store_,
                        device);
  testing::WhenModal([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
  EXPECT_FALSE(controller.PrintService().PrintWithDialog());
  // Lets the queue finish first, so that a job sent by mistake would already be counted in the
  // comparison.
  Cups().WaitUntilIdle();
  EXPECT_EQ(Cups().PdfFiles(CupsServer::kPdfQueue).size(), pdfsBefore_);
}

TEST_F(PrintJobsTest, SilentPrintDeletesOrKeepsTheFile) {
  WriteStyle();
  for (bool keep : {false, true}) {
    // The file is written anew in each pass, since the first pass ends with it deleted.
    StartSettings s = Settings(WriteFile("prev.txt", testing::FourPageText()));
    s.silent = true;
    s.keepFile = keep;
    print::QtPrinterDevice device;
    EXPECT_EQ(RunSilentPrint(s, *store_, device), 0);
    // The text file must survive only when keepFile is set; the printed result is the same either
    // way.
    EXPECT_EQ(std::filesystem::exists(s.textFile), keep);
    const std::string pdf = NextPdf();
    EXPECT_EQ(testing::PdfPageCount(pdf), 4);
    EXPECT_NE(PdfText(pdf).find("Четвертая страница"), std::string::npos);
  }
}

// A form feed on its own line, chosen as the page-break character, must split two short lines onto
// two sheets, here with landscape set in the style.
TEST_F(PrintJobsTest, SilentPrintOfAFormFeedFile) {
  WriteStyle({{"Printer_Page\\Orientation", "1"}});
  StartSettings s = Settings(WriteFile("prev.txt", testing::Cp1251({"один", "\f", "два"})));
  s.silent = true;
  s.pageBreak = '\f';
  print::QtPrinterDevice device;
  EXPECT_EQ(RunSilentPrint(s, *store_, device), 0);
  const std::string pdf = NextPdf();
  EXPECT_EQ(testing::PdfPageCount(pdf), 2);
}

}  // namespace
}  // namespace vidette
