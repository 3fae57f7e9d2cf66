// The preview source of a report built from a template and print data.
#include <KReportRendererBase>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QtMath>
#include <string_view>

#include "quillon/common/dot_matrix_job.h"
#include "quillon/common/number_text.h"
#include "quillon/common/oro_pages.h"
#include "quillon/common/report_job.h"
#include "quillon/common/report_output.h"
#include "quillon/common/report_protocol.h"
#include "quillon/preview/page_view.h"
#include "quillon/preview/preview_source.h"

namespace quillon {
namespace {

// The pages of one run, drawn by the engine's screen renderer.
class ReportPages : public PageImages {
 public:
  // The renderer is null when the "screen" plugin cannot be made. count() then gives 0, which
  // keeps callers that go by the count from asking Render for a page.
  explicit ReportPages(std::shared_ptr<const RenderedReport> run)
      : run_(std::move(run)),
        renderer_(KReportRendererFactory().createInstance("screen")),
        dpi_(RenderDpi()) {}
  int count() const override { return renderer_ ? run_->pageCount() : 0; }
  // The size is in points and the same for every page, because it comes from the document's single
  // page layout.
  QSizeF size(int) const override {
    return run_->document()->pageLayout().fullRect(QPageLayout::Point).size();
  }
  // The scale is in pixels per point: at 2, an A4 page of 595 by 842 points gives an image of 1190
  // by 1684. Fractions are rounded up so that the page's edge is not cut off.
  QImage Render(int page, double scale) const override {
    const QSizeF points = size(page) * scale;
    QImage image(qCeil(points.width()), qCeil(points.height()),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // Fonts in points are laid out at the resolution the run was made at.
    const int dotsPerMeter = qRound(dpi_ / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    // The run's coordinates are in dots at dpi_. One inch is dpi_ dots, which this turns into 72
    // points times the scale.
    painter.scale(scale * 72.0 / dpi_, scale * 72.0 / dpi_);
    KReportRendererContext context;
    context.setPainter(&painter);
    renderer_->render(context, run_->document(), page);
    return image;
  }
  const PageDocument& Texts() override {
    // The texts are collected on first use and kept, since the run does not change.
    if (texts_.pages.empty()) texts_ = PagesOf(*run_, dpi_);
    return texts_;
  }

 private:
  // Shared with ReportSource, so a view on the screen can still draw its pages after a new layout
  // has made the source drop this run.
  std::shared_ptr<const RenderedReport> run_;
  std::unique_ptr<KReportRendererBase> renderer_;
  double dpi_;
  PageDocument texts_;
};

QString Joined(const QStringList& errors) { return errors.join('\n'); }

class ReportSource : public PreviewSource {
 public:
  // The job is kept by reference and has to outlive the source.
  ReportSource(ReportJob& job, const QString& title) : job_(job), title_(title) {}

  bool PageLayout(QPageLayout& layout) const override {
    layout = job_.pageLayout();
    return true;
  }
  void SetPageLayout(const QPageLayout& layout) override {
    job_.SetPageLayout(layout);
    run_.reset();  // laid out anew on the new paper
  }

  PageView* CreateView(QWidget* parent, QString& error) override {
    auto run = Run(error);
    return run ? new PageView(std::make_unique<ReportPages>(run), parent) : nullptr;
  }

  bool Print(QWidget* parent, QString& error) override {
    // The report is run before the dialog opens, so its errors appear before the user has chosen a
    // printer.
    auto run = Run(error);
    if (!run) return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title_);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle("Печать");
    // The error stays empty, which tells the caller that this was a cancel and not a failure.
    if (dialog.exec() != QDialog::Accepted) return false;
    // A dot-matrix job is sent as the pages' texts. The dialog's printer supplies only the name
    // and the number of copies, and nothing is painted on it.
    if (job_.dotMatrix()) {
      std::string message;
      const bool ok =
          PrintDotMatrix(PagesOf(*run, RenderDpi()), printer.printerName().toStdString(),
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

  bool Export(int format, const QString& path, const QString& title, QString& error) override {
    // Only the spreadsheet is handled here; the other formats go through the base class, which
    // calls back WritePdf or Pages of this source.
    if (std::string_view(kReportFormats[format].name) != "xlsx")
      return PreviewSource::Export(format, path, title, error);
    // A long report's texts are made page by page for the spreadsheet.
    auto run = Run(error);
    if (!run) return false;
    std::string message;
    const bool ok = WriteXlsx(PageStreamOf(*run, RenderDpi()), path.toStdString(),
                              SystemDecimalSeparator(), message);
    error = QString::fromStdString(message);
    return ok;
  }

  bool Pages(PageDocument& pages, QString& error) override {
    auto run = Run(error);
    if (!run) return false;
    pages = PagesOf(*run, RenderDpi());
    return true;
  }

 private:
  // The run every output shares: made once (and again after a new page
  // layout); outputs draw through copies and leave its pages as they are.
  std::shared_ptr<const RenderedReport> Run(QString& error) {
    // A failed run is not kept: the next output renders again and reports its own errors.
    // SetPageLayout empties run_ to force the same.
    if (run_) return run_;
    QStringList errors;
    run_ = job_.Render(errors);
    if (!run_) error = Joined(errors);
    return run_;
  }

  ReportJob& job_;
  std::shared_ptr<const RenderedReport> run_;
  QString title_;
};

}  // namespace

std::unique_ptr<PreviewSource> MakeReportSource(ReportJob& job, const QString& title) {
  return std::make_unique<ReportSource>(job, title);
}

}  // namespace quillon
