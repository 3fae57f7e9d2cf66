// The loaded text laid out on the current printer: the measures taken from
// the printer, the page table, and drawing one page in printer pixels. The
// preview and the silent print share it.
#pragma once

#include <QFont>

#include "print/qt/qt_printer_device.h"
#include "vidette/pagination.h"
#include "vidette/print_layout.h"
#include "vidette/printer_metrics.h"

class QPainter;

namespace vidette {

// Makes the style's printer (when it is installed; names compared without
// regard to case), orientation, copies and font the printer's.
void ApplyPrintLayout(print::QtPrinterDevice& device, const PrintLayout& layout);

class TextPages {
 public:
  TextPages(TextLines lines, char pageBreak);

  const TextLines& lines() const { return lines_; }
  char pageBreak() const { return pageBreak_; }
  const PrintLayout& layout() const { return layout_; }
  void SetLayout(const PrintLayout& layout) { layout_ = layout; }

  // Pixels per millimetre, margins and the line height of "ЦЙ" in the
  // style's font on the printer.
  void MeasurePrinter(QPrinter& printer);
  // Cuts the text into pages for the measured printer; returns the count.
  int Paginate(QPrinter& printer);
  const PrinterMetrics& metrics() const { return metrics_; }
  const PageTable& pages() const { return pages_; }

  // The style's font sized for a device of logPixelsY, and its colour.
  QFont CanvasFont(int logPixelsY) const;
  QColor CanvasColor() const;

  // Draws page pageNumber (1-based) with its top-left corner at the margins;
  // a page that does not exist draws nothing.
  void DrawPage(QPainter& canvas, int pageNumber, int logPixelsY) const;

  // A line of the text as characters, through the code page of the font's
  // charset.
  QString Decode(const std::string& bytes) const;

 private:
  TextLines lines_;
  char pageBreak_;
  PrintLayout layout_;
  PrinterMetrics metrics_;
  PageTable pages_{{0, -1}};
};

}  // namespace vidette
