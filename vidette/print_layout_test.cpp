#include "vidette/print_layout.h"

#include <gtest/gtest.h>

namespace vidette {
namespace {

TEST(StyleWord, EveryStyleSet) {
  struct Case { FontStyle style; const char* word; };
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
  for (const auto& c : cases)
    EXPECT_EQ(StyleWord(c.style), c.word)
        << c.style.bold << c.style.italic << c.style.underline << c.style.strikeOut;
}

TEST(StatusPanels, MarginsFontAndStyleName) {
  PrintLayout l;
  l.margins = {12, 7, 20};
  l.fontName = "Liberation Mono";
  l.fontSize = 11;
  l.style.italic = true;
  l.styleName = "Default_Document";
  const auto t = StatusPanelTexts(l);
  EXPECT_EQ(t[0], "Слева: 12");
  EXPECT_EQ(t[1], "Сверху: 7");
  EXPECT_EQ(t[2], "Снизу: 20");
  EXPECT_EQ(t[3], "Шрифт: Liberation Mono, 11, Курсив");
  EXPECT_EQ(t[4], "Стиль Morva: Default_Document");
}

TEST(CharsetCodePage, RussianOemAnsiAndDefault) {
  EXPECT_EQ(CodePageOfCharset(204), platform::CodePage::Cp1251);
  EXPECT_EQ(CodePageOfCharset(1), platform::CodePage::Cp1251);
  EXPECT_EQ(CodePageOfCharset(255), platform::CodePage::Cp866);
  EXPECT_EQ(CodePageOfCharset(0), platform::CodePage::Cp1252);
}

}  // namespace
}  // namespace vidette
