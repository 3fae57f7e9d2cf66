// The printer object of a browser session: the gateway machine's CUPS
// queues (for raw printing) and, first among them and the default when
// CUPS has none, the browser's own printer, on which font printing becomes
// a PDF for the page.
#pragma once

#include <string>
#include <vector>

#include "print/cups_printer_device.h"

namespace terminal::web {

// The name the browser's printer is listed under.
extern const char kBrowserPrinter[];

class BrowserPrinterDevice final : public ::print::PrinterDevice {
 public:
  std::vector<std::string> PrinterNames() override;
  std::string DefaultPrinterName() override;
  bool SelectPrinter(const std::string& name) override;
  std::string CurrentPrinter() override;
  // Fonts come from the gateway's fontconfig, which cairo draws with.
  bool HasFont(const std::string& face) override;
  ::print::PrinterFont Font() override { return cups_.Font(); }
  void SetFont(const ::print::PrinterFont& font) override { cups_.SetFont(font); }
  bool SetCopies(int copies) override;
  bool SetOrientation(::print::PageOrientation orientation) override;

 private:
  bool browser() const { return current_ == kBrowserPrinter; }

  ::print::CupsPrinterDevice cups_;
  std::string current_ = kBrowserPrinter;
};

}  // namespace terminal::web
