/*
 * Shows a print form page by page in a dialog and passes print and export requests to the
 * PreviewSource behind it. The constructor builds the toolbar and asks the source for a page view,
 * whose page-change signal refreshes the page label. An export goes from the toolbar through a
 * file dialog to the source, which writes PDF directly and the other formats by way of collected
 * pages. The source is held by reference and must outlive the window.
 */
#include "quillon/client/preview_window.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QToolBar>
#include <QVBoxLayout>

#include "quillon/client/page_view.h"
#include "quillon/common/number_text.h"
#include "quillon/common/page_exports.h"
#include "quillon/common/report_protocol.h"

namespace quillon {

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
  view_ = source_.CreateView(this, error);
  // Without a view the dialog shows the reason and stops here, before the navigation buttons
  // exist, so their lambdas never meet a null view_. Print and export stay available.
  if (!view_) {
    layout->addWidget(new QLabel(error, this));
    return;
  }
  bar->addAction("|<", this, [this] { view_->showPage(1); })->setToolTip("Первая страница");
  // On page 1 this asks for page 0, and ">" on the last page asks for one too many; the buttons
  // rely on showPage to ignore such numbers, as ReportPageView does.
  bar->addAction("<", this, [this] { view_->showPage(view_->currentPage() - 1); })
      ->setToolTip("Предыдущая");
  bar->addAction(">", this, [this] { view_->showPage(view_->currentPage() + 1); })
      ->setToolTip("Следующая");
  bar->addAction(">|", this, [this] { view_->showPage(view_->pageCount()); })
      ->setToolTip("Последняя страница");
  pageLabel_ = new QLabel(this);
  bar->addWidget(pageLabel_);
  layout->addWidget(view_, 1);
  // The signal's page number is dropped and the label asks the view instead. The direct call that
  // follows fills the label before a page change has been signalled.
  connect(view_, &PageView::pageChanged, this, &TPreviewForm::UpdatePageLabel);
  UpdatePageLabel();
}

void TPreviewForm::UpdatePageLabel() {
  if (pageLabel_)
    pageLabel_->setText(
        QString("  Страница %1 из %2").arg(view_->currentPage()).arg(view_->pageCount()));
}

void TPreviewForm::PrintClick() {
  // Starts empty, so a cancelled dialog, which leaves it empty, shows no message.
  QString error;
  if (!source_.Print(this, error) && !error.isEmpty()) QMessageBox::critical(this, caption_, error);
}

// `format` indexes kReportFormats. Format 0 goes straight to WritePdf; for another, such as 2, the
// pages are collected and written under kReportFormats[2].name. There `error` takes the writer's
// message whatever the result, so callers go by the return value.
bool PreviewSource::Export(int format, const QString& path, const QString& title, QString& error) {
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
  return source_.Export(static_cast<int>(kind), path, caption_, error);
}

void TPreviewForm::ExportClick(ExportKind kind) {
  static const char* const filters[] = {"PDF (*.pdf)", "HTML (*.html)", "Excel (*.xlsx)",
                                        "RTF (*.rtf)"};
  static const char* const suffixes[] = {".pdf", ".html", ".xlsx", ".rtf"};
  // The enum value indexes both arrays and, through Export, kReportFormats, so their orders must
  // agree: Xlsx is 2 and gives "Excel (*.xlsx)" and ".xlsx".
  const int i = static_cast<int>(kind);
  QString path = QFileDialog::getSaveFileName(this, "Экспорт", caption_ + suffixes[i], filters[i]);
  if (path.isEmpty()) return;
  QString error;
  if (!Export(kind, path, error)) QMessageBox::critical(this, caption_, error);
}

}  // namespace quillon
