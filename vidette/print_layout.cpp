#include "vidette/print_layout.h"

namespace vidette {

std::string StyleWord(const FontStyle& s) {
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
      "Шрифт: " + l.fontName + ", " + std::to_string(l.fontSize) + ", " + StyleWord(l.style),
      "Стиль Morva: " + l.styleName,
  };
}

platform::CodePage CodePageOfCharset(int charset) {
  switch (charset) {
    case 0: return platform::CodePage::Cp1252;
    case 255: return platform::CodePage::Cp866;
    default: return platform::CodePage::Cp1251;
  }
}

}  // namespace vidette
