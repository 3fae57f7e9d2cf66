/*
 * Checks the status bar texts built from a print style: the word for a set of font flags, and the
 * five panel strings with their order.
 */
#include "vidette/print_layout.h"

#include <gtest/gtest.h>

namespace vidette {
namespace {

// The all-flags row expects the bold italic word because that pair outranks underline and
// strike-out. Bold with underline has no word of its own and must give an empty string, as
// strike-out alone does.
TEST(StyleWord, EveryStyleSet) {
  struct Flags {
    bool bold, italic, underline, strikeOut;
  };
  struct Case {
    Flags style;
    const char* word;
  };
  const Case cases[] = {
      {{false, false, false, false}, "Обычный"},
      {{true, false, false, false}, "Полужирный"},
      {{false, true, false, false}, "Курсив"},
      {{true, true, false, false}, "Полужирный курсив"},
      {{true, true, true, true}, "Полужирный курсив"},
      {{false, false, true, false}, "Подчеркнутый"},
      {{false, false, false, true}, ""},
      {{true, false, true, false}, ""},
      {{false, true, false, true}, ""},
      {{false, false, true, true}, ""},
  };
  for (const auto& c : cases) {
    print::PrinterFont f;
    f.bold = c.style.bold;
    f.italic = c.style.italic;
    f.underline = c.style.underline;
    f.strikeOut = c.style.strikeOut;
    EXPECT_EQ(StyleWord(f), c.word)
        << c.style.bold << c.style.italic << c.style.underline << c.style.strikeOut;
  }
}

TEST(StatusPanels, MarginsFontAndStyleName) {
  PrintLayout l;
  // Three different values, so that swapped margins would show; the order is left, top, bottom.
  l.margins = {12, 7, 20};
  l.font.face = "Liberation Mono";
  l.font.size = 11;
  l.font.italic = true;
  l.styleName = "Default_Document";
  const auto t = StatusPanelTexts(l);
  EXPECT_EQ(t[0], "Слева: 12");
  EXPECT_EQ(t[1], "Сверху: 7");
  EXPECT_EQ(t[2], "Снизу: 20");
  EXPECT_EQ(t[3], "Шрифт: Liberation Mono, 11, Курсив");
  EXPECT_EQ(t[4], "Стиль Morva: Default_Document");
}

}  // namespace
}  // namespace vidette
