/*
 * Checks that exported reports keep text as text and numbers as numbers. The fixture writes a
 * template and print data built from kCases to a temporary folder, renders them through ReportJob
 * and keeps the resulting pages. The tests then export those pages to a workbook, HTML and RTF and
 * look for the values of each case in the output. A new row in kCases is therefore covered by the
 * data and by the checks that loop over it.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTextDocument>
#include <fstream>

#include "quillon/common/form_test_support.h"
#include "quillon/common/oro_pages.h"
#include "quillon/common/page_exports.h"
#include "quillon/common/report_job.h"
#include "quillon/common/tool_output_test_support.h"
#include "tests/temp_dir.h"

namespace quillon {
namespace {

// Values that look like numbers but are not (text columns), and numbers a
// spreadsheet cannot hold (infinities, not-a-number).
struct ValueCase {
  // The account is expected unchanged in the output, so leading zeros and "1e3" must survive.
  std::string account;  // a text column
  std::string sum;      // a number column, as written in the data
  std::string cell;     // what the spreadsheet cell of the sum holds: "n:<number>" or "s:<text>"
};
// Finite sums are expected in their shortest form: "12.50" becomes 12.5 and "1e3" becomes 1000.
// Infinities and "nan" are expected as strings.
const ValueCase kCases[] = {
    {"007", "7.5", "n:7.5"},     {"0012345678", "12.50", "n:12.5"},
    {"1e3", "1e3", "n:1000"},    {"40702810900000012345", "0", "n:0"},
    {"inf", "inf", "s:inf"},     {"nan", "nan", "s:nan"},
    {"-12", "-0.25", "n:-0.25"}, {"12,5", "-inf", "s:-inf"},
};

// The tests expect the items at 1, 8 and 12 cm in sheet columns A, B and C. The header labels
// share the x positions of the first two fields; moving an item can shift the cells the tests look
// up.
std::string AccountsTemplate() {
  using testing::Field;
  using testing::Label;
  using testing::Section;
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><quillon-form version=\"1\" "
         "main-table=\"Accounts\">"
         "<report:content xmlns:report=\"http://kexi-project.org/report/2.0\" "
         "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
         "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\">"
         "<report:title>Счета</report:title>"
         "<report:page-style report:print-orientation=\"portrait\" fo:margin-bottom=\"10mm\" "
         "fo:margin-top=\"10mm\" fo:margin-left=\"10mm\" fo:margin-right=\"10mm\" "
         "report:page-size=\"A4\">predefined</report:page-style><report:body>" +
         Section("header-page-any",
                 Label("a", "Счёт", "1cm", "6cm") + Label("s", "2024", "8cm", "3cm")) +
         "<report:detail>" +
         Section("detail", Field("account", "Account", "1cm", "6cm") +
                               Field("sum", "Sum", "8cm", "3cm", "right") +
                               Field("code", "Code", "12cm", "3cm")) +
         "</report:detail></report:body></report:content></quillon-form>";
}

class ExportValues : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestPrintData data;
    testing::TestTable table{"Accounts", {"Account#1", "Sum#0", "Code#1"}, {}};
    // The sum goes in twice, once for the number column Sum and once for the text column Code, so
    // one case checks both treatments of the same characters.
    for (const ValueCase& c : kCases) table.rows.push_back({c.account, c.sum, c.sum});
    data.tables.push_back(table);
    data.Write(dir_.File("data.pfd"));
    // The temporary stream closes at the end of this statement, so the template is fully on disk
    // before Prepare is given its path.
    std::ofstream(dir_.File("form.qpf")) << AccountsTemplate();
    const std::string folder = dir_.path() + "/";
    job_ = ReportJob::Prepare({folder, folder, "data.pfd", "desc.ini"},
                              QString::fromStdString(dir_.File("form.qpf")));
    QStringList errors;
    run_ = job_->Render(errors);
    // A fatal failure in SetUp keeps the test body from running, so the tests never dereference an
    // empty run_.
    ASSERT_TRUE(run_) << errors.join("\n").toStdString();
    pages_ = PagesOf(*run_, RenderDpi());
  }
  // Members are destroyed in reverse order: the run goes before the job that made it, and the
  // folder goes last.
  tests::TempDir dir_;
  std::unique_ptr<ReportJob> job_;
  std::unique_ptr<RenderedReport> run_;
  PageDocument pages_;
};

TEST_F(ExportValues, SpreadsheetCellsKeepTextColumnsAsTextAndOnlyFiniteNumbersAsNumbers) {
  const std::string path = dir_.File("out.xlsx");
  std::string error;
  ASSERT_TRUE(WriteXlsx(pages_, path, '.', error)) << error;
  const QStringList cells = testing::XlsxCells(path);
  ASSERT_FALSE(cells.isEmpty()) << "the workbook does not open";
  // Row 1: the page header (its "2024" is a caption, not a number of the data).
  EXPECT_TRUE(cells.contains("A1=s:Счёт")) << cells.join(' ').toStdString();
  EXPECT_TRUE(cells.contains("B1=s:2024")) << cells.join(' ').toStdString();
  // Row 1 is the page header, so the first case is in row 2 and the last of the eight in row 9.
  int row = 2;
  for (const ValueCase& c : kCases) {
    const QString r = QString::number(row++);
    EXPECT_TRUE(cells.contains("A" + r + "=s:" + QString::fromStdString(c.account))) << c.account;
    EXPECT_TRUE(cells.contains("B" + r + "=" + QString::fromStdString(c.cell)))
        << c.account << " " << c.sum;
    // The same number as text in a text column stays text.
    EXPECT_TRUE(cells.contains("C" + r + "=s:" + QString::fromStdString(c.sum))) << c.sum;
  }
}

// The preview's export makes the run's pages one at a time: the same cells.
TEST_F(ExportValues, SpreadsheetFromThePageStreamHasTheSameCells) {
  std::string error;
  ASSERT_TRUE(WriteXlsx(pages_, dir_.File("whole.xlsx"), '.', error)) << error;
  ASSERT_TRUE(WriteXlsx(PageStreamOf(*run_, RenderDpi()), dir_.File("stream.xlsx"), '.', error))
      << error;
  const QStringList whole = testing::XlsxCells(dir_.File("whole.xlsx"));
  // Two empty lists would also compare equal. The sheet should hold 2 header cells and 8 rows of
  // 3, that is 26, so more than 20 shows that real content was compared.
  EXPECT_GT(whole.size(), 20);
  EXPECT_EQ(testing::XlsxCells(dir_.File("stream.xlsx")), whole);
}

TEST_F(ExportValues, HtmlAndRtfKeepTheTextsExactly) {
  QTextDocument doc;
  doc.setHtml(QString::fromStdString(HtmlOfPages(pages_, "Счета")));
  // Comparing whole lines makes a lost zero fail: "7" does not match "007".
  const QStringList lines = doc.toPlainText().split('\n');
  const std::string rtf = RtfOfPages(pages_);
  for (const ValueCase& c : kCases) {
    EXPECT_TRUE(lines.contains(QString::fromStdString(c.account))) << c.account;
    // The leading space and the closing cell mark pin both ends of the text, so a longer value
    // that merely contains the account is no match.
    EXPECT_NE(rtf.find(" " + c.account + "\\cell"), std::string::npos) << c.account;
  }
}

}  // namespace
}  // namespace quillon
