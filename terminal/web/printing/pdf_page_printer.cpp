/*
 * Draws printed text onto A4 pages of a PDF through cairo. BeginDocument opens a numbered file and
 * fixes the font, DrawText and NewPage fill it, and EndDocument finishes it and hands its path to
 * done_. cr_ marks an open document: without it, drawing does nothing and the page calls return
 * false.
 */
#include "terminal/web/printing/pdf_page_printer.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

namespace terminal::web {

namespace {

// A4 in points and in printer pixels.
constexpr double kWidthPt = 595.276, kHeightPt = 841.89;
// 300 / 72 is about 4.167 pixels a point, which makes the page 2480 by 3507 whole pixels in
// Metrics.
constexpr double kPxPerPt = double(PdfPagePrinter::kDpi) / 72.0;

}  // namespace

// Cairo's font caches hold fontconfig objects, so they must go before FcFini.
void ReleasePrintingCaches() {
  cairo_debug_reset_static_data();
  FcFini();
}

PdfPagePrinter::PdfPagePrinter(std::string folder, std::function<::print::PrinterFont()> font,
                               Done done)
    : folder_(std::move(folder)), font_(std::move(font)), done_(std::move(done)) {}

PdfPagePrinter::~PdfPagePrinter() { Close(); }

void PdfPagePrinter::Close() {
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
  cr_ = nullptr;
  surface_ = nullptr;
}

bool PdfPagePrinter::BeginDocument(const std::string& title, std::string& error) {
  // A document still open is dropped here without a call to done_.
  Close();
  path_ = folder_ + "/print-" + std::to_string(++number_) + ".pdf";
  title_ = title;
  surface_ = cairo_pdf_surface_create(path_.c_str(), kWidthPt, kHeightPt);
  // Cairo returns a surface even on failure, never null, so the status has to be asked.
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    error = cairo_status_to_string(cairo_surface_status(surface_));
    Close();
    return false;
  }
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cr_ = cairo_create(surface_);
  // Printer pixels from here on.
  cairo_scale(cr_, 1 / kPxPerPt, 1 / kPxPerPt);
  // Read once for each document: a later change of the printer font does not reach pages already
  // under way.
  current_ = font_();
  SetFont();
  return true;
}

void PdfPagePrinter::SetFont() {
  cairo_select_font_face(cr_, current_.face.c_str(),
                         current_.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         current_.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  // The size is in points and the context in pixels: 12 points give 50 pixels. A size of zero or
  // less counts as 10.
  cairo_set_font_size(cr_, double(current_.size > 0 ? current_.size : 10) * kPxPerPt);
  const long c = current_.color;
  // Red is the lowest byte: 0x0000FF is pure red.
  cairo_set_source_rgb(cr_, (c & 0xFF) / 255.0, (c >> 8 & 0xFF) / 255.0, (c >> 16 & 0xFF) / 255.0);
}

::print::PageMetrics PdfPagePrinter::Metrics() {
  ::print::PageMetrics m;
  m.logPixelsY = kDpi;
  m.horzRes = int(kWidthPt * kPxPerPt);
  m.vertRes = int(kHeightPt * kPxPerPt);
  m.horzSizeMm = 210;
  m.vertSizeMm = 297;
  return m;
}

int PdfPagePrinter::TextHeight(const std::string&) {
  if (!cr_) return 0;
  cairo_font_extents_t e;
  cairo_font_extents(cr_, &e);
  return int(e.height + 0.5);
}

void PdfPagePrinter::DrawText(int x, int y, const std::string& text) {
  if (!cr_) return;
  cairo_font_extents_t e;
  cairo_font_extents(cr_, &e);
  // y is the top of the text, while cairo places text by its baseline, hence the ascent.
  cairo_move_to(cr_, x, y + e.ascent);
  cairo_show_text(cr_, text.c_str());
  if (current_.underline || current_.strikeOut) {
    cairo_text_extents_t t;
    cairo_text_extents(cr_, text.c_str(), &t);
    const double line = std::max(1.0, e.height / 14);
    cairo_set_line_width(cr_, line);
    if (current_.underline) {
      cairo_move_to(cr_, x, y + e.ascent + line * 2);
      cairo_rel_line_to(cr_, t.x_advance, 0);
    }
    if (current_.strikeOut) {
      cairo_move_to(cr_, x, y + e.ascent * 0.65);
      cairo_rel_line_to(cr_, t.x_advance, 0);
    }
    cairo_stroke(cr_);
  }
}

bool PdfPagePrinter::NewPage() {
  if (!cr_) return false;
  cairo_show_page(cr_);
  return cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
}

bool PdfPagePrinter::EndDocument() {
  if (!cr_) return false;
  // Emits the last page, so NewPage belongs between pages; a call after the last one would add a
  // blank page.
  cairo_show_page(cr_);
  cairo_surface_finish(surface_);
  // Finishing writes out the rest of the file, so the status is read after it and before Close
  // drops the surface.
  const bool ok = cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
  Close();
  if (ok && done_) done_(path_, title_);
  return ok;
}

}  // namespace terminal::web
