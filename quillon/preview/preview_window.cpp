/*
 * Builds the preview dialog around a PreviewSource and passes the user's commands on to it. The
 * constructor asks the source for a view and, if it gets one, adds the tools for navigation, zoom,
 * search and the outline. ShowPages then puts the view in place, and does so again after a page
 * setup, so the tools read view_ at each click instead of keeping a pointer. Zoom and page changes
 * come back through the view's signals to the zoom box and the page label. Printing and exports go
 * to the source and not through the view.
 */
#include "quillon/preview/preview_window.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

#include "quillon/common/number_text.h"
#include "quillon/common/page_exports.h"
#include "quillon/common/report_protocol.h"
#include "quillon/preview/page_outline.h"
#include "quillon/preview/page_view.h"

namespace quillon {
namespace {

// These texts are both the entries in the zoom box and the keys ZoomChosen compares with, so list
// and comparison must use the same constants.
const char kFitWidth[] = "По ширине";
const char kFitPage[] = "Страница целиком";

}  // namespace

TPreviewForm::TPreviewForm(PreviewSource& source, const QString& caption, QWidget* parent)
    : QDialog(parent), source_(source), caption_(caption) {
  setWindowTitle(caption);
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
  resize(900, 1000);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QToolBar(this);
  layout->addWidget(bar);
  bar->addAction("Печать", this, &TPreviewForm::PrintClick);
  bar->addSeparator();
  bar->addAction("PDF", this, [this] { ExportClick(ExportKind::Pdf); })
      ->setToolTip("Экспорт в PDF");
  bar->addAction("HTML", this, [this] { ExportClick(ExportKind::Html); })
      ->setToolTip("Экспорт в HTML");
  bar->addAction("Excel", this, [this] { ExportClick(ExportKind::Xlsx); })
      ->setToolTip("Экспорт в таблицу XLSX");
  bar->addAction("RTF", this, [this] { ExportClick(ExportKind::Rtf); })
      ->setToolTip("Экспорт в RTF");
  bar->addSeparator();
  QString error;
  PageView* view = source_.CreateView(this, error);
  // Without a view the window shows the reason in place of the pages. The tools that need view_
  // are not added yet at this point, and pageView() stays null; print and export are already on
  // the bar.
  if (!view) {
    layout->addWidget(new QLabel(error, this));
    return;
  }
  bar->addAction("|<", this, [this] { view_->showPage(1); })->setToolTip("Первая страница");
  bar->addAction("<", this, [this] { view_->showPage(view_->currentPage() - 1); })
      ->setToolTip("Предыдущая");
  bar->addAction(">", this, [this] { view_->showPage(view_->currentPage() + 1); })
      ->setToolTip("Следующая");
  bar->addAction(">|", this, [this] { view_->showPage(view_->pageCount()); })
      ->setToolTip("Последняя страница");
  pageLabel_ = new QLabel(this);
  bar->addWidget(pageLabel_);
  QPageLayout page;
  // A source whose pages are fixed returns false here, and then the button is not offered at all.
  if (source_.PageLayout(page)) {
    bar->addSeparator();
    bar->addAction("Параметры страницы", this, &TPreviewForm::PageSetupClick);
  }
  // Zoom, search and the outline on a row of their own.
  auto* tools = new QToolBar(this);
  layout->addWidget(tools);
  AddZoomTools(tools);
  tools->addSeparator();
  AddFindTools(tools);
  tools->addSeparator();
  outlineAction_ =
      tools->addAction("Структура", this, [this](bool shown) { outline_->setVisible(shown); });
  outlineAction_->setCheckable(true);
  outlineAction_->setToolTip("Страницы отчёта");
  pages_ = new QHBoxLayout;
  pages_->setContentsMargins(0, 0, 0, 0);
  pages_->setSpacing(0);
  layout->addLayout(pages_, 1);
  // This has to come last: ShowPages uses the outline action, the pages' layout, the zoom box and
  // the page label made above.
  ShowPages(view);
}

void TPreviewForm::ShowPages(PageView* view) {
  // Read before the old view is deleted; the first time there is no view and the zoom is 1.
  const double zoom = view_ ? view_->zoom() : 1;
  // The outline was built on the old view, so it goes first and never outlives the view it points
  // to.
  delete outline_;
  delete view_;
  view_ = view;
  outline_ = new PageOutline(view_, this);
  outline_->setVisible(outlineAction_->isChecked());
  pages_->addWidget(outline_);
  pages_->addWidget(view_, 1);
  connect(view_, &PageView::pageChanged, this, &TPreviewForm::UpdatePageLabel);
  connect(view_, &PageView::zoomChanged, this, &TPreviewForm::ShowZoom);
  view_->setZoom(zoom);
  // The box and the label are filled here directly, so they are right even when setting the zoom
  // changed nothing and sent no signal.
  ShowZoom(view_->zoom());
  UpdatePageLabel();
}

void TPreviewForm::PageSetupClick() {
  QPageLayout layout;
  if (!source_.PageLayout(layout)) return;
  // The printer only carries the layout into the dialog and back; nothing is printed on it.
  QPrinter printer;
  printer.setPageLayout(layout);
  QPageSetupDialog dialog(&printer, this);
  dialog.setWindowTitle("Параметры страницы");
  if (dialog.exec() != QDialog::Accepted) return;
  // The source must have the new layout before it is asked for a view, since the view shows pages
  // laid out on it.
  source_.SetPageLayout(printer.pageLayout());
  QString error;
  PageView* view = source_.CreateView(this, error);
  if (!view) {
    // The old view is still on the screen, so the source gets the old layout back. Otherwise
    // prints and exports would differ from what is shown.
    source_.SetPageLayout(layout);
    QMessageBox::critical(this, caption_, error);
    return;
  }
  ShowPages(view);
}

void TPreviewForm::ShowZoom(double zoom) {
  // Rounded for display only: a zoom of 0.6667 shows as "67%" while the view keeps its exact
  // value.
  zoomBox_->setEditText(QString("%1%").arg(qRound(zoom * 100)));
}

void TPreviewForm::AddZoomTools(QToolBar* bar) {
  bar->addAction("−", this, [this] { view_->zoomOut(); })->setToolTip("Уменьшить");
  zoomBox_ = new QComboBox(this);
  zoomBox_->setEditable(true);
  // Without this, each typed percentage would be added to the list.
  zoomBox_->setInsertPolicy(QComboBox::NoInsert);
  zoomBox_->setToolTip("Масштаб");
  zoomBox_->addItems({"25%", "50%", "75%", "100%", "150%", "200%", "400%", kFitWidth, kFitPage});
  zoomBox_->setMinimumContentsLength(14);
  bar->addWidget(zoomBox_);
  bar->addAction("+", this, [this] { view_->zoomIn(); })->setToolTip("Увеличить");
  // activated comes only from the user's choice, not from ShowZoom setting the text, so showing a
  // zoom does not set it again.
  connect(zoomBox_, QOverload<int>::of(&QComboBox::activated), this,
          [this](int i) { ZoomChosen(zoomBox_->itemText(i)); });
  connect(zoomBox_->lineEdit(), &QLineEdit::returnPressed, this,
          [this] { ZoomChosen(zoomBox_->currentText()); });
  auto* in = new QAction(this);
  // Ctrl with the equals key lets the user zoom in without Shift on keyboards where plus shares
  // that key.
  in->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL + Qt::Key_Equal)});
  connect(in, &QAction::triggered, this, [this] { view_->zoomIn(); });
  auto* out = new QAction(this);
  out->setShortcut(QKeySequence::ZoomOut);
  connect(out, &QAction::triggered, this, [this] { view_->zoomOut(); });
  // The two actions have no button; their shortcuts work only because they are added to the
  // window.
  addActions({in, out});
}

