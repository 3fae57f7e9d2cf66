#include "quillon/common/report_output.h"

#include <KReportRendererBase>
#include <QPainter>
#include <memory>

namespace quillon {

bool PrintReport(ORODocument& document, QPrinter& printer) {
  if (document.pageCount() == 0) return true;  // the empty report prints nothing
  KReportRendererFactory factory;
  std::unique_ptr<KReportRendererBase> renderer(factory.createInstance("print"));
  if (!renderer) return false;
  printer.setFullPage(true);
  printer.setPageLayout(document.pageLayout());
  // The renderer sets the printer up and begins and ends the painter itself.
  QPainter painter;
  KReportRendererContext context;
  context.setPrinter(&printer);
  context.setPainter(&painter);
  return renderer->render(context, &document, -1);
}

bool WriteReportPdf(ORODocument& document, const QString& path) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  printer.setCreator("Quillon");
  printer.setDocName(document.title());
  if (document.pageCount() == 0) {
    // An empty report still gives a valid file: one blank page.
    QPainter painter;
    return painter.begin(&printer) && painter.end();
  }
  return PrintReport(document, printer);
}

}  // namespace quillon
