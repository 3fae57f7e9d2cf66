/*
 * Runs the path rules and section readers on literal arguments and INI texts parsed in memory, so
 * no file is touched. The path tests compare whole results. The reader tests cover absent keys,
 * values that differ from the defaults, and texts or counts beyond their limits. The expected
 * defaults are written out here as well, so changing one in the reader means changing it here too.
 */
#include "terminal/session/session_settings.h"

#include <gtest/gtest.h>

#include "platform/ini_file.h"

namespace terminal::session {
namespace {

TEST(ResolveIniPath, FollowsTheArgumentRule) {
  struct Case {
    std::vector<std::string> args;
    // Also printed on failure to tell which case broke, since the loop has no other label.
    std::string expected;
  } cases[] = {
      {{}, "/work/dir/Morva.ini"},
      {{"Other.ini"}, "/work/dir/Other.ini"},
      {{"/etc/halden/Morva.ini"}, "/etc/halden/Morva.ini"},
      {{"conf/Morva.ini"}, "conf/Morva.ini"},
      {{"conf\\Morva.ini"}, "conf/Morva.ini"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResolveIniPath(c.args, "/work/dir"), c.expected) << c.expected;
}

// An argument leaves a single place even when it is "Morva.ini", the default name itself: what
// matters is that an argument was given, not its text.
TEST(IniPlaces, WithoutAnArgumentTheUsersAndTheInstallationsFolderFollow) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> expected;
  } cases[] = {
      {{}, {"/work/dir/Morva.ini", "/home/u/.config/halden/Morva.ini", "/etc/halden/Morva.ini"}},
      {{"Other.ini"}, {"/work/dir/Other.ini"}},
      {{"Morva.ini"}, {"/work/dir/Morva.ini"}},
      {{"/srv/Morva.ini"}, {"/srv/Morva.ini"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IniPlaces(c.args, "/work/dir", "/home/u/.config", "/etc/halden/"), c.expected)
        << c.expected.front();
}

// Guards the defaults passed by the reader. The struct's own initialisers hold the same values, so
// a key that is not read at all would go unnoticed here; the next test catches that.
TEST(ReadMainSettings, GivesTheDefaultsForAnEmptyFile) {
  SessionSettings s;
  ReadMainSettings(platform::IniFile::Parse(""), s);
  EXPECT_TRUE(s.showPicture);
  EXPECT_FALSE(s.noDelay);
  EXPECT_TRUE(s.restorePos);
  EXPECT_TRUE(s.savePos);
  EXPECT_EQ(s.startWindowStay, 0);
  EXPECT_EQ(s.serverType, kServerTelnet);
  EXPECT_EQ(s.reconnectTimeout, 100);
  EXPECT_EQ(s.port, 23);
  EXPECT_EQ(s.server, "");
  EXPECT_EQ(s.endPageEsc, "12");
  EXPECT_EQ(s.logFile, "");
  EXPECT_EQ(s.kolTr, 0);
  EXPECT_FALSE(s.showSocketError);
  EXPECT_FALSE(s.showScript);
  EXPECT_TRUE(s.closeHaldenAfterExec);
  EXPECT_FALSE(s.plinkConn);
  EXPECT_EQ(s.emulMorva, 0);
  EXPECT_EQ(s.morvaTitle, "");
  EXPECT_EQ(s.screenWidth, 0);
  EXPECT_FALSE(s.translatePrev);
  EXPECT_FALSE(s.printWin98);
  EXPECT_EQ(s.inCodePage, 0);
}

TEST(ReadMainSettings, ReadsEveryKeyAndCutsLongTexts) {
  // Each value differs from its default, so a key that is skipped or misspelt in the reader fails
  // below. The headers [MAIN] and [dop_pars] are in the other letter case than the reader's names,
  // which also checks that case is ignored.
  const auto ini = platform::IniFile::Parse(
      "[MAIN]\n"
      "SHOW_PICTURE=0\nNO_DALAY=1\nRESTORE_POS=0\nSAVE_POS=0\nSTART_WINDOW_STAY=2\n"
      "SERVER_TYPE=3\nRECONNECT_TIMEOUT=7\nPORT=2300\n"
      "SERVER=192.168.100.200.and.more.text\n"
      "END_PAGE_ESC=\n"
      "LOG_FILE=/tmp/morva.log\nKOL_TR=2\nSHOW_SOCKET_ERROR=1\nSHOW_SCRIPT=1\n"
      "CLOSE_HALDEN_AFTER_EXEC=0\nPLINK_CONN=1\nEMUL_MORVA=4\n"
      "MORVA_TITLE=Склад\nSCREEN_WIDTH=132\nSCREEN_HEIGHT=43\n"
      "[dop_pars]\nTRANSLATE_PREV=1\nPRINT_WIN98=1\nREAD_KEY_NT=1\nIN_CODE_PAGE=866\n"
      "OUT_CODE_PAGE=1251\n");
  SessionSettings s;
  ReadMainSettings(ini, s);
  EXPECT_FALSE(s.showPicture);
  EXPECT_TRUE(s.noDelay);
  EXPECT_FALSE(s.restorePos);
  EXPECT_FALSE(s.savePos);
  EXPECT_EQ(s.startWindowStay, 2);
  EXPECT_EQ(s.serverType, kServerSession);
  EXPECT_EQ(s.reconnectTimeout, 7);
  EXPECT_EQ(s.port, 2300);
  // The 15 characters of the address plus ".and" make 19; the rest is cut without checking that an
  // address remains.
  EXPECT_EQ(s.server, "192.168.100.200.and");  // 19 characters
  // The default "12" must not replace a key that is there without text.
  EXPECT_EQ(s.endPageEsc, "");                 // present but empty
  EXPECT_EQ(s.logFile, "/tmp/morva.log");
  EXPECT_EQ(s.kolTr, 2);
  EXPECT_TRUE(s.showSocketError);
  EXPECT_TRUE(s.showScript);
  EXPECT_FALSE(s.closeHaldenAfterExec);
  EXPECT_TRUE(s.plinkConn);
  EXPECT_EQ(s.emulMorva, 4);
  EXPECT_EQ(s.morvaTitle, "Склад");
  EXPECT_EQ(s.screenWidth, 132);
  EXPECT_EQ(s.screenHeight, 43);
  EXPECT_TRUE(s.translatePrev);
  EXPECT_TRUE(s.printWin98);
  EXPECT_EQ(s.readKeyNt, 1);
  EXPECT_EQ(s.inCodePage, 866);
  EXPECT_EQ(s.outCodePage, 1251);
}

TEST(ReadExecString, KeepsAScriptTheSshPathMade) {
  const auto ini = platform::IniFile::Parse("[main]\nExec_string=~wabc`\n");
  SessionSettings s;
  // The first call finds an empty script and fills it; the second, after the assignment, must
  // leave the text alone.
  ReadExecString(ini, s);
  EXPECT_EQ(s.startScript, "~wabc`");
  s.startScript = "~wfrom-ssh`";
  ReadExecString(ini, s);
  EXPECT_EQ(s.startScript, "~wfrom-ssh`");
}

TEST(ReadDorneSettings, CutsEachValueToItsLength) {
  const auto ini = platform::IniFile::Parse(
      "[DORNE]\nSERVER_TYPE=1234567890AB\nVERSION=5\nNAMESPACE=USER\nPASSWORD=Пароль\n"
      "RECONNECT_TIMEOUT=30\nALIVE_TIME=60\nSTART_PROGRAM=^ZU\nBUFFERLEN=4096\n");
  const DorneSettings d = ReadDorneSettings(ini);
  // Twelve characters in the file, nine kept.
  EXPECT_EQ(d.serverType, "123456789");
  EXPECT_EQ(d.version, "5");
  EXPECT_EQ(d.nameSpace, "USER");
  // Six Cyrillic letters take 12 bytes in the UTF-8 input and 6 here, so this also shows the
  // conversion.
  EXPECT_EQ(d.password, "\xCF\xE0\xF0\xEE\xEB\xFC");  // 1251 bytes, as sent
  EXPECT_EQ(d.reconnectTimeout, "30");
  EXPECT_EQ(d.aliveTime, "60");
  EXPECT_EQ(d.startProgram, "^ZU");
  EXPECT_EQ(d.bufferLen, "4096");
}

TEST(ReadPlinkSettings, ReadsTheTunnelAndItsActions) {
  const auto ini = platform::IniFile::Parse(
      "[PLINK]\nSERVER=10.0.0.5\nPORT=22\nTELNET_PORT=23\nExec_string=~r:~w%login%`~w%pass%`\n"
      "login=ivan\npass=secret\nFR_LOCAL_PORT=6000\nDEF_ACTS=0\nHOSTKEY=SHA256:abc\n"
      "[PLINK_ACTION]\nACT_COUNT=2\nACTN1=Склад\nACT1=~wsklad`\nACTN2=Касса\nACT2=~wkassa`\n"
      "ACT_DEF=2\n");
  const PlinkSettings p = ReadPlinkSettings(ini);
  EXPECT_EQ(p.server, "10.0.0.5");
  EXPECT_EQ(p.port, 22);
  EXPECT_EQ(p.telnetPort, 23);
  // The reader leaves %login% and %pass% as they are; filling them in is not its work.
  EXPECT_EQ(p.execString, "~r:~w%login%`~w%pass%`");
  EXPECT_EQ(p.login, "ivan");
  EXPECT_EQ(p.pass, "secret");
  EXPECT_EQ(p.frLocalPort, 6000);
  EXPECT_FALSE(p.defActs);
  EXPECT_EQ(p.hostKey, "SHA256:abc");
  // ASSERT stops the test here when the size is wrong, before the indexing below could run past
  // the end.
  ASSERT_EQ(p.actions.size(), 2u);
  EXPECT_EQ(p.actions[0].caption, "Склад");
  EXPECT_EQ(p.actions[1].script, "~wkassa`");
  // Numbered from 1 like the keys, so 2 means actions[1].
  EXPECT_EQ(p.actDef, 2);
}

TEST(ReadPlinkSettings, DefaultsAndACountBeyondTheKeys) {
  // The section holds two keys, ACT_COUNT and ACTN1, so the count is capped at 2. Uncapped, the
  // loop would add two billion entries.
  const auto ini = platform::IniFile::Parse("[PLINK_ACTION]\nACT_COUNT=2000000000\nACTN1=a\n");
  const PlinkSettings p = ReadPlinkSettings(ini);
  EXPECT_EQ(p.frLocalPort, 5001);
  EXPECT_TRUE(p.defActs);
  EXPECT_EQ(p.port, 0);
  // An upper bound only: whether the second, textless action is kept is left open.
  EXPECT_LE(p.actions.size(), 2u);
}

TEST(BuiltInStartActions, HoldTheThreeScripts) {
  const auto& a = BuiltInStartActions();
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].caption, "Менеджер настроек");
  EXPECT_EQ(a[0].script, "~wd ^%xa`");
  EXPECT_EQ(a[1].caption, "Менеджер данных");
  EXPECT_EQ(a[1].script, "~wd ^%xn`");
  EXPECT_EQ(a[2].caption, "Редактор программ");
  EXPECT_EQ(a[2].script, "~wd Lkd^%iMC(\"def_user\")`");
  // The backslashes in the literal above only escape the quotes for C++; the script itself must
  // hold none.
  EXPECT_EQ(a[2].script.find('\\'), std::string::npos);
}

}  // namespace
}  // namespace terminal::session
