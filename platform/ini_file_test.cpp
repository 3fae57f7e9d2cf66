/*
 * Checks the INI reader mostly on literal text given to Parse, with one case that goes through
 * Load for a path that does not exist. Expected values cover name matching, trimming, number
 * reading, both encodings and the defaults.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <fstream>

namespace platform {
namespace {

// The lines end in "\r\n" on purpose: a carriage return left on a line would show up in the
// compared values.
TEST(IniFile, PrivateProfileSemantics) {
  IniFile ini = IniFile::Parse(
      "; comment\r\n"
      "[Main]\r\n"
      "  SERVER =  127.0.0.1  \r\n"
      "PORT=2323\r\n"
      "port=99\r\n"
      "TITLE=\"  quoted  \"\r\n"
      "NOTE=a ; not a comment\r\n"
      "NUM=12abc\r\n"
      "NEG=-7\r\n"
      "BAD=abc\r\n"
      "EMPTY=\r\n"
      "[MAIN]\r\n"
      "EXTRA=1\r\n"
      "SERVER=other\r\n");
  EXPECT_EQ(ini.ReadString("main", "server", ""), "127.0.0.1");
  EXPECT_EQ(ini.ReadInteger("MAIN", "PORT", 23), 2323);  // first occurrence wins
  // Trimming comes before the quotes are removed, so the inner blanks survive.
  EXPECT_EQ(ini.ReadString("main", "TITLE", ""), "  quoted  ");
  EXPECT_EQ(ini.ReadString("main", "NOTE", ""), "a ; not a comment");
  EXPECT_EQ(ini.ReadInteger("main", "NUM", 5), 12);
  EXPECT_EQ(ini.ReadInteger("main", "NEG", 5), -7);
  EXPECT_EQ(ini.ReadInteger("main", "BAD", 5), 0);
  EXPECT_EQ(ini.ReadInteger("main", "MISSING", 5), 5);
  // A key that is present but empty gives "", not the default.
  EXPECT_EQ(ini.ReadString("main", "EMPTY", "d"), "");
  EXPECT_EQ(ini.ReadString("main", "MISSING", "d"), "d");
  EXPECT_EQ(ini.ReadInteger("main", "EXTRA", 0), 1);  // repeated section joins the first
  EXPECT_EQ(ini.ReadString("main", "SERVER", "", 3), "127");
  EXPECT_EQ(ini.ReadString("nosuch", "SERVER", "x"), "x");
}

TEST(IniFile, Cp1251AndUtf8FilesReadAlike) {
  // 0xD1 opens a two-byte sequence but 0xE5 cannot continue it, so the text is not valid UTF-8 and
  // is read as 1251.
  IniFile ansi =
      IniFile::Parse("[\xD1\xE5\xEA\xF6\xE8\xFF]\n\xC8\xEC\xFF=\xCF\xF0\xE8\xE2\xE5\xF2\n");
  IniFile utf8 = IniFile::Parse("\xEF\xBB\xBF[Секция]\nИмя=Привет\n");
  for (const IniFile* ini : {&ansi, &utf8}) {
    EXPECT_EQ(ini->ReadString("секция", "ИМЯ", ""), "Привет");
    EXPECT_EQ(ini->ReadAnsi("СЕКЦИЯ", "имя", ""), "\xCF\xF0\xE8\xE2\xE5\xF2");
    // The limit here counts characters, three letters in six UTF-8 bytes; ReadAnsi below counts
    // 1251 bytes, so 2 gives two letters.
    EXPECT_EQ(ini->ReadString("Секция", "Имя", "", 3), "При");
    EXPECT_EQ(ini->ReadAnsi("Секция", "Имя", "", 2), "\xCF\xF0");
  }
}

TEST(IniFile, MissingFileGivesDefaults) {
  IniFile ini = IniFile::Load("/nonexistent/Morva.ini");
  // Loaded tells a file that could not be read from one that was read but lacks the key; the
  // values alone look the same.
  EXPECT_FALSE(ini.Loaded());
  EXPECT_EQ(ini.ReadInteger("main", "PORT", 23), 23);
  EXPECT_EQ(ini.ReadString("main", "END_PAGE_ESC", "12"), "12");
}

TEST(IniFile, KeysInFileOrder) {
  // act_count folds to the same name as ACT_COUNT, so it adds no second key, and the spelling of
  // the first is kept.
  IniFile ini = IniFile::Parse("[PLINK_ACTION]\nACT_COUNT=2\nACTN1=a\nact_count=5\nACT1=b\n");
  EXPECT_EQ(ini.Keys("plink_action"), (std::vector<std::string>{"ACT_COUNT", "ACTN1", "ACT1"}));
}

}  // namespace
}  // namespace platform
