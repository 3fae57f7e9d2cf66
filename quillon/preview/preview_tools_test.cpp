// The preview's tools on real widgets: zoom, continuous scrolling, page
// changes, search with its highlight, the outline and the export folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPageSetupDialog>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolBar>
#include <QWheelEvent>
#include <filesystem>
#include <fstream>

#include "quillon/common/form_test_support.h"
#include "quillon/common/modal_watch_test_support.h"
#include "quillon/common/oro_pages.h"
#include "quillon/common/report_job.h"
#include "quillon/common/report_output.h"
#include "quillon/common/tool_output_test_support.h"
#include "quillon/preview/page_view.h"
#include "quillon/preview/preview_source.h"
#include "quillon/preview/preview_window.h"
#include "tests/scoped_env.h"
#include "tests/temp_dir.h"

namespace quillon {
namespace {

// Two hundred rows fill more than the four pages SetUp asks for, and give the search test its
// "Товар 110" to "Товар 119".
constexpr int kRows = 200;

// The preview of the orders list with 200 rows, shown at a fixed size.
class Preview : public ::testing::Test {
 protected:
  // The data and the template are written first, since Prepare is given their names. A fatal
  // assertion here keeps the test body from running, so the tests may use view_ without a null
  // check.
  void SetUp() override {
    testing::OrdersData(kRows).Write(dir_.File("data.pfd"));
    std::ofstream(dir_.File("form.qpf")) << testing::OrdersTemplate();
    job_ = ReportJob::Prepare({folder(), folder(), "data.pfd", "desc.ini"},
                              QString::fromStdString(dir_.File("form.qpf")));
    source_ = MakeReportSource(*job_, "Заказы");
    form_ = std::make_unique<TPreviewForm>(*source_, "Заказы");
    form_->resize(900, 700);
    form_->show();
    Settle();
    view_ = form_->pageView();
    ASSERT_NE(view_, nullptr);
    ASSERT_GT(view_->pageCount(), 4);
  }
  std::string folder() const { return dir_.path() + "/"; }
  // Several rounds, because handling one event can post others: a resize leads to a new layout,
  // and that to a repaint.
  static void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  // Matches the button's text or its tooltip, because some tools have only a short sign as text:
  // "Увеличить" is the tooltip of "+". A miss is recorded as a failure before null is returned.
  QAction* Tool(const QString& text) const {
    for (QToolBar* bar : form_->findChildren<QToolBar*>())
      for (QAction* a : bar->actions())
        if (a->text() == text || a->toolTip() == text) return a;
    ADD_FAILURE() << "no tool " << text.toStdString();
    return nullptr;
  }
  // Sends one wheel event to the middle of the viewport, which is where a scroll area receives
  // them. The delta is in eighths of a degree, so 120 is one notch of a common mouse wheel; a
  // positive one turns away from the user.
  void Wheel(int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF at(view_->viewport()->width() / 2, view_->viewport()->height() / 2);
    QWheelEvent wheel(at, view_->viewport()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view_->viewport(), &wheel);
    Settle();
  }
  int Scroll() const { return view_->verticalScrollBar()->value(); }
  // The page that holds the text, from the run's text boxes.
  int PageOf(const std::string& text) const {
    // Renders the job afresh and compares whole texts, so "Товар 11" does not match "Товар 110".
    // Pages count from 1 as in the view, and 0 means that no page holds the text.
    QStringList errors;
    auto run = job_->Render(errors);
    const PageDocument pages = PagesOf(*run, RenderDpi());
    for (size_t p = 0; p < pages.pages.size(); ++p)
      for (const PageText& t : pages.pages[p].texts)
        if (t.text == text) return static_cast<int>(p) + 1;
    return 0;
  }

