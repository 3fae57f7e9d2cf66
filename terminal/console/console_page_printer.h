// Font printing in the console terminal: the console program draws no
// pages, so a job that the style sends to font printing is refused with a
// message that says what to choose instead (raw printing or the preview,
// which prints with the style's font).
#pragma once

#include "terminal/print/style/page_printer.h"

namespace terminal::console {

inline constexpr char kNoFontPrinting[] =
    "Печать шрифтом принтера в консольном терминале недоступна. Выберите в стиле печати "
    "прямую печать на принтер или просмотр перед печатью.";

class ConsolePagePrinter final : public PagePrinter {
 public:
  bool BeginDocument(const std::string&, std::string& error) override {
    error = kNoFontPrinting;
    return false;
  }
  bool Printing() const override { return false; }
  PageMetrics Metrics() override { return {}; }
  int FontCharset() override { return 0; }
  int TextHeight(const std::string&) override { return 0; }
  void DrawText(int, int, const std::string&) override {}
  bool NewPage() override { return false; }
  bool EndDocument() override { return false; }
};

}  // namespace terminal::console
