/*
 * Fills a PrintLayout from the settings store, with a default for each value. The style name is
 * read first, because every later read builds its section from it: number() captures the layout by
 * reference and sees the name stored there.
 */
#include "vidette/read_print_style.h"

#include "print/style/style_layout.h"

namespace vidette {

namespace style = print::style;

PrintLayout ReadPrintStyle(const platform::RegIni& ini, bool silent) {
  PrintLayout l;
  l.styleName = ini.ReadString(style::kCurrDoc, "", "По умолчанию");
  auto number = [&](const char* value, long def) {
    return ini.ReadInteger(style::StyleSection(l.styleName, value), "", def, true);
  };
  // Only a stored 1 switches a flag on; 0, 2 or an absent value leave it off.
  auto flag = [&](const char* value) { return number(value, 0) == 1; };
  print::PrinterFont& f = l.font;
  f.charset = number(style::kFontCharset, 1);
  // CanvasColor takes the low byte as red, so the silent default 10 becomes RGB (10, 0, 0), nearly
  // black.
  f.color = number(style::kFontColor, silent ? 10 : 0);
  f.face = ini.ReadString(style::StyleSection(l.styleName, style::kFontName), "", "Courier New");
  f.size = number(style::kFontSize, silent ? 8 : 10);
  f.bold = flag(style::kBold);
  f.italic = flag(style::kItalic);
  f.strikeOut = flag(style::kStrikeOut);
  f.underline = flag(style::kUnderline);
  l.margins.left = static_cast<int>(number(style::kLeftBound, 10));
  l.margins.top = static_cast<int>(number(style::kUpBound, 10));
  l.margins.bottom = static_cast<int>(number(style::kDownBound, 10));
  l.printer = ini.ReadString(style::StyleSection(l.styleName, style::kSelectPrinter), "", "");
  l.orientation = static_cast<int>(number(style::kOrientation, 0));
  l.copies = static_cast<int>(number(style::kCopies, 1));
  return l;
}

}  // namespace vidette
