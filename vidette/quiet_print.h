// The silent print: the text printed on the current style's printer
// without any window.
#pragma once

#include "platform/settings_store.h"
#include "print/qt/qt_printer_device.h"
#include "vidette/print_service.h"
#include "vidette/start_settings.h"
#include "vidette/text_pages.h"

namespace vidette {

// Carries the draw handler of the silent print: every page is measured and
// paginated again, then drawn.
class TQuietPrint {
 public:
  TQuietPrint(TextPages& text, print::QtPrinterDevice& printer) : text_(text), printer_(printer) {}
  void PrintServiceDraw(TPrintService* sender, QPainter& canvas, int pageNumber,
                        TDrawTarget target);

 private:
  TextPages& text_;
  print::QtPrinterDevice& printer_;
};

// Loads the file (deleting it unless kept), reads the style with the silent
// print's defaults and prints every page. Returns the exit code: 0, or 1
// after an error, which is shown and written to standard error.
int RunSilentPrint(const StartSettings& settings, platform::SettingsStore& store,
                   print::QtPrinterDevice& printer);

}  // namespace vidette
