/*
 * Runs report jobs from data to finished pages and checks what a reader would see. The fixture
 * writes the print data and template into a temporary folder, has a ReportJob prepared from them,
 * and the tests call Render on it. Results are then read back in two ways: as text that pdftotext
 * extracts from the written PDF, or as page documents with the position of each text. The data,
 * template and PDF have fixed names in the folder, so a later call in the same test overwrites
 * what an earlier one left there.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <filesystem>

#include "quillon/common/form_test_support.h"
#include "quillon/common/oro_pages.h"
#include "quillon/common/report_job.h"
#include "quillon/common/report_output.h"
#include "quillon/common/tool_output_test_support.h"
#include "tests/temp_dir.h"

namespace quillon {
namespace {

// Fixture with a folder of its own per test. Prepare comes first, then Render on the job, then
// PdfText on the run's document; pdfinfo can be asked about out.pdf only after PdfText has written
// it.
class ReportRun : public ::testing::Test {
 protected:
  // Ends in a slash because the table loader joins folder and file name by plain concatenation.
  std::string folder() const { return dir_.path() + "/"; }
  // An empty template text writes no form.qpf, so the job is given the path of a file that does
  // not exist; that is how the empty report is tested.
  std::unique_ptr<ReportJob> Prepare(const testing::TestPrintData& data,
                                     const std::string& templateText) {
    data.Write(dir_.File("data.pfd"));
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the job reads it.
    if (!templateText.empty()) std::ofstream(dir_.File("form.qpf")) << templateText;
    return ReportJob::Prepare({folder(), folder(), "data.pfd", "desc.ini"},
                              QString::fromStdString(dir_.File("form.qpf")));
  }
  // Returns the text of the whole PDF. The -layout option keeps cells of one printed row on one
  // line, which patterns such as an item followed by its sum depend on.
  QString PdfText(ORODocument& doc) {
    const QString pdf = QString::fromStdString(dir_.File("out.pdf"));
    EXPECT_TRUE(WriteReportPdf(doc, pdf));
    return testing::RunTool("pdftotext", {"-layout", pdf, "-"});
  }
  tests::TempDir dir_;
};

// 600 rows: 17 pages, and the run is pruned on its way (every 256 rows).
TEST_F(ReportRun, GroupsAndPageBreaksShowEveryRowOnceInOrder) {
  constexpr int kRows = 600;
  auto job = Prepare(testing::OrdersData(kRows), testing::OrdersTemplate());
  QStringList errors;
  auto run = job->Render(errors);
  ASSERT_TRUE(run) << errors.join("\n").toStdString();
  ASSERT_GE(run->pageCount(), 2);
  const QString text = PdfText(*run->document());
  // Every order once, in order, across the page breaks.
  int last = -1;
  // The \b keeps "Товар 1" from also matching "Товар 10" or "Товар 100". A missing row leaves
  // count at 0 and at at -1, and a row printed twice at a page break gives a count of 2, so both
  // kinds of page break mistake show up here.
  for (int i = 1; i <= kRows; ++i) {
    const QRegularExpression item(QString("Товар %1\\b").arg(i));
    int count = 0, at = -1;
    for (auto it = item.globalMatch(text); it.hasNext(); ++count) at = it.next().capturedStart();
    EXPECT_EQ(count, 1) << "order " << i;
    EXPECT_GT(at, last) << "order " << i;
    last = at;
  }
  // Three groups, each header before its rows and footer after them.
  EXPECT_EQ(text.count("Итого по клиенту"), 3);
  // The 600 orders fall into groups of 200, so orders 200 and 201 stand on either side of the
  // second client's header. The blank after the number in the searched text keeps "Товар 1 " from
  // being found in "Товар 10".
  const int beta = text.indexOf(QRegularExpression("Клиент:\\s+Бета"));
  EXPECT_LT(text.indexOf(QRegularExpression("Клиент:\\s+Альфа")), text.indexOf("Товар 1 "));
  EXPECT_LT(text.indexOf("Товар 200 "), beta);
  EXPECT_LT(beta, text.indexOf("Товар 201 "));
  // Page header with the variable (apostrophes as they are), footer numbers.
  EXPECT_EQ(text.count("ООО 'Ромашка'"), run->pageCount());
  EXPECT_TRUE(text.contains(QRegularExpression("Страница\\s+1\\b")));
  EXPECT_TRUE(
      text.contains(QRegularExpression(QString("Страница\\s+%1\\b").arg(run->pageCount()))));
  // Numbers in the workstation's notation (the test runs in the C locale).
  EXPECT_TRUE(text.contains(QRegularExpression("Товар 7\\s+7\\.5\\b")));
  // The pruned run keeps its pages whole: each page has its header and footer.
  EXPECT_EQ(text.count("Страница"), run->pageCount());
  // Asks about the file PdfText has just written, so the page count of the run is compared with
  // that of the PDF itself.
  const QString info = testing::RunTool("pdfinfo", {QString::fromStdString(dir_.File("out.pdf"))});
  EXPECT_TRUE(info.contains(QRegularExpression(QString("Pages:\\s+%1\\b").arg(run->pageCount()))));
  // A4 in points: 210 mm / 25.4 * 72 = 595.3 and 297 mm / 25.4 * 72 = 841.9. The pattern leaves
  // room for rounding down or up.
  EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+59[45](\\.\\d+)? x 84[12]")))
      << info.toStdString();
}

// Page 1 starts with the report header, then the page header; later pages
// have only the page header, at the top.
TEST_F(ReportRun, ReportHeaderComesFirstOnPageOne) {
  std::string form = testing::OrdersTemplate();
  const std::string body = "<report:body>";
  // Puts the section directly behind the opening body tag, ahead of the sections the template
  // already has.
  form.insert(
      form.find(body) + body.size(),
      testing::Section("header-report", testing::Label("report", "Отчёт о заказах", "1cm", "8cm")));
  auto job = Prepare(testing::OrdersData(40), form);
  QStringList errors;
  auto run = job->Render(errors);
  ASSERT_TRUE(run) << errors.join("\n").toStdString();
  const PageDocument pages = PagesOf(*run, RenderDpi());
  ASSERT_EQ(pages.pages.size(), 2u);
  // Gives the y of the first item on the page whose whole text equals the argument, or -1 when
  // there is none. The last check below relies on that -1 to show that page 2 has no report
  // header.
  auto top = [&](int page, const std::string& text) {
    for (const PageText& t : pages.pages[page].texts)
      if (t.text == text) return t.y;
    return -1.0;
  };
  // The top of the page's first section, as page 2 shows it.
  const double first = top(1, "Список заказов"), section = 0.8 / 2.54 * pages.dpi;
  // Without the title on page 2, first would be -1 and the comparisons below would mean nothing.
  ASSERT_GT(first, 0);
  EXPECT_NEAR(top(0, "Отчёт о заказах"), first, 1);
  // On page 1 the page header is pushed down by exactly the height of the report header above it;
  // one dot of rounding is allowed.
  EXPECT_NEAR(top(0, "Список заказов"), first + section, 1);
  EXPECT_NEAR(top(0, "ООО 'Ромашка'"), first + section, 1);
  EXPECT_LT(top(1, "Отчёт о заказах"), 0);
  // Page 1 loses no row to the moved header.
  const QString text = PdfText(*run->document());
  for (int i = 1; i <= 40; ++i)
    EXPECT_TRUE(text.contains(QRegularExpression(QString("Товар %1\\b").arg(i)))) << i;
}

// Printing and PDF draw the pages through a copy: one run serves the
// preview, print and every export, and looks the same after each.
TEST_F(ReportRun, OutputsLeaveTheRunsPagesAsTheyAre) {
  auto job = Prepare(testing::OrdersData(40), testing::OrdersTemplate());
  QStringList errors;
  auto run = job->Render(errors);
  ASSERT_TRUE(run) << errors.join("\n").toStdString();
  // Taken before any output, so that it shows the run as Render left it. Both PDFs are then drawn
  // from the same document before the second snapshot.
  const PageDocument before = PagesOf(*run, RenderDpi());
  const QString first = PdfText(*run->document());
  const QString second = PdfText(*run->document());
  const PageDocument after = PagesOf(*run, RenderDpi());
  // The sizes are asserted, not just expected, because the loops below index both snapshots with
  // the same numbers.
  ASSERT_EQ(after.pages.size(), before.pages.size());
  for (std::size_t p = 0; p < before.pages.size(); ++p) {
    ASSERT_EQ(after.pages[p].texts.size(), before.pages[p].texts.size());
    for (std::size_t i = 0; i < before.pages[p].texts.size(); ++i) {
      // Compared without a tolerance: scaling the pages and scaling them back would already leave
      // small differences, and the run must not be touched at all.
      EXPECT_EQ(after.pages[p].texts[i].x, before.pages[p].texts[i].x);
      EXPECT_EQ(after.pages[p].texts[i].width, before.pages[p].texts[i].width);
    }
  }
  EXPECT_EQ(first, second);  // the second PDF is the first one again
  EXPECT_TRUE(second.contains(QRegularExpression("Товар 7\\s+7\\.5\\b")));
  EXPECT_TRUE(second.contains(QRegularExpression("Товар 40\\s+40\\.5\\b")));
  // By now out.pdf is the second PDF, so this checks that page count and page size survive a
  // repeated export.
  const QString info = testing::RunTool("pdfinfo", {QString::fromStdString(dir_.File("out.pdf"))});
  EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\b"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+59[45](\\.\\d+)? x 84[12]")))
      << info.toStdString();
}

// A form may hold further parts, each over a main table of its own. The parts are printed one
// after the other as one document, and the page numbers and the page total run through all of
// them.
TEST_F(ReportRun, PartsOverOtherTablesFollowInOneDocumentWithOurPageTokens) {
  testing::TestPrintData data = testing::OrdersData(40);
  data.tables.push_back({"Payments", {"Payer#1", "Amount#0"}, {}});
  for (int i = 1; i <= 70; ++i)
    data.tables.back().rows.push_back({"Плательщик " + std::to_string(i), std::to_string(i)});
  // On every order row, and in the payments' page footer.
  std::string form =
      testing::OrdersTemplate(testing::Label("of", "стр. [Page] из [Pages]", "15cm", "4cm"));
  // The part's fields name their column in three ways: bare, qualified with the part's own table,
  // and qualified with another table.
  const std::string payments =
      "<quillon-part main-table=\"Payments\"><report:content "
      "xmlns:report=\"http://kexi-project.org/report/2.0\" "
      "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
      "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\">"
      "<report:title>Платежи</report:title><report:page-style "
      "report:print-orientation=\"portrait\" "
      "fo:margin-bottom=\"10mm\" fo:margin-top=\"10mm\" fo:margin-left=\"10mm\" "
      "fo:margin-right=\"10mm\" "
      "report:page-size=\"A4\">predefined</report:page-style><report:body>" +
      testing::Section("footer-page-any",
                       testing::Label("pg", "лист [Page] из [Pages]", "14cm", "4cm")) +
      "<report:detail>" +
      testing::Section("detail", testing::Field("payer", "Payer", "1cm", "6cm") +
                                     testing::Field("amount", "Payments.Amount", "8cm", "2cm") +
                                     testing::Field("org", "Шапка.Org", "11cm", "5cm")) +
      "</report:detail></report:body></report:content></quillon-part>";
  // Inserted before the last closing form tag, so the part follows the orders content and has to
  // be printed after it.
  form.insert(form.rfind("</quillon-form>"), payments);
  auto job = Prepare(data, form);
  QStringList errors;
  auto run = job->Render(errors);
  ASSERT_TRUE(run) << errors.join("\n").toStdString();
  const int pages = run->pageCount();
  ASSERT_GE(pages, 2 + 2);  // 40 orders on two pages, then 70 payments
  const QString text = PdfText(*run->document());
  EXPECT_LT(text.indexOf("Товар 40 "), text.indexOf("Плательщик 1 "));
  EXPECT_TRUE(text.contains("Плательщик 70"));
  for (int page = 1; page <= pages; ++page) {
    // Pages 1 and 2 belong to the orders and carry the token from the detail rows; later pages
    // carry the one from the payments' footer. With 4 pages in all, page 3 must read "лист 3 из
    // 4", not "лист 1 из 2".
    const QString token = page <= 2 ? "стр. %1 из %2" : "лист %1 из %2";
    EXPECT_TRUE(text.contains(token.arg(page).arg(pages))) << page;
  }
  // The open prefix covers both tokens, so neither [Page] nor [Pages] may be left unreplaced.
  EXPECT_FALSE(text.contains("[Page"));
}

// A form without a template is no error: Render still gives a run, but one with no pages, and
// callers can tell the case by hasTemplate.
TEST_F(ReportRun, NoTemplateIsTheEmptyReport) {
  auto job = Prepare(testing::OrdersData(3), "");
  EXPECT_FALSE(job->hasTemplate());
  QStringList errors;
  auto run = job->Render(errors);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->pageCount(), 0);
}

// One expression cannot be parsed, the other parses but calls a function that does not exist. In
// both cases Render has to return nothing and leave the reason in errors.
TEST_F(ReportRun, ScriptErrorsFailTheRunInsteadOfBlockingIt) {
  struct Case {
    const char* label;
    std::string templateText;
    const char* error;
  };
  for (const Case& c :
       {Case{"syntax", testing::OrdersTemplate(testing::Field("bad", "=1 +* 2", "15cm", "2cm")),
             "Ошибка в выражении"},
        Case{"runtime",
             testing::OrdersTemplate(testing::Field("bad", "=noSuchFunction()", "15cm", "2cm")),
             "Cannot evaluate"}}) {
    auto job = Prepare(testing::OrdersData(3), c.templateText);
    QStringList errors;
    EXPECT_FALSE(job->Render(errors)) << c.label;
    EXPECT_TRUE(errors.join("\n").contains(QString::fromUtf8(c.error)))
        << c.label << ": " << errors.join("\n").toStdString();
  }
}

// The refusal comes as a TemplateError from Prepare, before there is a job to render. One sample
// is XML with another root element, the other is not XML at all.
TEST_F(ReportRun, ForeignTemplatesAreRefusedWithAReason) {
  for (const char* text :
       {"<?xml version=\"1.0\"?><TfrxReport Version=\"4.0\"></TfrxReport>", "TPF0\x0bTfrxReport"}) {
    EXPECT_THROW(Prepare(testing::OrdersData(1), text), TemplateError) << text;
  }
}

}  // namespace
}  // namespace quillon
