// The preview source of a report built from a template and print data.
#include <KReportView>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>

#include "quillon/client/page_view.h"
#include "quillon/client/preview_source.h"
#include "quillon/common/dot_matrix_job.h"
#include "quillon/common/oro_pages.h"
#include "quillon/common/report_job.h"
#include "quillon/common/report_output.h"

namespace quillon {
namespace {

// Keeps the rendered run as a member because the KReportView shows its document and the page count
// comes from it.
class ReportPageView : public PageView {
 public:
  ReportPageView(std::unique_ptr<RenderedReport> run, QWidget* parent)
      : PageView(parent), run_(std::move(run)), view_(new KReportView(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setDocument(run_->document());
    // A run without pages has no first page to move to; currentPage() then gives 0.
    if (pageCount() > 0) view_->moveToFirstPage();
  }
  int pageCount() const override { return run_->pageCount(); }
  int currentPage() const override { return pageCount() ? view_->currentPage() : 0; }
  void showPage(int page) override {
    // Numbers out of range are dropped without a signal. Otherwise the view moves before the
    // signal is sent, because the preview's label reads currentPage() on receiving it.
    if (page < 1 || page > pageCount()) return;
    view_->moveToPage(page);
    emit pageChanged(page);
  }

 private:
  std::unique_ptr<RenderedReport> run_;
  KReportView* view_;
};

QString Joined(const QStringList& errors) { return errors.join('\n'); }

// Holds no rendered pages: the view, the printout, the PDF and the page export each start with Run
// and stop there, with the reason in `error`, if it gives nothing.
class ReportSource : public PreviewSource {
 public:
  ReportSource(const ReportJob& job, const QString& title) : job_(job), title_(title) {}

  PageView* CreateView(QWidget* parent, QString& error) override {
    auto run = Run(error);
    return run ? new ReportPageView(std::move(run), parent) : nullptr;
  }

  bool Print(QWidget* parent, QString& error) override {
    // Rendered before the dialog opens, so a report that cannot be built fails without first
    // asking for a printer.
    auto run = Run(error);
    if (!run) return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title_);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle("Печать");
    // `error` is left alone on cancel, so callers have to pass it in empty to tell this from a
    // failure.
    if (dialog.exec() != QDialog::Accepted) return false;
    // A dot-matrix job does not print through QPrinter: the object merely carries the dialog's
    // choice, and its printer name and number of copies are passed on with the extracted pages.
    if (job_.dotMatrix()) {
      std::string message;
      const bool ok = PrintDotMatrix(PagesOf(*run, RenderDpi()), printer.printerName().toStdString(),
                                     title_.toStdString(), printer.copyCount(), message);
      error = QString::fromStdString(message);
      return ok;
    }
    if (!PrintReport(*run->document(), printer)) {
      error = QString("Не удается напечатать на принтере \"%1\"").arg(printer.printerName());
      return false;
    }
    return true;
  }

  bool WritePdf(const QString& path, QString& error) override {
    auto run = Run(error);
    if (!run) return false;
    if (!WriteReportPdf(*run->document(), path)) {
      error = QString("Не удается записать файл %1").arg(path);
      return false;
    }
    return true;
  }

  bool Pages(PageDocument& pages, QString& error) override {
    auto run = Run(error);
    if (!run) return false;
    pages = PagesOf(*run, RenderDpi());
    return true;
  }

 private:
  std::unique_ptr<RenderedReport> Run(QString& error) {
    QStringList errors;
    auto run = job_.Render(errors);
    // Errors are passed on when no run came out; otherwise `error` keeps the value it came with.
    if (!run) error = Joined(errors);
    return run;
  }

  // Not owned: the job must outlive this source, as it is rendered again for a print or export
  // long after the view was made.
  const ReportJob& job_;
  QString title_;
};

}  // namespace

// `job` is kept by reference, so a temporary must not be passed.
std::unique_ptr<PreviewSource> MakeReportSource(const ReportJob& job, const QString& title) {
  return std::make_unique<ReportSource>(job, title);
}

}  // namespace quillon
