/*
 * Runs the client's main form in local mode on a temporary folder that holds print data, a
 * template and the version file. A ModalWatch answers the modal windows that open meanwhile, and
 * RunUntilClosed drives the event loop until the form closes or grows to show its error list. The
 * outcome is then read from outside the form: exported files, the jobs of a test CUPS server, and
 * the files left in the folder.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <filesystem>
#include <fstream>

#include "platform/codepage.h"
#include "quillon/client/main_form.h"
#include "quillon/common/form_test_support.h"
#include "quillon/common/modal_watch_test_support.h"
#include "quillon/common/tool_output_test_support.h"
#include "quillon/preview/page_view.h"
#include "quillon/preview/preview_window.h"
#include "tests/cups/cups_server.h"
#include "tests/temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// A client's folder with the version file, a print-data file and the
// orders template.
class ClientFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir_.File("QuillonClient.inf"), std::ios::binary) << "8.0";
    // Forty orders fill the two pages that the preview and print tests expect.
    testing::OrdersData(40).Write(dir_.File("data.pfd"));
    std::ofstream(dir_.File("form.qpf")) << testing::OrdersTemplate();
  }
  std::string folder() const { return dir_.path() + "/"; }
  std::unique_ptr<TMainForm> Form(std::vector<std::string> args) {
    // The result of Parse is dereferenced unchecked, so arguments 1, 2, 3 and 6 must be filled, as
    // they are in both lists below.
    return std::make_unique<TMainForm>(*ClientArgs::Parse(args), folder());
  }
  static void RunUntilClosed(TMainForm& form) {
    form.show();
    // The number of rounds is limited, so a form that neither closes nor grows ends the wait and
    // fails the checks that follow instead of hanging the test.
    for (int i = 0; i < 1200 && form.isVisible(); ++i) {
      QApplication::processEvents(QEventLoop::AllEvents, 50);
      if (form.height() > 40) break;  // the error list is shown
    }
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir_.path()))
      names.push_back(e.path().filename().string());
    // A directory iterator gives the names in no fixed order; sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
  }
  tests::TempDir dir_;
};

// The two lists differ in the caption and in argument 4, "1" for the preview and "0" for printing.
// Argument 7 is "1" in both, which selects local mode.
const std::vector<std::string> kLocalPreview = {
    "data.pfd", "form.qpf", "Заказы за декабрь", "1", "", "5.4", "1", "desc.ini"};
const std::vector<std::string> kLocalPrint = {"data.pfd", "form.qpf", "Заказы", "0",
                                              "",         "5.4",      "1",      "desc.ini"};

TEST_F(ClientFolder, VersionProblemsEndTheProgramWithTheirMessage) {
  struct Case {
    const char* content;
    const char* message;
  };
  for (const Case& c :
       {Case{nullptr, "не найден файл"}, Case{"8.0\r\n", "требуется версия \"8.0\r\n\""},
        Case{"7.9",
             "т.к. текущая версия компонента \"8.0\", а Quillon 5.4 требуется версия \"7.9\""}}) {
    // The file of SetUp goes first; with null content none takes its place, which makes the "not
    // found" case.
    fs::remove(dir_.File("QuillonClient.inf"));
    if (c.content) std::ofstream(dir_.File("QuillonClient.inf"), std::ios::binary) << c.content;
    // The watch has to exist before the form runs, because a message box holds up RunUntilClosed
    // until something answers it.
    testing::ModalWatch watch(testing::AcceptPrintRejectOthers);
    auto form = Form(kLocalPreview);
    RunUntilClosed(*form);
    EXPECT_FALSE(form->isVisible());
    ASSERT_EQ(watch.texts.size(), 1) << c.message;
    EXPECT_TRUE(watch.texts[0].contains(QString::fromUtf8(c.message)))
        << watch.texts[0].toStdString();
    EXPECT_TRUE(fs::exists(dir_.File("data.pfd")));  // nothing is deleted
  }
}

TEST_F(ClientFolder, LocalPreviewShowsThePagesExportsAndCleansUp) {
  int pages = 0;
  QString caption;
  std::map<ExportKind, std::string> exports;
  // The callback runs while the preview is open, so whatever needs the window, the exports
  // included, happens here; the checks after RunUntilClosed use what it saved.
  testing::ModalWatch watch([&](QWidget* modal) {
    auto* preview = qobject_cast<TPreviewForm*>(modal);
    if (!preview) return testing::AcceptPrintRejectOthers(modal);
    caption = preview->windowTitle();
    // The -1 tells a preview without a page view from one with no pages.
    pages = preview->pageView() ? preview->pageView()->pageCount() : -1;
    // The exports go beside the client's folder, under a name made from the folder's own, so they
    // do not appear in the Files() check below.
    const std::string out =
        dir_.path() + "/../" + fs::path(dir_.path()).filename().string() + "-export";
    for (auto [kind, suffix] : {std::pair{ExportKind::Pdf, ".pdf"},
                                {ExportKind::Html, ".html"},
                                {ExportKind::Xlsx, ".xlsx"},
                                {ExportKind::Rtf, ".rtf"}}) {
      QString error;
      EXPECT_TRUE(preview->Export(kind, QString::fromStdString(out + suffix), error))
          << error.toStdString();
      exports[kind] = out + suffix;
    }
    // Closing the preview ends its modal loop, and only then can the form clean up and close.
    preview->reject();
  });
  auto form = Form(kLocalPreview);
  RunUntilClosed(*form);
  EXPECT_EQ(caption, "Заказы за декабрь");
  EXPECT_EQ(pages, 2);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(Files(), std::vector<std::string>{
                         "QuillonClient.inf"});  // data, description, template and rows gone
  const QString pdfText =
      testing::RunTool("pdftotext", {QString::fromStdString(exports[ExportKind::Pdf]), "-"});
  EXPECT_TRUE(pdfText.contains("Товар 40"));
  std::ifstream html(exports[ExportKind::Html]);
  // The empty braces make the end-of-stream iterator, so the string holds the whole file.
  EXPECT_NE(std::string(std::istreambuf_iterator<char>(html), {}).find("Товар 17"),
            std::string::npos);
  EXPECT_GT(fs::file_size(exports[ExportKind::Xlsx]), 1000u);
  EXPECT_GT(fs::file_size(exports[ExportKind::Rtf]), 1000u);
  // The exports lie outside the temporary folder and have to be removed by hand.
  for (auto& [kind, path] : exports) fs::remove(path);
}

TEST_F(ClientFolder, LocalPrintGoesThroughThePrintDialogToTheQueue) {
  tests::CupsServer cups;
  // The PDF queue becomes the default and the job is expected there, since its output can be read
  // back as text.
  cups.SetDefault(tests::CupsServer::kPdfQueue);
  testing::ModalWatch watch(testing::AcceptPrintRejectOthers);
  auto form = Form(kLocalPrint);
  RunUntilClosed(*form);
  EXPECT_FALSE(form->isVisible()) << form->Memo1->toPlainText().toStdString();
  // The print dialog is the only modal window seen, so no error box came up either.
  EXPECT_EQ(watch.seen, QStringList{"QPrintDialog"});
  const auto pdfs = cups.WaitForPdfFiles(tests::CupsServer::kPdfQueue, 1);
  ASSERT_EQ(pdfs.size(), 1u);
  const std::string text = tests::CupsServer::PdfText(pdfs[0]);
  // The queue's PDF passes through ghostscript, whose Type 3 fonts lose
  // some digits to text extraction: the words are checked.
  EXPECT_EQ(QString::fromStdString(text).count("Итого по клиенту"), 3) << text;
  EXPECT_EQ(QString::fromStdString(text).count("Список заказов"), 2) << text;
  const QString info = testing::RunTool("pdfinfo", {QString::fromStdString(pdfs[0])});
  // The word boundary keeps a count such as 21 from passing as 2.
  EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\b"))) << info.toStdString();
  EXPECT_EQ(Files(), std::vector<std::string>{"QuillonClient.inf"});
}

TEST_F(ClientFolder, DotMatrixReportPrintsAsARawJobInCp866) {
  testing::TestPrintData data = testing::OrdersData(5);
  // Overwrites the data of SetUp with a shorter report that asks for dot-matrix output; the job is
  // then expected in the raw queue and not as a PDF.
  data.main = "DotMatrix=+\r\n";
  data.Write(dir_.File("data.pfd"));
  tests::CupsServer cups;
  testing::ModalWatch watch(testing::AcceptPrintRejectOthers);
  auto form = Form(kLocalPrint);
  RunUntilClosed(*form);
  const auto jobs = cups.WaitForRawJobs(tests::CupsServer::kRawQueue, 1);
  ASSERT_EQ(jobs.size(), 1u);
  // The job holds CP866 bytes, so the UTF-8 literal is converted before the search.
  EXPECT_NE(jobs[0].find(platform::FromUtf8(platform::CodePage::Cp866, "Товар 5")),
            std::string::npos);
  EXPECT_NE(jobs[0].find("\r\n"), std::string::npos);
}

TEST_F(ClientFolder, NoTemplatePrintsTheEmptyReportAndDeletesTheFiles) {
  fs::remove(dir_.File("form.qpf"));
  tests::CupsServer cups;
  testing::ModalWatch watch(testing::AcceptPrintRejectOthers);
  auto form = Form(kLocalPrint);
  RunUntilClosed(*form);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(Files(), std::vector<std::string>{"QuillonClient.inf"});
  // That no job came can be told only once the server is idle; one still on its way would be
  // missed.
  cups.WaitUntilIdle();
  EXPECT_TRUE(cups.RawJobs(tests::CupsServer::kRawQueue).empty());
}

TEST_F(ClientFolder, DamagedDataIsListedAndTheFilesStay) {
  // The file gives a length, a '#' and then that many bytes. The description is complete, but "3#"
  // is followed by just the two bytes "ab", so the data breaks off early.
  const std::string description = "[Main]\r\nTbC=1\r\n[Tb1]\r\nName=T\r\nRowC=1\r\nColC=1\r\n";
  std::ofstream(dir_.File("data.pfd"), std::ios::binary)
      << description.size() << "#" << description << "3#ab";
  testing::ModalWatch watch(testing::AcceptPrintRejectOthers);
  auto form = Form(kLocalPreview);
  RunUntilClosed(*form);
  EXPECT_TRUE(form->isVisible());
  // The form has grown past the 40 at which RunUntilClosed stops waiting, so the loop ended with
  // the form still open.
  EXPECT_EQ(form->height(), 226);
  const QString list = form->Memo1->toPlainText();
  EXPECT_TRUE(list.contains("повреждён")) << list.toStdString();
  // The argument is the bare "data.pfd", yet the list names the file with the client's folder.
  EXPECT_TRUE(list.contains(QString::fromStdString(dir_.File("data.pfd"))));
  // The long line wraps at the list's width instead of being cut off.
  EXPECT_GT(form->Memo1->document()->firstBlock().layout()->lineCount(), 1);
  // A maximum of 0 means that there is nothing to scroll to sideways.
  EXPECT_EQ(form->Memo1->horizontalScrollBar()->maximum(), 0);
  EXPECT_TRUE(fs::exists(dir_.File("data.pfd")));
  EXPECT_TRUE(fs::exists(dir_.File("form.qpf")));
  // The error appears in the form's own list, so the watch has seen no modal window.
  EXPECT_TRUE(watch.seen.isEmpty());
  // click() runs the button's handler before it returns, so the form's state can be checked
  // without another round of events.
  form->Button1->click();
  EXPECT_FALSE(form->isVisible());
}

}  // namespace
}  // namespace quillon
