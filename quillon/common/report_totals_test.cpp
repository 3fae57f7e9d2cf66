/*
 * Checks the totals in report expressions by printing them and computing them again from the test
 * data. The template puts a short tag before each total, the fixture renders the report and
 * extracts the text of the PDF page by page, and NumbersAfter picks the numbers behind a tag.
 * Separate tests cover totals against the rows, number and date formats under two locales, and
 * expressions that must be refused.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>
#include <fstream>
#include <map>

#include "quillon/common/form_test_support.h"
#include "quillon/common/report_job.h"
#include "quillon/common/report_output.h"
#include "quillon/common/tool_output_test_support.h"
#include "tests/temp_dir.h"

namespace quillon {
namespace {

using testing::Field;
using testing::Label;
using testing::Section;

// The orders list with totals: a running sum on every row, the totals of
// each client in its footer, the page's sum in the page footer and the
// report's in the report footer.
std::string TotalsTemplate(const std::string& groupFooter, const std::string& pageFooter,
                           const std::string& reportFooter) {
  // The caller supplies the fields of the three footers, and an empty string leaves that section
  // without fields. The detail row is fixed: item, sum, and the running sum behind the tag "Н".
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><quillon-form version=\"1\" "
         "main-table=\"Orders\">"
         "<report:content xmlns:report=\"http://kexi-project.org/report/2.0\" "
         "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
         "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\">"
         "<report:title>Итоги</report:title>"
         "<report:page-style report:print-orientation=\"portrait\" fo:margin-bottom=\"10mm\" "
         "fo:margin-top=\"10mm\" fo:margin-left=\"10mm\" fo:margin-right=\"10mm\" "
         "report:page-size=\"A4\">predefined</report:page-style><report:body>" +
         Section("header-page-any", Label("title", "Список заказов", "1cm", "5cm")) +
         Section("footer-page-any", pageFooter) + Section("footer-report", reportFooter) +
         "<report:detail><report:group report:group-column=\"Client\" "
         "report:group-sort=\"ascending\">" +
         Section("group-header", Field("client", "Client", "1cm", "8cm")) +
         Section("group-footer", groupFooter) + "</report:group>" +
         Section("detail", Field("item", "Item", "1cm", "5cm") + Field("sum", "Sum", "6cm", "3cm") +
                               Field("running", "='Н ' + running('Sum')", "10cm", "6cm")) +
         "</report:detail></report:body></report:content></quillon-form>";
}

// Fixture that goes from data and template text to the printed text of each page.
class Totals : public ::testing::Test {
 protected:
  // Renders `data` with the template and returns the text of each page.
  QStringList Pages(const testing::TestPrintData& data, const std::string& templateText,
                    QStringList& errors) {
    data.Write(dir_.File("data.pfd"));
    std::ofstream(dir_.File("form.qpf")) << templateText;
    const std::string folder = dir_.path() + "/";
    auto job = ReportJob::Prepare({folder, folder, "data.pfd", "desc.ini"},
                                  QString::fromStdString(dir_.File("form.qpf")));
    auto run = job->Render(errors);
    // A failed run gives an empty list and the reasons in errors, so callers tell failure by an
    // empty result.
    if (!run) return {};
    const QString pdf = QString::fromStdString(dir_.File("out.pdf"));
    EXPECT_TRUE(WriteReportPdf(*run->document(), pdf));
    QStringList pages;
    // pdftotext counts pages from 1 while the list is indexed from 0. Asking for one page at a
    // time keeps the texts apart, which the check of the page sums needs.
    for (int p = 1; p <= run->pageCount(); ++p)
      pages << testing::RunTool(
          "pdftotext", {"-layout", "-f", QString::number(p), "-l", QString::number(p), pdf, "-"});
    return pages;
  }
  // Every number after `tag` in `text`, in order.
  static std::vector<double> NumbersAfter(const QString& tag, const QString& text) {
    std::vector<double> out;
    // The tag must follow white space or the start of the text, and a number must follow the tag.
    // So "Н" is not found at the end of "ГМИН", and "ГС" does not match "ГСР 12", where a letter
    // comes next.
    const QRegularExpression re("(?:^|\\s)" + QRegularExpression::escape(tag) +
                                "\\s*(-?[0-9.e+]+)");
    for (auto it = re.globalMatch(text); it.hasNext();)
      out.push_back(it.next().captured(1).toDouble());
    return out;
  }
  void CheckTotals(int rows);
  tests::TempDir dir_;
};

// Row counts put the page breaks inside groups, just before and just after
// group changes (the engine steps back a row at both).
TEST_F(Totals, GroupPageReportAndRunningTotalsMatchTheData) {
  for (int rows : {100, 80, 81, 82, 83, 84, 85, 86}) {
    // Names the row count in any failure. A failed assertion inside CheckTotals leaves only that
    // call, and the loop goes on with the next count.
    SCOPED_TRACE(rows);
    CheckTotals(rows);
  }
}

// Prints the report for one row count and compares its totals with ones worked out directly from
// the rows: per group, running, per page and for the whole report.
void Totals::CheckTotals(int kRows) {
  const testing::TestPrintData data = testing::OrdersData(kRows);
  const auto& rows = data.tables[0].rows;
  QStringList errors;
  // The group footer asks for its scope in two ways: sum, avg, min and max name none, count names
  // the group column. Both have to yield the client's own total there.
  const QStringList pages =
      Pages(data,
            TotalsTemplate(Field("gs", "='ГС ' + sum('Sum')", "1cm", "4cm") +
                               Field("gc", "='ГК ' + count('Sum', 'Client')", "5cm", "3cm") +
                               Field("ga", "='ГСР ' + avg('Sum')", "8cm", "3cm") +
                               Field("gn", "='ГМИН ' + min('Sum')", "11cm", "3cm") +
                               Field("gx", "='ГМАКС ' + max('Sum')", "14cm", "4cm"),
                           Field("ps", "='ПС ' + sum('Sum', 'page')", "1cm", "6cm"),
                           Field("rs", "='ОС ' + sum('Sum', 'report')", "1cm", "6cm") +
                               Field("rc", "='ОК ' + count('Sum', 'report')", "8cm", "6cm")),
            errors);
  ASSERT_FALSE(pages.isEmpty()) << errors.join("\n").toStdString();
  ASSERT_GE(pages.size(), 3);
  // Joined with a form feed, which counts as white space in the pattern of NumbersAfter, so a tag
  // at the top of a page is still found.
  const QString all = pages.join("\f");

  // The groups of the data, computed here from the rows.
  struct Group {
    double sum = 0, min = 1e300, max = -1e300;
    int count = 0;
  };
  std::vector<Group> groups;
  std::vector<double> running;
  double total = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double v = std::stod(rows[i][2]);
    // A new group begins at the first row and wherever the client differs from the row before; i
    // == 0 is tested first so that rows[i - 1] is not read there. The rows have to be ordered by
    // client for this.
    if (i == 0 || rows[i][0] != rows[i - 1][0]) groups.push_back({});
    Group& g = groups.back();
    g.sum += v, g.count += 1, g.min = std::min(g.min, v), g.max = std::max(g.max, v);
    total += v;
    running.push_back(total);
  }
  ASSERT_EQ(groups.size(), 3u);
  // Collected over all pages in print order, so entry g belongs to group g of the data.
  const auto sums = NumbersAfter("ГС", all), counts = NumbersAfter("ГК", all),
             avgs = NumbersAfter("ГСР", all), mins = NumbersAfter("ГМИН", all),
             maxs = NumbersAfter("ГМАКС", all);
  // There has to be exactly one footer per group. A footer repeated at a page break would shift
  // the entries, so the sizes are asserted before the lists are indexed.
  ASSERT_EQ(sums.size(), 3u) << all.toStdString();
  ASSERT_EQ(counts.size(), 3u);
  ASSERT_EQ(avgs.size(), 3u);
  for (std::size_t g = 0; g < 3; ++g) {
    // Allows a difference of a few last bits, since the printed number went through text and this
    // one was summed directly.
    EXPECT_DOUBLE_EQ(sums[g], groups[g].sum) << g;
    EXPECT_EQ(counts[g], groups[g].count) << g;
    EXPECT_DOUBLE_EQ(avgs[g], groups[g].sum / groups[g].count) << g;
    EXPECT_DOUBLE_EQ(mins[g], groups[g].min) << g;
    EXPECT_DOUBLE_EQ(maxs[g], groups[g].max) << g;
  }
  // Running sums on every row, across the page breaks.
  const auto runs = NumbersAfter("Н", all);
  // One running sum per data row; a row lost or printed twice where the engine steps back would
  // change the number.
  ASSERT_EQ(runs.size(), rows.size()) << all.toStdString();
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_DOUBLE_EQ(runs[i], running[i]) << "row " << i + 1;
  // Each page's sum is the sum of the rows printed on it.
  for (int p = 0; p < pages.size(); ++p) {
    // The page's own text decides which rows belong to it, so the test does not need to know where
    // the breaks fall. Order numbers start at 1: "Товар 7" is rows[6].
    double expected = 0;
    const QRegularExpression item("Товар (\\d+)\\b");
    for (auto it = item.globalMatch(pages[p]); it.hasNext();)
      expected += std::stod(rows[it.next().captured(1).toInt() - 1][2]);
    const auto pageSum = NumbersAfter("ПС", pages[p]);
    ASSERT_EQ(pageSum.size(), 1u) << "page " << p + 1;
    EXPECT_DOUBLE_EQ(pageSum[0], expected) << "page " << p + 1;
  }
  // Comparing whole lists checks the value and also that the report footer is printed just once.
  EXPECT_EQ(NumbersAfter("ОС", all), std::vector<double>{total});
  EXPECT_EQ(NumbersAfter("ОК", all), std::vector<double>{double(kRows)});
}

// Display formats follow the workstation's locale: decimals, the thousands
// separator and the decimal sign, month names.
TEST_F(Totals, NumberAndDateFormatsFollowTheLocale) {
  // The number and total are regular expressions. Russian grouping may be printed as an ordinary,
  // a no-break (U+00A0) or a narrow no-break space (U+202F), and the pattern accepts each of them.
  struct Case {
    const char* locale;
    const char* number;  // 1500 with 2 decimals, as a pattern
    const char* total;   // the report's sum 7.5 * 1000 with no decimals
    const char* date;
  };
  // Kept so the variable can be put back at the end. A null array means it was not set at all,
  // which differs from set but empty, hence the isNull test there.
  const QByteArray saved = qgetenv("LC_ALL");
  for (const Case& c : {Case{"ru_RU.UTF-8", "1[\\s\\x{00a0}\\x{202f}]500,00",
                             "7[\\s\\x{00a0}\\x{202f}]500", "31 декабря 2026"},
                        Case{"en_US.UTF-8", "1,500\\.00", "7,500", "31 December 2026"}}) {
    SCOPED_TRACE(c.locale);
    // Set before Pages, because the job is prepared and rendered in there.
    qputenv("LC_ALL", c.locale);
    QStringList errors;
    // The fields cover the default of two decimals, an explicit 0 decimals, dates given both as
    // 2026-12-31 and as 31.12.2026, and texts that are neither date nor number.
    const std::string footer =
        Field("f", "='Ф ' + number(field('Sum') * 1000)", "1cm", "4.5cm") +
        Field("t", "='И ' + number(sum('Sum', 'report') * 1000, 0)", "5.5cm", "3.5cm") +
        Field("d",
              "='Д ' + date('2026-12-31', 'd MMMM yyyy') + ' ' + date('31.12.2026', 'dd.MM.yy')",
              "9cm", "6.5cm") +
        Field("n", "='Н ' + date(field('Client'), 'dd.MM.yyyy') + ' ' + number('abc', 1)", "15.5cm",
              "3.5cm");
    const QStringList pages = Pages(testing::OrdersData(3), TotalsTemplate(footer, "", ""), errors);
    ASSERT_FALSE(pages.isEmpty()) << errors.join("\n").toStdString();
    const QString text = pages.join("\n");
    EXPECT_TRUE(text.contains(QRegularExpression(QString("Ф ") + c.number))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QString("И ") + c.total))) << text.toStdString();
    // One pattern for both dates: the month name follows the locale, while the second date, asked
    // for as dd.MM.yy, is the same under both.
    EXPECT_TRUE(text.contains(QString("Д ") + c.date + " 31.12.26")) << text.toStdString();
    EXPECT_TRUE(text.contains("Н Альфа abc"))
        << text.toStdString();  // no date, no number: as it is
  }
  if (saved.isNull())
    qunsetenv("LC_ALL");
  else
    qputenv("LC_ALL", saved);
}

// Covers an unknown field, an unknown scope and a name that the main table does not have. Each
// must give no pages and a message that quotes what was wrong.
TEST_F(Totals, UnknownFieldsAndScopesAreListedBeforeTheRun) {
  struct Case {
    std::string expression;
    const char* message;
  };
  for (const Case& c :
       {Case{"=sum('Nope')", "Итог по полю \"Nope\", которого нет в таблице Orders"},
        Case{"=sum('Sum', 'week')", "Итог \"week\" в выражении"},
        Case{"=avg('Manager')", "которого нет в таблице Orders"}}) {
    QStringList errors;
    // The bad expression sits in the group footer, and the other two footers stay empty, so the
    // error can come only from it.
    const QStringList pages =
        Pages(testing::OrdersData(5),
              TotalsTemplate(Field("bad", c.expression, "1cm", "4cm"), "", ""), errors);
    EXPECT_TRUE(pages.isEmpty()) << c.expression;
    EXPECT_TRUE(errors.join("\n").contains(QString::fromUtf8(c.message)))
        << errors.join("\n").toStdString();
  }
}

}  // namespace
}  // namespace quillon
