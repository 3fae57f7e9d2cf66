// The printer object without a toolkit: the CUPS queues as the printer
// list, the current queue, and the printer font, copies and orientation
// kept for the print channel. It draws nothing; fonts are known only by the
// names a style gives them, so no face counts as installed.
#pragma once

#include "print/printer_device.h"

namespace print {

class CupsPrinterDevice final : public PrinterDevice {
 public:
  std::vector<std::string> PrinterNames() override;
  std::string DefaultPrinterName() override;
  bool SelectPrinter(const std::string& name) override;
  std::string CurrentPrinter() override { return current_; }
  bool HasFont(const std::string&) override { return false; }
  PrinterFont Font() override { return font_; }
  void SetFont(const PrinterFont& font) override { font_ = font; }
  bool SetCopies(int copies) override;
  bool SetOrientation(PageOrientation orientation) override;

  int copies() const { return copies_; }
  PageOrientation orientation() const { return orientation_; }

 private:
  // Whether the current queue is still on the server.
  bool Reachable();

  std::string current_;
  PrinterFont font_;
  int copies_ = 1;
  PageOrientation orientation_ = PageOrientation::Portrait;
};

}  // namespace print
