/*
 * Prints a text file without a window. RunSilentPrint loads the text, reads the style, applies it
 * to the printer, paginates, and starts PrintAll, which draws through the handler of TQuietPrint.
 * Standard exceptions on the way end in the message box and exit code 1.
 */
#include "vidette/quiet_print.h"

#include <QPrinter>
#include <cstdio>
#include <stdexcept>

#include "vidette/messages.h"
#include "vidette/preview_controller.h"
#include "vidette/read_print_style.h"

namespace vidette {

void TQuietPrint::PrintServiceDraw(TPrintService* sender, QPainter& canvas, int pageNumber,
                                   TDrawTarget) {
  QPrinter& printer = printer_.qprinter();
  // Measuring comes before paginating, because Paginate works with the margins and line height
  // that MeasurePrinter stores, and DrawPage reads the results of both.
  printer_.SetFont(text_.layout().font);
  text_.MeasurePrinter(printer);
  sender->SetPageCount(text_.Paginate(printer));
  text_.DrawPage(canvas, pageNumber, printer.logicalDpiY());
}

int RunSilentPrint(const StartSettings& settings, platform::SettingsStore& store,
                   print::QtPrinterDevice& printer) {
  try {
    TextLines lines;
    if (!LoadPrintFile(settings, lines))
      throw std::runtime_error("Не удалось прочитать файл " + settings.textFile);
    TextPages text(std::move(lines), settings.pageBreak);
    TPrintService service(printer.qprinter());
    printer.qprinter().setDocName(QString::fromLatin1(kDocumentName));
    text.SetLayout(ReadPrintStyle(platform::RegIni(store, settings.styleKey), true));
    ApplyPrintLayout(printer, text.layout());
    TQuietPrint quiet(text, printer);
    // The handler holds quiet by reference, so quiet must exist for as long as OnDraw can be
    // called.
    service.OnDraw = [&quiet](TPrintService* s, QPainter& c, int page, TDrawTarget t) {
      quiet.PrintServiceDraw(s, c, page, t);
    };
    printer.SetFont(text.layout().font);
    text.MeasurePrinter(printer.qprinter());
    // A new service counts one page, so the real count has to be set before PrintAll.
    service.SetPageCount(text.Paginate(printer.qprinter()));
    service.PrintAll();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vidette: %s\n", e.what());
    ShowApplicationError(QString::fromStdString(e.what()));
    return 1;
  }
}

}  // namespace vidette
