#include "vidette/read_print_style.h"

#include "terminal/print/style_layout.h"

namespace vidette {

namespace style = terminal::style;

PrintLayout ReadPrintStyle(const platform::RegIni& ini, bool silent) {
  PrintLayout l;
  l.styleName = ini.ReadString(style::kCurrDoc, "", "По умолчанию");
  auto number = [&](const char* value, long def) {
    return ini.ReadInteger(style::StyleSection(l.styleName, value), "", def, true);
  };
  auto flag = [&](const char* value) { return number(value, 0) == 1; };
  l.fontCharset = static_cast<int>(number(style::kFontCharset, 1));
  l.fontColor = number(style::kFontColor, silent ? 10 : 0);
  l.fontName = ini.ReadString(style::StyleSection(l.styleName, style::kFontName), "", "Courier New");
  l.fontSize = static_cast<int>(number(style::kFontSize, silent ? 8 : 10));
  l.style = FontStyle{};
  l.style.bold = flag(style::kBold);
  l.style.italic = flag(style::kItalic);
  l.style.strikeOut = flag(style::kStrikeOut);
  l.style.underline = flag(style::kUnderline);
  l.margins.left = static_cast<int>(number(style::kLeftBound, 10));
  l.margins.top = static_cast<int>(number(style::kUpBound, 10));
  l.margins.bottom = static_cast<int>(number(style::kDownBound, 10));
  l.printer = ini.ReadString(style::StyleSection(l.styleName, style::kSelectPrinter), "", "");
  l.orientation = static_cast<int>(number(style::kOrientation, 0));
  l.copies = static_cast<int>(number(style::kCopies, 1));
  return l;
}

}  // namespace vidette