  // The order of the members matters: the form refers to the source and the source to the job, and
  // members are destroyed from the last to the first, so each user goes before what it uses.
  tests::TempDir dir_;
  std::unique_ptr<ReportJob> job_;
  std::unique_ptr<PreviewSource> source_;
  std::unique_ptr<TPreviewForm> form_;
  PageView* view_ = nullptr;
};

TEST_F(Preview, ZoomFollowsEveryTool) {
  // Page sizes are in points, 72 to the inch. At 96 dpi an A4 page is 595 * 96 / 72, about 793
  // pixels wide, and about 1123 high.
  const double dpi = view_->logicalDpiX();
  const double pageWidth = 595.0 * dpi / 72;  // A4 in pixels at 100 %
  const double pageHeight = 842.0 * dpi / 72;
  EXPECT_DOUBLE_EQ(view_->zoom(), 1);
  struct Step {
    const char* tool;
    double zoom;  // 0: checked by the fitted page instead
  };
  // Two steps up and three down pass 1.25, 1.5, 1.25, 1 and 0.75. The buttons thus stop at 125 %,
  // a level the zoom box does not list.
  for (const Step& s : {Step{"Увеличить", 1.25}, Step{"Увеличить", 1.5}, Step{"Уменьшить", 1.25},
                        Step{"Уменьшить", 1}, Step{"Уменьшить", 0.75}}) {
    Tool(s.tool)->trigger();
    EXPECT_DOUBLE_EQ(view_->zoom(), s.zoom) << s.tool;
  }
  // With Ctrl held, a notch takes the same step as the buttons: from 0.75 up to 1 and back again.
  Wheel(120, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(view_->zoom(), 1);
  Wheel(-120, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(view_->zoom(), 0.75);

  view_->fitWidth();
  QRect page = view_->pageRect(view_->currentPage());
  // The fitted page leaves one gap on each side; two pixels are allowed for rounding.
  EXPECT_NEAR(page.width(), view_->viewport()->width() - 2 * PageView::kGap, 2);
  EXPECT_NEAR(view_->zoom(), page.width() / pageWidth, 0.01);
  // fitWidth is not called again after this, so the view itself has to remember the fit and work
  // out a new zoom for the narrower window.
  form_->resize(700, 700);  // the fit holds on resizing
  Settle();
  page = view_->pageRect(view_->currentPage());
  EXPECT_NEAR(page.width(), view_->viewport()->width() - 2 * PageView::kGap, 2);

  view_->fitPage();
  page = view_->pageRect(view_->currentPage());
  EXPECT_LE(page.height(), view_->viewport()->height());
  EXPECT_TRUE(view_->viewport()->rect().contains(page)) << page.y() << " " << page.height();
  // An A4 page is much taller than wide, so in this nearly square window the height decides the
  // zoom, with one gap above and one below.
  EXPECT_NEAR(view_->zoom(), (view_->viewport()->height() - 2 * PageView::kGap) / pageHeight, 0.01);
}

TEST_F(Preview, APageChangeShowsThePagesTop) {
  // Tall pages matter twice: there is room to scroll 200 pixels inside a page, and even the last
  // page can bring its top up to the top of the view.
  view_->fitWidth();  // pages taller than the view
  struct Change {
    const char* tool;
    int page;  // 0: the last
  };
  // Each step starts where the one before ended: the last page, the one before it, page 1, then
  // page 2. A page of -1 stands for the last but one, whose number is known only at run time.
  for (const Change& c : {Change{"Последняя страница", 0}, Change{"Предыдущая", -1},
                          Change{"Первая страница", 1}, Change{"Следующая", 2}}) {
    // Down inside the page first: the new page still shows its top.
    const int shown = view_->currentPage();
    view_->verticalScrollBar()->setValue(Scroll() + 200);
    // The scroll must not have changed the page by itself, or the tool would start from another
    // page than the expected number assumes.
    ASSERT_EQ(view_->currentPage(), shown);
    Tool(c.tool)->trigger();
    Settle();
    const int expected = c.page == 0  ? view_->pageCount()
                         : c.page < 0 ? view_->pageCount() - 1
                                      : c.page;
    EXPECT_EQ(view_->currentPage(), expected) << c.tool;
    const QRect page = view_->pageRect(expected);
    // pageRect is measured from the viewport, so a top between 0 and kGap means that the page
    // begins at the upper edge, with at most the gap above it.
    EXPECT_GE(page.top(), 0) << c.tool;
    EXPECT_LE(page.top(), PageView::kGap) << c.tool;
  }
}

TEST_F(Preview, TheWheelScrollsOnAcrossTheEndOfAPage) {
  view_->setZoom(1);
  // The scroll value set next is worked out from a rectangle measured from the viewport, which
  // only fits while the view stands at the start of page 1. It leaves the page's bottom about 20
  // pixels above the lower edge.
  view_->showPage(1);
  // The bottom of page 1 in sight.
  view_->verticalScrollBar()->setValue(view_->pageRect(1).bottom() - view_->viewport()->height() +
                                       20);
  Settle();
  EXPECT_EQ(view_->currentPage(), 1);
  int before = Scroll();
  // The limit of 20 notches ends the loop if page 2 never becomes current. Every notch on the way
  // has to move the scroll bar, so a stop at the page's end fails the test.
  for (int i = 0; i < 20 && view_->currentPage() == 1; ++i) {
    Wheel(-120);
    EXPECT_GT(Scroll(), before);
    before = Scroll();
  }
  EXPECT_EQ(view_->currentPage(), 2);
  // Page 2 counts as current once its top has come into the upper half of the view.
  EXPECT_LT(view_->pageRect(2).top(), view_->viewport()->height() / 2);
  EXPECT_GT(view_->pageRect(1).bottom(), -view_->viewport()->height());  // scrolled, not jumped
}

TEST_F(Preview, FindShowsAndHighlightsEachHit) {
  auto* edit = form_->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  // "Товар 11" and "Товар 110" to "Товар 119", in page order.
  std::vector<int> pages = {PageOf("Товар 11")};
  // With the first entry this makes eleven expected hits. The numbers from 110 on are hits because
  // the search takes "Товар 11" as a part of a longer text.
  for (int i = 110; i <= 119; ++i) pages.push_back(PageOf("Товар " + std::to_string(i)));
  // PageOf gives 0 for a missing text, so this also proves that the last hit exists, and that the
  // search has to leave page 1.
  ASSERT_GT(pages.back(), 1);
  // Written in lower case while the report has "Товар", so the search must ignore case.
  edit->setText("товар 11");
  for (size_t i = 0; i <= pages.size(); ++i) {  // once round and back to the first
    Tool("Найти далее")->trigger();
    Settle();
    // For i = 11 the remainder is 0: the twelfth search has to wrap round to the first hit.
    const int expected = pages[i % pages.size()];
    EXPECT_EQ(view_->currentPage(), expected) << i;
    const QRect hit = view_->hitRect();
    ASSERT_FALSE(hit.isEmpty());
    EXPECT_TRUE(view_->viewport()->rect().contains(hit)) << i;
    EXPECT_TRUE(view_->pageRect(expected).contains(hit)) << i;
    // The highlight is on the screen.
    const QImage shown = view_->viewport()->grab().toImage();
    // The sample lies just inside the hit's left edge, at half its height. Strong red with weaker
    // blue tells the highlight from white paper, where blue is high too, and from black letters,
    // where red is low.
    const QColor c = shown.pixelColor(hit.left() + 3, hit.center().y());
    EXPECT_GT(c.red(), 200) << i;
    EXPECT_LT(c.blue(), 200) << i;
  }
  Tool("Найти назад")->trigger();  // back from the first to the last
  EXPECT_EQ(view_->currentPage(), pages.back());
  // A failed search has to remove the old highlight as well as show the message.
  edit->setText("нет такого текста");
  Tool("Найти далее")->trigger();
  Settle();
  EXPECT_TRUE(view_->hitRect().isEmpty());
  bool said = false;
  // The form has several labels, the page number among them, so it is enough that one of them
  // carries the message.
  for (QLabel* label : form_->findChildren<QLabel*>())
    said |= label->text().contains("Текст не найден");
  EXPECT_TRUE(said);
}

TEST_F(Preview, TheOutlineShowsEveryPageAndGoesToIt) {
  // The outline stays hidden until this checkable action is switched on.
  Tool("Структура")->trigger();
  Settle();
  auto* outline = form_->findChild<QListView*>();
  ASSERT_NE(outline, nullptr);
  ASSERT_TRUE(outline->isVisible());
  ASSERT_EQ(outline->model()->rowCount(), view_->pageCount());
  // Rows count from 0 and pages from 1, so row 2 is page 3.
  const QModelIndex third = outline->model()->index(2, 0);
  EXPECT_FALSE(outline->model()->data(third, Qt::DecorationRole).value<QPixmap>().isNull());
  // The signal is emitted directly, which tests the jump without depending on where the row is
  // drawn.
  emit outline->clicked(third);
  Settle();
  EXPECT_EQ(view_->currentPage(), 3);
  EXPECT_LE(view_->pageRect(3).top(), PageView::kGap);
}

TEST_F(Preview, TheExportDialogStartsInTheDocumentsFolder) {
  tests::TempDir home;
  const std::string documents = home.path() + "/Документы";
  // The folder has to exist, because ExportFolder falls back to the home folder when it does not.
  std::filesystem::create_directories(documents);
  std::filesystem::create_directories(home.path() + "/.config");
  std::ofstream(home.path() + "/.config/user-dirs.dirs")
      << "XDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n";
  // Qt finds the documents folder through user-dirs.dirs in the configuration folder, so both
  // variables must point into the temporary home. The old values return when env goes out of
  // scope.
  tests::ScopedEnv env("HOME", home.path());
  env.Set("XDG_CONFIG_HOME", home.path() + "/.config");
  const std::string here = std::filesystem::current_path().string();
  std::filesystem::current_path(dir_.path());  // not where the dialog is to start
  QString folder, file;
  // The export click blocks in the dialog's own event loop, so the dialog is read and closed from
  // this callback. Rejecting it gives an empty path, and no file is written.
  testing::ModalWatch watch([&](QWidget* modal) {
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      folder = dialog->directory().absolutePath();
      file = dialog->selectedFiles().value(0);
    }
    static_cast<QDialog*>(modal)->reject();
  });
  Tool("Экспорт в PDF")->trigger();
  // Restored before the checks, so that the process does not stay in a folder that is removed with
  // the fixture.
  std::filesystem::current_path(here);
  EXPECT_EQ(folder.toStdString(), documents);
  EXPECT_EQ(file.toStdString(), documents + "/Заказы.pdf");
}

TEST_F(Preview, PageSetupLaysThePagesOutAgain) {
  const int portraitPages = view_->pageCount();
  ASSERT_GT(view_->pageRect(1).height(), view_->pageRect(1).width());
  // A zoom other than the starting 1, so that a view made anew without taking the zoom over would
  // be noticed.
  view_->setZoom(0.5);
  testing::ModalWatch watch([](QWidget* modal) {
    auto* dialog = qobject_cast<QPageSetupDialog*>(modal);
    // Any other dialog, such as an error message, is closed at once; left open it would block the
    // test.
    if (!dialog) return static_cast<QDialog*>(modal)->reject();
    auto* landscape = dialog->findChild<QRadioButton*>("landscape");
    ASSERT_NE(landscape, nullptr);
    landscape->click();
    dialog->accept();
  });
  Tool("Параметры страницы")->trigger();
  Settle();
  // Exactly one dialog: a message about a failed layout would add a second name.
  EXPECT_EQ(watch.seen, QStringList{"QPageSetupDialog"});
  // The form deletes its old view when it shows the new layout, so the pointer from SetUp must be
  // fetched again.
  view_ = form_->pageView();
  EXPECT_DOUBLE_EQ(view_->zoom(), 0.5);  // the zoom stays
  EXPECT_GT(view_->pageRect(1).width(), view_->pageRect(1).height());
  // Exports use the new page as well.
  const std::string pdf = dir_.File("landscape.pdf");
  QString error;
  ASSERT_TRUE(form_->Export(ExportKind::Pdf, QString::fromStdString(pdf), error))
      << error.toStdString();
  const QString info = testing::RunTool("pdfinfo", {QString::fromStdString(pdf)});
  // pdfinfo gives the size in points: A4 on its side is 842 wide and 595 high.
  EXPECT_TRUE(info.contains("842 x 595")) << info.toStdString();
  // A landscape page is lower and holds fewer rows, so the same 200 rows need more pages.
  EXPECT_GT(view_->pageCount(), portraitPages)
      << testing::RunTool("pdfinfo", {QString::fromStdString(dir_.File("landscape.pdf"))})
             .toStdString();
}

TEST_F(Preview, AServersPdfHasTheSameTools) {
  QStringList errors;
  auto run = job_->Render(errors);
  const QString path = QString::fromStdString(dir_.File("server.pdf"));
  // The job's own run, written as a PDF, plays the server's report, so its pages and texts can be
  // compared with those of the fixture's preview.
  ASSERT_TRUE(WriteReportPdf(*run->document(), path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  auto pdf = MakePdfSource(file.readAll(), "Заказы");
  // Declared after the source it refers to, and so destroyed before it.
  TPreviewForm form(*pdf, "Заказы");
  form.resize(900, 700);
  form.show();
  Settle();
  PageView* view = form.pageView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->pageCount(), view_->pageCount());
  ASSERT_TRUE(view->find("Товар 117", true));
  EXPECT_EQ(view->currentPage(), PageOf("Товар 117"));
  EXPECT_TRUE(view->viewport()->rect().contains(view->hitRect()));
  view->fitWidth();
  view->showPage(view->pageCount());
  EXPECT_LE(view->pageRect(view->pageCount()).top(), PageView::kGap);
  bool pageSetup = false;
  // The bars are searched by hand because Tool looks in the fixture's form and reports a missing
  // tool as a failure, while here the tool must be missing.
  for (QToolBar* bar : form.findChildren<QToolBar*>())
    for (QAction* a : bar->actions()) pageSetup |= a->text() == "Параметры страницы";
  EXPECT_FALSE(pageSetup);  // the server has laid the pages out
}

TEST(LandscapeTemplate, KeepsEveryRowOnItsPage) {
  tests::TempDir dir;
  testing::OrdersData(kRows).Write(dir.File("data.pfd"));
  std::string form = testing::OrdersTemplate();
  // The 10 characters replaced are the word and both its quotes. If the template lacked the word,
  // replace would throw and the test would fail.
  form.replace(form.find("\"portrait\""), 10, "\"landscape\"");
  std::ofstream(dir.File("form.qpf")) << form;
  auto job = ReportJob::Prepare({dir.path() + "/", dir.path() + "/", "data.pfd", "desc.ini"},
                                QString::fromStdString(dir.File("form.qpf")));
  QStringList errors;
  auto run = job->Render(errors);
  ASSERT_NE(run, nullptr) << errors.join("\n").toStdString();
  const PageDocument pages = PagesOf(*run, RenderDpi());
  int rows = 0;
  for (const Page& page : pages.pages) {
    EXPECT_GT(page.width, page.height);
    for (const PageText& t : page.texts) {
      // A row that runs over the lower edge would be cut off in print, though its text is still in
      // the page's list.
      EXPECT_LE(t.y + t.height, page.height) << t.text;
      // The comparison adds 1 or 0. The space at the end of the prefix keeps a bare "Товар" from
      // being counted as a row.
      rows += QString::fromStdString(t.text).startsWith("Товар ");
    }
  }
  EXPECT_EQ(rows, kRows);
  EXPECT_EQ(job->pageLayout().orientation(), QPageLayout::Landscape);  // as a page setup shows it
}

}  // namespace
}  // namespace quillon
