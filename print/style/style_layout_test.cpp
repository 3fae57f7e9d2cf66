/*
 * Pins the exact strings that the layout functions build: the settings key of each terminal
 * version, the same key passed as a program argument, and the section paths of a style.
 */
#include "print/style/style_layout.h"

#include <gtest/gtest.h>

namespace {

using namespace print::style;

TEST(StyleLayoutTest, SettingsKeyOfEachTerminal) {
  EXPECT_EQ(SettingsKey(kGuiVersion), "Software\\Vestrel\\Morva\\ver_5.4\\");
  EXPECT_EQ(SettingsKey(kConsoleVersion), "Software\\Vestrel\\Morva\\ver_3.14\\");
}

// A tilde in the argument stands for a blank, and the key ends in exactly one backslash: it is
// added to "Software\A~B" and even to an empty argument, but not doubled on a key that already has
// it.
TEST(StyleLayoutTest, SettingsKeyArgumentRoundTrip) {
  struct Case {
    const char* arg;
    const char* key;
  } cases[] = {
      {"Software\\A~B", "Software\\A B\\"},
      {"Software\\Vestrel\\Morva\\ver_5.4\\", "Software\\Vestrel\\Morva\\ver_5.4\\"},
      {"~", " \\"},
      {"", "\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(SettingsKeyFromArgument(c.arg), c.key) << c.arg;
  EXPECT_EQ(BlanksToTildes("Печать: отчёт за год"), "Печать:~отчёт~за~год");
  EXPECT_EQ(TildesToBlanks("Выбор~принтера"), "Выбор принтера");
}

TEST(StyleLayoutTest, StyleSectionJoinsDocDataStyleAndValue) {
  EXPECT_EQ(StyleSection(kDefaultDocument, kBold),
            "DocData\\Default_Document\\Printer_Font\\Font_Style\\Bold");
  EXPECT_EQ(StyleSection("1", kSelectPrinter), "DocData\\1\\Select_Printer");
}

}  // namespace