void TPreviewForm::ZoomChosen(const QString& choice) {
  if (choice == kFitWidth) return view_->fitWidth();
  if (choice == kFitPage) return view_->fitPage();
  // "150%" becomes 150 and then a zoom of 1.5; the percent sign may be left out. Numbers are read
  // with a decimal point whatever the locale, so "87.5" is accepted and "87,5" is not.
  QString digits = choice;
  digits.remove('%');
  bool ok = false;
  const double percent = digits.trimmed().toDouble(&ok);
  if (ok && percent > 0) view_->setZoom(percent / 100);
  // After text that is no number, or is zero or negative, this puts the current zoom back in the
  // box.
  ShowZoom(view_->zoom());
}

void TPreviewForm::AddFindTools(QToolBar* bar) {
  findEdit_ = new QLineEdit(this);
  findEdit_->setPlaceholderText("Найти");
  findEdit_->setClearButtonEnabled(true);
  findEdit_->setMaximumWidth(200);
  bar->addWidget(findEdit_);
  QAction* next = bar->addAction("Найти далее", this, [this] { Find(true); });
  next->setShortcut(QKeySequence::FindNext);
  QAction* previous = bar->addAction("Найти назад", this, [this] { Find(false); });
  previous->setShortcut(QKeySequence::FindPrevious);
  findLabel_ = new QLabel(this);
  bar->addWidget(findLabel_);
  connect(findEdit_, &QLineEdit::returnPressed, this, [this] { Find(true); });
  auto* focus = new QAction(this);
  focus->setShortcut(QKeySequence::Find);
  connect(focus, &QAction::triggered, findEdit_, [this] {
    findEdit_->setFocus();
    // With the old text selected, typing replaces it at once.
    findEdit_->selectAll();
  });
  addAction(focus);
}

