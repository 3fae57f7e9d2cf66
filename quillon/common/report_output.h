// Drawing a report run on a printer or into a PDF file. The pages are drawn
// through a copy scaled to the printer's resolution, so the run stays as it
// is and serves the preview, print and every export alike.
#pragma once

#include <KReportRenderObjects>
#include <QPrinter>
#include <QString>

namespace quillon {

// Draws the pages of the printer's page range (all by default) on the
// printer (set up by the caller, e.g. through the print dialog).
bool PrintReport(const ORODocument& document, QPrinter& printer);
// The run as a PDF file.
bool WriteReportPdf(const ORODocument& document, const QString& path);

}  // namespace quillon
