/*
 * Turns the font, margins and name of a print style into the Russian texts of the status bar.
 */
#include "vidette/print_layout.h"

namespace vidette {

// Bold with italic is tested first and ignores the line flags; every other combination of two or
// more flags, and strike-out alone, gives an empty word.
std::string StyleWord(const print::PrinterFont& s) {
  const bool others = s.underline || s.strikeOut;
  if (s.bold && s.italic) return "Полужирный курсив";
  if (!s.bold && !s.italic && !s.underline && !s.strikeOut) return "Обычный";
  if (s.bold && !s.italic && !others) return "Полужирный";
  if (s.italic && !s.bold && !others) return "Курсив";
  if (s.underline && !s.bold && !s.italic && !s.strikeOut) return "Подчеркнутый";
  return "";
}

std::array<std::string, 5> StatusPanelTexts(const PrintLayout& l) {
  return {
      "Слева: " + std::to_string(l.margins.left),
      "Сверху: " + std::to_string(l.margins.top),
      "Снизу: " + std::to_string(l.margins.bottom),
      "Шрифт: " + l.font.face + ", " + std::to_string(l.font.size) + ", " + StyleWord(l.font),
      "Стиль Morva: " + l.styleName,
  };
}

}  // namespace vidette
