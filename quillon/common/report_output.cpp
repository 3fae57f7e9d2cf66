/*
 * Draws a finished report on a QPrinter, be it a real printer or a PDF file. Each page is copied
 * item by item, scaled from the render resolution to the printer's, and painted through KReport's
 * "screen" renderer as a document of one page. The source document is only read, so the same pages
 * can serve further outputs. WriteReportPdf sets up a PDF printer and leaves the drawing to
 * PrintReport, except for an empty report.
 */
#include "quillon/common/report_output.h"

#include <KReportRendererBase>
#include <QPainter>
#include <algorithm>
#include <memory>

#include "quillon/common/oro_pages.h"

namespace quillon {
namespace {

KReportLineStyle Scaled(KReportLineStyle style, double factor) {
  style.setWeight(style.weight() * factor);
  return style;
}

// A copy of the primitive with every position, size and line weight times
// `factor`.
OROPrimitive* ScaledCopy(const OROPrimitive& primitive, double factor) {
  OROPrimitive* copy = primitive.clone();
  copy->setPosition(primitive.position() * factor);
  copy->setSize(primitive.size() * factor);
  if (auto* line = dynamic_cast<OROLine*>(copy)) {
    // clone() keeps the type, so the cast holds. The points are read from the original because
    // setPosition has already changed the copy; with a factor of 2, a line from 10 to 50 must
    // become 20 to 100, scaled just once.
    const auto& source = static_cast<const OROLine&>(primitive);
    line->setStartPoint(source.startPoint() * factor);
    line->setEndPoint(source.endPoint() * factor);
    line->setLineStyle(Scaled(source.lineStyle(), factor));
  } else if (auto* box = dynamic_cast<OROTextBox*>(copy)) {
    box->setLineStyle(Scaled(box->lineStyle(), factor));
  } else if (auto* check = dynamic_cast<OROCheckBox*>(copy)) {
    check->setLineStyle(Scaled(check->lineStyle(), factor));
  } else if (auto* rect = dynamic_cast<ORORect*>(copy)) {
    QPen pen = rect->pen();
    pen.setWidthF(pen.widthF() * factor);
    rect->setPen(pen);
  } else if (auto* ellipse = dynamic_cast<OROEllipse*>(copy)) {
    QPen pen = ellipse->pen();
    pen.setWidthF(pen.widthF() * factor);
    ellipse->setPen(pen);
  }
  return copy;
}

}  // namespace

bool PrintReport(const ORODocument& document, QPrinter& printer) {
  if (document.pageCount() == 0) return true;  // the empty report prints nothing
  KReportRendererFactory factory;
  std::unique_ptr<KReportRendererBase> renderer(factory.createInstance("screen"));
  if (!renderer) return false;
  // Page setup comes before painter.begin, as a print job under way no longer takes all such
  // settings.
  printer.setFullPage(true);
  printer.setPageLayout(document.pageLayout());
  const int count = document.pageCount();
  // QPrinter counts pages from 1 and uses 0 for no range. Pages 2 to 3 of 5 give from = 1 and to =
  // 3, so indexes 1 and 2 are drawn. A start beyond the end is clamped to the last page.
  const int from = std::clamp(printer.fromPage() > 0 ? printer.fromPage() - 1 : 0, 0, count - 1);
  const int to = printer.toPage() > 0 ? std::min(printer.toPage(), count) : count;
  // A printer that makes copies itself gets the pages once. Otherwise the whole range is repeated,
  // so the copies come out collated.
  const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
  const double factor = printer.resolution() / RenderDpi();
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  KReportRendererContext context;
  context.setPainter(&painter);
  bool first = true;
  for (int copy = 0; copy < copies; ++copy) {
    for (int p = from; p < to; ++p) {
      // begin() has already opened the first sheet, so a new page is asked for before every page
      // but the very first, also between copies.
      if (!first && !printer.newPage()) return false;
      first = false;
      // One page at a time: the copy is as small as a page.
      ORODocument one;
      one.setPageLayout(document.pageLayout());
      auto* page = new OROPage(nullptr);
      const OROPage* source = document.page(p);
      for (int i = 0; i < source->primitiveCount(); ++i)
        page->insertPrimitive(ScaledCopy(*source->primitive(i), factor));
      one.addPage(page);
      if (!renderer->render(context, &one, 0)) return false;
    }
  }
  return painter.end();
}

bool WriteReportPdf(const ORODocument& document, const QString& path) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  printer.setCreator("Quillon");
  printer.setDocName(document.title());
  // PrintReport returns before it opens the printer when there are no pages, and then no file
  // would be written.
  if (document.pageCount() == 0) {
    // An empty report still gives a valid file: one blank page.
    QPainter painter;
    return painter.begin(&printer) && painter.end();
  }
  return PrintReport(document, printer);
}

}  // namespace quillon
