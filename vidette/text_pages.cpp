/*
 * Lays the text out on the printer and draws single pages. The calls build on each other:
 * SetLayout gives font and margins, MeasurePrinter turns them into pixels, Paginate cuts the lines
 * with those measures, and DrawPage uses both the measures and the page table. After a change of
 * layout or printer, measure and paginate again before drawing.
 */
#include "vidette/text_pages.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include "print/charset_text.h"
#include "vidette/print_service.h"

namespace vidette {

void ApplyPrintLayout(print::QtPrinterDevice& device, const PrintLayout& layout) {
  // An empty name, or one that matches no installed printer, leaves the current printer selected.
  // On a match the installed spelling is passed on, not the style's.
  if (!layout.printer.empty()) {
    const QString wanted = QString::fromStdString(layout.printer);
    for (const std::string& name : device.PrinterNames())
      if (QString::fromStdString(name).compare(wanted, Qt::CaseInsensitive) == 0) {
        if (device.CurrentPrinter() != name) device.SelectPrinter(name);
        break;
      }
  }
  device.SetFont(layout.font);
  device.SetCopies(layout.copies);
  device.SetOrientation(layout.orientation == 1 ? print::PageOrientation::Landscape
                                                : print::PageOrientation::Portrait);
}

TextPages::TextPages(TextLines lines, char pageBreak)
    : lines_(std::move(lines)), pageBreak_(pageBreak) {}

QFont TextPages::CanvasFont(int logPixelsY) const {
  const print::PrinterFont& f = layout_.font;
  QFont font(QString::fromStdString(f.face));
  // A size of 0 or less counts as 10 points. At 600 pixels per inch that is 83 pixels.
  font.setPixelSize(PointsToPixels(f.size > 0 ? static_cast<double>(f.size) : 10.0, logPixelsY));
  font.setBold(f.bold);
  font.setItalic(f.italic);
  font.setUnderline(f.underline);
  font.setStrikeOut(f.strikeOut);
  font.setStyleHint(QFont::TypeWriter);
  // The same outlines on paper and on the scaled screen panel.
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

QColor TextPages::CanvasColor() const {
  // Red is in the low byte, then green, then blue: 0x0000FF is pure red.
  const unsigned long c = static_cast<unsigned long>(layout_.font.color);
  return QColor(static_cast<int>(c & 0xff), static_cast<int>((c >> 8) & 0xff),
                static_cast<int>((c >> 16) & 0xff));
}

void TextPages::MeasurePrinter(QPrinter& printer) {
  const DeviceCaps caps = CapsOf(printer);
  // Measured against the printer, so the line height is in printer pixels like the margins.
  const QFontMetrics fm(CanvasFont(caps.logPixelsY), &printer);
  metrics_ = ComputeMetrics(caps, layout_.margins, fm.height());
}

int TextPages::Paginate(QPrinter& printer) {
  const int perPage =
      LinesPerPage(printer.height(), metrics_.topPx, metrics_.bottomPx, metrics_.lineHeightPx);
  // The qualifier is needed: inside the class, plain Paginate would name this method and hide the
  // free function.
  pages_ = vidette::Paginate(lines_, perPage, pageBreak_);
  return static_cast<int>(pages_.size());
}

QString TextPages::Decode(const std::string& bytes) const {
  return QString::fromStdString(
      print::CharsetBytesToUtf8(static_cast<int>(layout_.font.charset), bytes));
}

void TextPages::DrawPage(QPainter& canvas, int pageNumber, int logPixelsY) const {
  const QFont font = CanvasFont(logPixelsY);
  canvas.setFont(font);
  canvas.setPen(CanvasColor());
  // drawText takes the baseline, not the top of the line, so the ascent is added to each row's
  // top.
  const int ascent = QFontMetrics(font, canvas.device()).ascent();
  int row = 0;
  for (const std::string& text : PageRows(lines_, pages_, pageNumber, pageBreak_)) {
    // With a top margin of 110 and a line height of 94, the third row (row 2) starts at 298.
    const int top = metrics_.topPx + row * metrics_.lineHeightPx;
    canvas.drawText(QPoint(metrics_.leftPx, top + ascent), Decode(text));
    ++row;
  }
}

}  // namespace vidette
