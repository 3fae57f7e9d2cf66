/*
 * Checks the terminal's byte translations, the Unicode tables, UTF-8 decoding and case mapping
 * against literal values. The byte tests go through one-byte wrappers over the in-place functions,
 * while the string tests use the copying forms. Further loops run whole byte ranges through a
 * translation and its inverse, which catches errors the chosen samples would miss.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// The parameter is a private copy, so its address can serve as a one-byte buffer for the in-place
// function.
unsigned char Dos2Win(unsigned char b) {
  DosToWin(&b, 1);
  return b;
}
unsigned char Win2Dos(unsigned char b) {
  WinToDos(&b, 1);
  return b;
}

// Takes the ends of the shifted ranges, samples of each drawing group and the single characters;
// 0xF8, 0xFB, 0xFE and 0xFF stand for bytes that no rule touches.
TEST(DosToWin, TableRows) {
  struct Case {
    unsigned char in, out;
  } cases[] = {
      {0x41, 0x41}, {0x7F, 0x7F}, {0x80, 0xC0}, {0xAF, 0xEF}, {0xB3, 0x7C},
      {0xD7, 0x7C}, {0xC4, 0x2D}, {0xDA, 0x2D}, {0xCD, 0x3D}, {0xD8, 0x3D},
      {0xB0, 0x20}, {0xDB, 0x20}, {0xDF, 0x20}, {0xE0, 0xF0}, {0xEF, 0xFF},
      {0xF0, 0xA8}, {0xF1, 0xB8}, {0xF2, 0xAA}, {0xF7, 0xA2}, {0xFC, 0xB9},
      {0xFD, 0xA4}, {0xF8, 0xF8}, {0xFB, 0xFB}, {0xFE, 0xFE}, {0xFF, 0xFF},
  };
  for (const Case& c : cases) EXPECT_EQ(Dos2Win(c.in), c.out) << std::hex << int(c.in);
}

TEST(WinToDos, LettersOnly) {
  EXPECT_EQ(Win2Dos(0xC0), 0x80);
  EXPECT_EQ(Win2Dos(0xEF), 0xAF);
  EXPECT_EQ(Win2Dos(0xF0), 0xE0);
  EXPECT_EQ(Win2Dos(0xFF), 0xEF);
  EXPECT_EQ(Win2Dos(0xA8), 0xA8);  // Ё stays
  EXPECT_EQ(Win2Dos(0xB8), 0xB8);  // ё stays
  EXPECT_EQ(Win2Dos('z'), 'z');
}

// Covers just the two shifted ranges. 866 Ё is 0xF0 and becomes 0xA8, which WinToDos leaves alone,
// so it would not return.
TEST(DosToWin, RoundTripsEveryLetterExceptYo) {
  for (int b = 0x80; b <= 0xAF; ++b) EXPECT_EQ(Win2Dos(Dos2Win(b)), b);
  for (int b = 0xE0; b <= 0xEF; ++b) EXPECT_EQ(Win2Dos(Dos2Win(b)), b);
  EXPECT_EQ(DosToWin(std::string("\x8F\xE0\xA8\xA2\xA5\xE2")), "\xCF\xF0\xE8\xE2\xE5\xF2");
}

TEST(CharToDos, KeyboardMapping) {
  EXPECT_EQ(char_to_dos(192), 128);  // А
  EXPECT_EQ(char_to_dos(239), 175);  // п
  EXPECT_EQ(char_to_dos(240), 224);  // р
  EXPECT_EQ(char_to_dos(255), 239);  // я
  EXPECT_EQ(char_to_dos(168), 240);  // Ё
  EXPECT_EQ(char_to_dos(184), 241);  // ё
  EXPECT_EQ(char_to_dos(185), 252);  // №
  EXPECT_EQ(char_to_dos('a'), 'a');
  EXPECT_EQ(char_to_dos(169), 169);
}

TEST(CodePages, UnicodeTables) {
  EXPECT_EQ(ToUnicode(CodePage::Cp866, 0x80), U'А');
  EXPECT_EQ(ToUnicode(CodePage::Cp866, 0xC4), U'─');
  EXPECT_EQ(ToUnicode(CodePage::Cp866, 0xF0), U'Ё');
  EXPECT_EQ(ToUnicode(CodePage::Cp1251, 0xA8), U'Ё');
  EXPECT_EQ(ToUnicode(CodePage::Cp1251, 0xB9), U'№');
  EXPECT_EQ(ToUnicode(CodePage::Cp1252, 0x80), U'€');
  EXPECT_EQ(FromUnicode(CodePage::Cp866, U'я'), 0xEF);
  EXPECT_EQ(FromUnicode(CodePage::Cp1251, U'я'), 0xFF);
  EXPECT_EQ(FromUnicode(CodePage::Cp866, U'€'), -1);
  // Also proves that no table holds a code point twice: FromUnicode returns the lowest match, so
  // the higher byte of a duplicate would fail.
  for (int b = 0; b < 256; ++b) {
    for (CodePage cp : {CodePage::Cp866, CodePage::Cp1251, CodePage::Cp1252})
      EXPECT_EQ(FromUnicode(cp, ToUnicode(cp, b)), b);
  }
}

TEST(CodePages, StringConversions) {
  EXPECT_EQ(ToUtf8(CodePage::Cp866, "\x8C\xA5\xAD\xEE"), "Меню");
  EXPECT_EQ(FromUtf8(CodePage::Cp866, "Меню €"), "\x8C\xA5\xAD\xEE ?");
  EXPECT_EQ(FromUtf8(CodePage::Cp1251, "Ёлка"), "\xA8\xEB\xEA\xE0");
}

TEST(Utf8, DecodeEncodeAndValidity) {
  EXPECT_EQ(DecodeUtf8("aЖ€😀"), U"aЖ€😀");
  EXPECT_EQ(EncodeUtf8(U"aЖ€😀"), "aЖ€😀");
  // The literal is split because a hex escape takes as many hex digits as follow, and "a" is one.
  EXPECT_EQ(DecodeUtf8("\xFF"
                       "a"),
            U"\uFFFD"
            "a");
  // Two marks, not one: 0xC0 is rejected alone, then 0xAF is met as a stray continuation byte.
  EXPECT_EQ(DecodeUtf8("\xC0\xAF"), U"\uFFFD\uFFFD");  // overlong
  EXPECT_EQ(DecodeUtf8("\xE2\x82"), U"\uFFFD\uFFFD");  // truncated
  EXPECT_TRUE(IsValidUtf8("Привет \xEF\xBF\xBD"));
  // 0xCF announces two bytes, but 0xF0 is no continuation byte.
  EXPECT_FALSE(IsValidUtf8("\xCF\xF0\xE8"));  // 1251 text
}

TEST(CaseFolding, CyrillicAndLatin) {
  EXPECT_EQ(FoldCaseUtf8("MorvaWindow"), "morvawindow");
  EXPECT_EQ(FoldCaseUtf8("ПРИНТЕР Ёж"), "принтер ёж");
  EXPECT_EQ(UpperUtf8("Шрифт ёж abc"), "ШРИФТ ЁЖ ABC");
}

}  // namespace
}  // namespace platform
