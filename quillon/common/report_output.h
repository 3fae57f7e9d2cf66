// Drawing a report run on a printer or into a PDF file through the engine's
// print renderer.
#pragma once

#include <KReportRenderObjects>
#include <QPrinter>
#include <QString>

namespace quillon {

// Draws every page on the printer (set up by the caller, e.g. through the
// print dialog). The renderer scales the pages in place: pass a fresh run.
bool PrintReport(ORODocument& document, QPrinter& printer);
// The run as a PDF file.
bool WriteReportPdf(ORODocument& document, const QString& path);

}  // namespace quillon
