// The printer object of the Qt programs: a QPrinter on the CUPS queues, and
// the font that font printing draws with. Needs a QGuiApplication; the
// printer list and the default printer come from the CUPS server that
// CUPS_SERVER (or the system's client.conf) names.
#pragma once

#include <QColor>
#include <QFont>
#include <QPrinter>

#include "print/printer_device.h"

namespace print {

class QtPrinterDevice : public PrinterDevice {
 public:
  QtPrinterDevice();

  std::vector<std::string> PrinterNames() override;
  std::string DefaultPrinterName() override;
  bool SelectPrinter(const std::string& name) override;
  std::string CurrentPrinter() override;
  bool HasFont(const std::string& face) override;
  PrinterFont Font() override { return font_; }
  void SetFont(const PrinterFont& font) override { font_ = font; }
  bool SetCopies(int copies) override;
  bool SetOrientation(PageOrientation orientation) override;

  // For painting on the printer: the QPrinter, the printer font as a QFont
  // and its colour.
  QPrinter& qprinter() { return printer_; }
  QFont CanvasFont() const;
  QColor CanvasColor() const;

 private:
  // Whether the current printer is still a queue of the server.
  bool Reachable();

  QPrinter printer_;
  PrinterFont font_;
};

}  // namespace print
