#include "print/qt/qt_page_printer.h"

#include <QFontMetrics>
#include <QMarginsF>
#include <QPageLayout>

namespace print {
namespace {

// The page layout reduced to the printable area the queue itself gives (its
// PPD's imageable area): the layout's own default margins are no part of it.
// The queue gives that area for the paper upright, and Qt keeps it so in
// landscape; a landscape page lies on the paper turned a quarter
// counterclockwise (the PPD's usual Plus90), its top along the paper's left
// edge.
QPageLayout PrintableLayout(const QPrinter& printer) {
  QPageLayout layout = printer.pageLayout();
  QMarginsF margins = layout.minimumMargins();
  if (layout.orientation() == QPageLayout::Landscape)
    margins = QMarginsF(margins.bottom(), margins.left(), margins.top(), margins.right());
  layout.setMode(QPageLayout::StandardMode);
  layout.setMinimumMargins(margins);
  layout.setMargins(margins);
  return layout;
}

}  // namespace

QtPagePrinter::QtPagePrinter(QtPrinterDevice& device, const PrintStyles& styles)
    : device_(device), styles_(styles) {}

QtPagePrinter::~QtPagePrinter() {
  auto lock = styles_.LockPrinter();
  if (painter_.isActive()) painter_.end();
}

bool QtPagePrinter::BeginDocument(const std::string& title, std::string& error) {
  auto lock = styles_.LockPrinter();
  QPrinter& printer = device_.qprinter();
  printer.setDocName(QString::fromStdString(title));
  // The painter covers the whole paper; drawing positions count from the
  // printable area's corner.
  printer.setFullPage(true);
  printable_ = PrintableLayout(printer).paintRectPixels(printer.resolution());
  if (!painter_.begin(&printer)) {
    error = "Не удалось начать печать на принтере " + printer.printerName().toStdString();
    return false;
  }
  // Point sizes on a printer painter are taken at the printer's resolution.
  painter_.setFont(device_.CanvasFont());
  painter_.setPen(device_.CanvasColor());
  return true;
}

bool QtPagePrinter::Printing() const {
  auto lock = styles_.LockPrinter();
  return painter_.isActive();
}

PageMetrics QtPagePrinter::Metrics() {
  auto lock = styles_.LockPrinter();
  const QPrinter& p = device_.qprinter();
  const QPageLayout layout = PrintableLayout(p);
  const QRect pixels = layout.paintRectPixels(p.resolution());
  const QRectF mm = layout.paintRect(QPageLayout::Millimeter);
  return {p.logicalDpiY(), pixels.width(), pixels.height(), static_cast<int>(mm.width()),
          static_cast<int>(mm.height())};
}

int QtPagePrinter::FontCharset() {
  auto lock = styles_.LockPrinter();
  return static_cast<int>(device_.Font().charset);
}

int QtPagePrinter::TextHeight(const std::string& text) {
  auto lock = styles_.LockPrinter();
  const QFontMetrics fm = painter_.isActive()
                              ? painter_.fontMetrics()
                              : QFontMetrics(device_.CanvasFont(), &device_.qprinter());
  // The cell height of the font, as Windows measures any text of one line.
  (void)text;
  return fm.height();
}

void QtPagePrinter::DrawText(int x, int y, const std::string& text) {
  auto lock = styles_.LockPrinter();
  if (!painter_.isActive() || text.empty()) return;
  // (x, y) is the top left corner of the text cell; Qt draws on the baseline.
  painter_.drawText(printable_.x() + x, printable_.y() + y + painter_.fontMetrics().ascent(),
                    QString::fromStdString(text));
}

bool QtPagePrinter::NewPage() {
  auto lock = styles_.LockPrinter();
  return painter_.isActive() && device_.qprinter().newPage();
}

bool QtPagePrinter::EndDocument() {
  auto lock = styles_.LockPrinter();
  return painter_.isActive() && painter_.end();
}

}  // namespace print
