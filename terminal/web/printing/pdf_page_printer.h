// Font printing into a PDF file, for a terminal whose printer is somewhere
// else (the browser terminal): the printer font's face, size, style and
// colour drawn by cairo onto A4 pages at 300 dots per inch, in the
// orientation the style set. Once the document ends, `done` gets the
// file's path and the job's title.
#pragma once

#include <functional>
#include <string>

#include "print/page_printer.h"
#include "print/printer_device.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace terminal::web {

// Drops cairo's and fontconfig's process-wide caches; once, when the program
// ends (no document may be open then).
void ReleasePrintingCaches();

class PdfPagePrinter final : public ::print::PagePrinter {
 public:
  using Done = std::function<void(const std::string& path, const std::string& title)>;
  // `font` gives the printer font of the current style when a document
  // begins; the files go into `folder` as "print-N.pdf".
  PdfPagePrinter(std::string folder, std::function<::print::PrinterFont()> font, Done done);
  ~PdfPagePrinter() override;

  bool BeginDocument(const std::string& title, std::string& error) override;
  bool Printing() const override { return cr_ != nullptr; }
  ::print::PageMetrics Metrics() override;
  int FontCharset() override { return int(font_().charset); }
  int TextHeight(const std::string& text) override;
  void DrawText(int x, int y, const std::string& text) override;
  bool NewPage() override;
  bool EndDocument() override;

  static constexpr int kDpi = 300;

 private:
  void SetFont();
  void Close();

  std::string folder_;
  std::function<::print::PrinterFont()> font_;
  Done done_;
  ::print::PrinterFont current_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  std::string path_, title_;
  int number_ = 0;
};

}  // namespace terminal::web
