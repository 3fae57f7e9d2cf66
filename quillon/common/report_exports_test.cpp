/*
 * Renders a 40-order report and checks every exporter by reading its output back with something
 * other than the code that wrote it. HTML goes through QTextDocument, XLSX through unzip, RTF
 * through unrtf, and the dot-matrix bytes through a CUPS test server. GoogleTest builds a new
 * fixture for each test, so the form is prepared and rendered again before each one and no test
 * sees another's files.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTextDocument>
#include <fstream>

#include "platform/codepage.h"
#include "quillon/common/dot_matrix.h"
#include "quillon/common/dot_matrix_job.h"
#include "quillon/common/form_test_support.h"
#include "quillon/common/oro_pages.h"
#include "quillon/common/page_exports.h"
#include "quillon/common/report_job.h"
#include "quillon/common/tool_output_test_support.h"
#include "tests/cups/cups_server.h"
#include "tests/temp_dir.h"

namespace quillon {
namespace {

// The orders list of 40 rows (two pages), run once and seen as pages.
class ReportExports : public ::testing::Test {
 protected:
  // Both files must be written before Prepare, which treats a missing template as the empty report
  // and would leave no pages here. One folder serves for data and rows, with the '/' that
  // PrintDataFiles asks for. A fatal failure in here makes GoogleTest skip the test body.
  void SetUp() override {
    testing::OrdersData(40).Write(dir_.File("data.pfd"));
    std::ofstream(dir_.File("form.qpf")) << testing::OrdersTemplate();
    const std::string folder = dir_.path() + "/";
    job_ = ReportJob::Prepare({folder, folder, "data.pfd", "desc.ini"},
                              QString::fromStdString(dir_.File("form.qpf")));
    QStringList errors;
    auto run = job_->Render(errors);
    ASSERT_TRUE(run) << errors.join("\n").toStdString();
    pages_ = PagesOf(*run, RenderDpi());
    ASSERT_EQ(pages_.pages.size(), 2u);
  }
  tests::TempDir dir_;
  std::unique_ptr<ReportJob> job_;
  PageDocument pages_;
};

TEST_F(ReportExports, HtmlParsesWithEveryRow) {
  QTextDocument doc;
  doc.setHtml(QString::fromStdString(HtmlOfPages(pages_, "Заказы")));
  const QString text = doc.toPlainText();
  // The line break after the number keeps "Товар 1" from being satisfied by "Товар 10", so each
  // row has to be there itself.
  for (int i = 1; i <= 40; ++i) EXPECT_TRUE(text.contains(QString("Товар %1\n").arg(i))) << i;
  // The title stands in the page header, so two pages give two.
  EXPECT_EQ(text.count("Список заказов"), 2);
  EXPECT_EQ(doc.metaInformation(QTextDocument::DocumentTitle), "Заказы");
}

TEST_F(ReportExports, XlsxHasRowsByPositionAndNumbersAsNumbers) {
  const std::string path = dir_.File("out.xlsx");
  std::string error;
  ASSERT_TRUE(WriteXlsx(pages_, path, '.', error)) << error;
  const QString sheet =
      testing::RunTool("unzip", {"-p", QString::fromStdString(path), "xl/worksheets/sheet1.xml"});
  ASSERT_FALSE(sheet.isEmpty());
  // Texts are inline strings (the rows are written one after another).
  EXPECT_TRUE(sheet.contains("<t>Товар 7</t>")) << sheet.left(600).toStdString();
  // The sum 7.5 of order 7 is a number cell (no t=), in the row of its item.
  const QRegularExpression number("<c r=\"([A-Z]+)(\\d+)\"[^>]*><v>7\\.5</v></c>");
  // Group 2 is the row number out of the cell reference: r="C9" would give 9. The next pattern
  // then wants the item's name in the first cell of that same row.
  const auto m = number.match(sheet);
  ASSERT_TRUE(m.hasMatch()) << sheet.left(600).toStdString();
  const QString row = m.captured(2);
  EXPECT_TRUE(sheet.contains(QRegularExpression("<row r=\"" + row + "\"[^>]*><c r=\"[A-Z]+" + row +
                                                "\" t=\"inlineStr\"><is><t>Товар 7</t>")))
      << sheet.left(600).toStdString();
}

TEST_F(ReportExports, RtfReadsBackThroughUnrtf) {
  const std::string path = dir_.File("out.rtf");
  std::string error;
  ASSERT_TRUE(WriteTextFile(path, RtfOfPages(pages_), error)) << error;
  // unrtf writes non-Latin text only as HTML character references, and puts
  // a cell's leading non-Latin text before the cell's tag: the text is read
  // with the tags dropped.
  QString text = testing::RunTool("unrtf", {"--html", QString::fromStdString(path)});
  text.remove(QRegularExpression("<[^>]*>"));
  // Each replacement shortens the text and moves what follows, so the search starts afresh every
  // time. For example "&#1058;" becomes the single letter "Т".
  for (auto m = QRegularExpression("&#(\\d+);").match(text); m.hasMatch();
       m = QRegularExpression("&#(\\d+);").match(text))
    text.replace(m.capturedStart(), m.capturedLength(), QChar(m.captured(1).toInt()));
  // Samples rows 1, 14, 27 and 40.
  for (int i = 1; i <= 40; i += 13) EXPECT_TRUE(text.contains(QString("Товар %1").arg(i))) << i;
  EXPECT_TRUE(text.contains("ООО 'Ромашка")) << text.left(500).toStdString();
  EXPECT_TRUE(text.contains("Итого по клиенту"));
}

TEST_F(ReportExports, DotMatrixLinesAndARawJobOnThePrivateQueue) {
  const auto lines = DotMatrixPages(pages_);
  ASSERT_EQ(lines.size(), 2u);
  // The page header on its line; the rows in order, each on its own line,
  // the sums right-aligned on the sum column's right edge.
  auto lineWith = [&](int page, const QString& what) {
    // Gives the first line that contains the text, or -1. As -1 is below any line already found,
    // the order checks with ASSERT_GT also fail for a missing row. Searches for a row end in a
    // space so that "Товар 1 " does not find "Товар 10".
    for (std::size_t i = 0; i < lines[page].size(); ++i)
      if (QString::fromStdString(lines[page][i]).contains(what)) return static_cast<int>(i);
    return -1;
  };
  const int title = lineWith(0, "Список заказов");
  ASSERT_GE(title, 0);
  EXPECT_TRUE(QString::fromStdString(lines[0][title])
                  .contains(QRegularExpression("^\\s+Список заказов\\s+ООО 'Ромашка'$")));
  int previous = title;
  for (int i = 1; i <= 14; ++i) {
    const int at = lineWith(0, QString("Товар %1 ").arg(i));
    ASSERT_GT(at, previous) << i;
    const QString line = QString::fromStdString(lines[0][at]);
    // The one arg() call fills both places: order 7 needs "Товар 7", spaces, then "7.5" at the
    // very end of the line.
    EXPECT_TRUE(line.contains(QRegularExpression(QString("^\\s+Товар %1\\s+%1\\.5$").arg(i))))
        << line.toStdString();
    // Equal line lengths prove the right alignment, since "1.5" and "14.5" differ in width and
    // only the padding can make up for it.
    EXPECT_EQ(line.size(), QString::fromStdString(lines[0][lineWith(0, "Товар 1 ")]).size()) << i;
    previous = at;
  }
  EXPECT_GT(lineWith(0, "Итого по клиенту"), lineWith(0, "Товар 14 "));
  EXPECT_LT(lineWith(0, "Итого по клиенту"), lineWith(0, "Клиент: Бета"));
  EXPECT_TRUE(
      QString::fromStdString(lines[1].back()).contains(QRegularExpression("Страница\\s+2$")));

  tests::CupsServer cups;
  std::string error;
  ASSERT_TRUE(PrintDotMatrix(pages_, tests::CupsServer::kRawQueue, "Заказы", 1, error)) << error;
  const auto jobs = cups.WaitForRawJobs(tests::CupsServer::kRawQueue, 1);
  ASSERT_EQ(jobs.size(), 1u);
  // A raw queue has to deliver the job byte for byte, including the CP866 text and the form feed
  // looked for below.
  EXPECT_EQ(jobs[0], DotMatrixBytes(pages_));
  EXPECT_NE(jobs[0].find(platform::FromUtf8(platform::CodePage::Cp866, "Товар 1 ")),
            std::string::npos);
  EXPECT_NE(jobs[0].find('\f'), std::string::npos);
  EXPECT_FALSE(PrintDotMatrix(pages_, "NoSuchQueue", "x", 1, error));
}

}  // namespace
}  // namespace quillon
