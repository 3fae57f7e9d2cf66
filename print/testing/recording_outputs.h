// Output devices that only record, for the fuzz targets: a printer object,
// a page printer and a raw queue that accept everything and remember just
// enough to check that a job was ended or dropped as a whole.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "print/page_printer.h"
#include "print/printer_device.h"
#include "print/raw_printer.h"

namespace print {

class RecordingPrinterDevice : public PrinterDevice {
 public:
  std::vector<std::string> PrinterNames() override { return {"Halden_Raw", "Halden_Pdf"}; }
  std::string DefaultPrinterName() override { return "Halden_Raw"; }
  bool SelectPrinter(const std::string& name) override {
    current_ = name;
    return true;
  }
  std::string CurrentPrinter() override { return current_; }
  bool HasFont(const std::string& face) override { return !face.empty(); }
  PrinterFont Font() override { return font_; }
  void SetFont(const PrinterFont& font) override { font_ = font; }
  bool SetCopies(int) override { return true; }
  bool SetOrientation(PageOrientation) override { return true; }

 private:
  std::string current_ = "Halden_Raw";
  PrinterFont font_;
};

// A4 at 600 dpi.
class RecordingPages : public PagePrinter {
 public:
  bool BeginDocument(const std::string&, std::string&) override { return printing_ = true; }
  bool Printing() const override { return printing_; }
  PageMetrics Metrics() override { return {600, 4760, 6814, 201, 288}; }
  int FontCharset() override { return 204; }
  int TextHeight(const std::string&) override { return 100; }
  void DrawText(int, int, const std::string& text) override { drawn += text.size(); }
  bool NewPage() override { return printing_; }
  bool EndDocument() override {
    printing_ = false;
    return true;
  }
  std::size_t drawn = 0;

 private:
  bool printing_ = false;
};

class RecordingRaw : public RawPrinter {
 public:
  bool Open(const std::string&) override { return open = true; }
  bool StartDocument(const std::string&, int, bool) override {
    started = open;
    return started;
  }
  bool Write(const unsigned char*, std::size_t length) override {
    written += length;
    return started;
  }
  bool EndDocument() override {
    if (started) ++printed;
    started = false;
    return true;
  }
  void Close() override { open = started = false; }

  bool open = false, started = false;
  std::size_t written = 0;
  int printed = 0;  // documents ended, which the queue prints
};

}  // namespace print