void TPreviewForm::Find(bool forward) {
  const QString text = findEdit_->text();
  // An empty field starts no search and leaves the last highlight and message as they are.
  if (text.isEmpty()) return;
  findLabel_->setText(view_->find(text, forward) ? QString() : QString("  Текст не найден"));
}

void TPreviewForm::UpdatePageLabel() {
  if (pageLabel_)
    pageLabel_->setText(
        QString("  Страница %1 из %2").arg(view_->currentPage()).arg(view_->pageCount()));
}

void TPreviewForm::PrintClick() {
  QString error;
  // An empty error means that the user cancelled, which needs no message.
  if (!source_.Print(this, error) && !error.isEmpty()) QMessageBox::critical(this, caption_, error);
}

bool PreviewSource::Export(int format, const QString& path, const QString& title, QString& error) {
  // PDF, index 0, is written directly. The other formats are built from the pages' texts, with the
  // writer chosen by its name in kReportFormats, so format must be a valid index there.
  if (format == 0) return WritePdf(path, error);
  PageDocument pages;
  if (!Pages(pages, error)) return false;
  std::string message;
  const bool ok = WritePagesAs(kReportFormats[format].name, pages, path.toStdString(),
                               title.toStdString(), SystemDecimalSeparator(), message);
  error = QString::fromStdString(message);
  return ok;
}

bool TPreviewForm::Export(ExportKind kind, const QString& path, QString& error) {
  // The cast works only while ExportKind keeps the order of kReportFormats.
  return source_.Export(static_cast<int>(kind), path, caption_, error);
}

QString TPreviewForm::ExportFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Falls back to the home folder when no documents folder is known or the known one does not
  // exist.
  return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

void TPreviewForm::ExportClick(ExportKind kind) {
  // Both arrays are indexed by ExportKind and must follow its order.
  static const char* const filters[] = {"PDF (*.pdf)", "HTML (*.html)", "Excel (*.xlsx)",
                                        "RTF (*.rtf)"};
  static const char* const suffixes[] = {".pdf", ".html", ".xlsx", ".rtf"};
  const int i = static_cast<int>(kind);
  QString name = caption_;
  // A slash in the caption would be read as a folder: "A/B" is offered as "A_B.pdf".
  name.replace('/', '_');
  QString path = QFileDialog::getSaveFileName(
      this, "Экспорт", QDir(ExportFolder()).filePath(name + suffixes[i]), filters[i]);
  if (path.isEmpty()) return;
  QString error;
  if (!Export(kind, path, error)) QMessageBox::critical(this, caption_, error);
}

}  // namespace quillon
