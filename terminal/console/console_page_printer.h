// Font printing in the console terminal. The console program draws no
// pages itself: the lines of a job are kept in a text file, page breaks as
// ESC, in the code page of the style's printer font, and when the job ends
// the preview program prints that file silently with the style's font,
// margins, printer and copies. The preview program is a window program, so
// font printing needs a display; without one the job is refused with a
// message that says what to choose instead.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "print/page_printer.h"

namespace terminal::console {

inline constexpr char kNoFontPrinting[] =
    "Печать шрифтом принтера из консольного терминала возможна только при графическом "
    "дисплее (DISPLAY). Выберите в стиле печати прямую печать на принтер.";

class ConsolePagePrinter final : public ::print::PagePrinter {
 public:
  // Starts the silent print of a finished file (the file is the program's
  // to delete); false when it could not start.
  using Print = std::function<bool(const std::string& path, const std::string& title)>;
  // The charset of the style's printer font now.
  using Charset = std::function<int()>;

  ConsolePagePrinter(Print print, Charset charset);
  ~ConsolePagePrinter() override;

  bool BeginDocument(const std::string& title, std::string& error) override;
  bool Printing() const override { return file_ != nullptr; }
  // A page as tall as the preview program's pages can be: the program
  // breaks the pages itself, the host's page ejects come through.
  ::print::PageMetrics Metrics() override;
  int FontCharset() override { return charset_(); }
  int TextHeight(const std::string&) override { return kLineHeight; }
  void DrawText(int x, int y, const std::string& text) override;
  bool NewPage() override;
  bool EndDocument() override;

 private:
  static constexpr int kLineHeight = 1000;

  Print print_;
  Charset charset_;
  std::FILE* file_ = nullptr;
  std::string path_, title_;
  int lastY_ = -1;  // the line the file's last text is on; -1 none yet
  int documentCharset_ = 0;
};

}  // namespace terminal::console
