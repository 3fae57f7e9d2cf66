// The print style as the preview program uses it: font, margins, printer,
// orientation and copies of the current style.
#pragma once

#include <array>
#include <string>

#include "print/printer_device.h"
#include "vidette/printer_metrics.h"

namespace vidette {

struct PrintLayout {
  print::PrinterFont font;  // face, points, colour, charset, style set
  MarginsMm margins{10, 10, 10};
  std::string styleName;  // the current style's name
  std::string printer;    // Select_Printer, may be empty or not installed
  int orientation = 0;    // 0 portrait, 1 landscape
  int copies = 1;
};

// The word the status bar shows for a font style set.
std::string StyleWord(const print::PrinterFont& font);

// Status bar panels 1 to 5: margins, font and style name.
std::array<std::string, 5> StatusPanelTexts(const PrintLayout& layout);

}  // namespace vidette
