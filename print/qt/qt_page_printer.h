// Font printing on the Qt printer object: a QPainter on the QPrinter that
// the current style configured, drawing with its printer font.
#pragma once

#include <QPainter>
#include <QRect>

#include "print/page_printer.h"
#include "print/qt/qt_printer_device.h"
#include "print/style/print_styles.h"

namespace print {

class QtPagePrinter final : public PagePrinter {
 public:
  // `styles` serialises the printer object with the window thread.
  QtPagePrinter(QtPrinterDevice& device, const PrintStyles& styles);
  ~QtPagePrinter() override;

  bool BeginDocument(const std::string& title, std::string& error) override;
  bool Printing() const override;
  PageMetrics Metrics() override;
  int FontCharset() override;
  int TextHeight(const std::string& text) override;
  void DrawText(int x, int y, const std::string& text) override;
  bool NewPage() override;
  bool EndDocument() override;

 private:
  QtPrinterDevice& device_;
  const PrintStyles& styles_;
  QPainter painter_;
  // The printable area of the paper, in device pixels from its corner.
  QRect printable_;
};

}  // namespace print
