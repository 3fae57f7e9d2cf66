// The print style as the preview program uses it: font, margins, printer,
// orientation and copies of the current style.
#pragma once

#include <array>
#include <string>

#include "platform/codepage.h"
#include "vidette/printer_metrics.h"

namespace vidette {

struct FontStyle {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
};

struct PrintLayout {
  std::string fontName = "Courier New";
  int fontSize = 10;      // points
  int fontCharset = 1;    // Windows charset number
  long fontColor = 0;     // 0x00BBGGRR
  FontStyle style;
  MarginsMm margins{10, 10, 10};
  std::string styleName;  // the current style's name
  std::string printer;    // Select_Printer, may be empty or not installed
  int orientation = 0;    // 0 portrait, 1 landscape
  int copies = 1;
};

// The word the status bar shows for a font style set.
std::string StyleWord(const FontStyle& style);

// Status bar panels 1 to 5: margins, font and style name.
std::array<std::string, 5> StatusPanelTexts(const PrintLayout& layout);

// The code page through which the text bytes are shown for a font charset:
// 0 (ANSI) 1252, 255 (OEM) 866, every other (Russian, default) 1251.
platform::CodePage CodePageOfCharset(int charset);

}  // namespace vidette
