#include "print/charset_text.h"

#include <gtest/gtest.h>

namespace print {
namespace {

TEST(CharsetTextTest, BytesReadThroughTheFontsCodePage) {
  struct Case {
    int charset;
    std::string bytes;
    const char* text;
  } cases[] = {
      {204, "\xC0\xE9\xF0", "Айр"},   // Russian: 1251
      {1, "\xC0", "А"},               // default charset: the system's 1251
      {255, "\x80\xA9\xE0", "Айр"},   // OEM: 866
      {0, "\xC0\xE9", "Àé"},          // ANSI: 1252
      {238, "\xA3\xB3", "Łł"},        // Eastern Europe: 1250
      {161, "\xC1", "Α"},             // Greek: 1253
      {128, "\x82\xA0", "あ"},        // Shift-JIS, two bytes
      {999, "\xC0", "À"},             // unknown: 1252
      {161, "\xAA", "\xEF\xBF\xBD"},  // undefined in 1253
      {128, "\x82", "\xEF\xBF\xBD"},  // a double-byte character cut short
      {204, "Total", "Total"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharsetBytesToUtf8(c.charset, c.bytes), c.text) << c.charset;
    // Defined bytes come back as they were.
    if (std::string(c.text).find("\xEF\xBF\xBD") == std::string::npos) {
      EXPECT_EQ(Utf8ToCharsetBytes(c.charset, c.text), c.bytes) << c.charset;
    }
  }
}

TEST(CharsetTextTest, CharactersTheCodePageLacksBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToCharsetBytes(204, "Aあb"), "A?b");
  EXPECT_EQ(Utf8ToCharsetBytes(161, "Αあ€"), "\xC1?\x80");
  EXPECT_EQ(Utf8ToCharsetBytes(238, "x\xFFy"), "x?y");  // a broken sequence
}

}  // namespace
}  // namespace print
