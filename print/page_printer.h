// Font printing: drawing text lines on the pages of a printer document with
// the printer font that the current style set. The print channel does the
// page arithmetic; an implementation only draws (qt_page_printer.h).
#pragma once

#include <string>

namespace print {

// The printer's device capabilities, in the terms the page arithmetic uses.
struct PageMetrics {
  int logPixelsY = 0;  // vertical resolution, pixels per inch
  int horzRes = 0;     // printable width, pixels
  int vertRes = 0;     // printable height, pixels (the page height)
  int horzSizeMm = 0;  // printable width, millimetres
  int vertSizeMm = 0;  // printable height, millimetres
};

class PagePrinter {
 public:
  virtual ~PagePrinter() = default;
  // Begins a document named `title` (UTF-8) on the current printer; on
  // failure `error` gets the reason as the system words it.
  virtual bool BeginDocument(const std::string& title, std::string& error) = 0;
  virtual bool Printing() const = 0;
  virtual PageMetrics Metrics() = 0;
  // The Windows charset number of the printer font.
  virtual int FontCharset() = 0;
  // Height of `text` (UTF-8) in the printer font, point sizes taken at the
  // printer's resolution, in printer pixels.
  virtual int TextHeight(const std::string& text) = 0;
  // Draws `text` (UTF-8) with its top left corner at (x, y) printer pixels
  // from the printable area's corner.
  virtual void DrawText(int x, int y, const std::string& text) = 0;
  virtual bool NewPage() = 0;
  virtual bool EndDocument() = 0;
};

}  // namespace print
