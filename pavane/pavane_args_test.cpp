/*
 * Checks how argument words become settings, and how StartError then judges a version text and a
 * printer list. The parsing tests compare whole PavaneArgs fields, while the version table runs
 * each text through both ParseCallerVersion and StartError, so that the number and the decision
 * taken on it cannot drift apart.
 */
#include "pavane/pavane_args.h"

#include <gtest/gtest.h>

#include "pavane/pavane_start.h"

namespace pavane {
namespace {

TEST(PavaneArgsTest, FewerThanThreeArgumentsEndTheProgram) {
  EXPECT_FALSE(ParsePavaneArgs({}));
  EXPECT_FALSE(ParsePavaneArgs({"Print_Menu1", "3.7"}));
  EXPECT_TRUE(ParsePavaneArgs({"Print_Menu1", "3.7", "Software\\X"}));
}

TEST(PavaneArgsTest, TerminalCommandLine) {
  const auto a = ParsePavaneArgs(
      {"Print_Menu1", "3.7", "Software\\Vestrel\\Morva\\ver_5.4\\", "Печать~отчёта~~1", "1"});
  ASSERT_TRUE(a);
  EXPECT_EQ(a->mutexName, "Print_Menu1");
  EXPECT_TRUE(a->watchesMutex());
  EXPECT_EQ(a->versionText, "3.7");
  EXPECT_EQ(a->settingsKey, "Software\\Vestrel\\Morva\\ver_5.4\\");
  // Each tilde becomes one blank, so two in a row give two.
  EXPECT_EQ(a->caption, "Печать отчёта  1");
  EXPECT_FALSE(a->printMode);
  EXPECT_FALSE(a->fiveDevices);
}

TEST(PavaneArgsTest, NosinhroPrintModeFiveDevicesAndKeyWithBlanks) {
  const auto a = ParsePavaneArgs({"NOSINHRO", "3.7", "Software\\My~Key", "", "2", "2"});
  ASSERT_TRUE(a);
  EXPECT_FALSE(a->watchesMutex());
  // A key without a closing backslash gets one; the key in the test above already had one and
  // gains no second.
  EXPECT_EQ(a->settingsKey, "Software\\My Key\\");
  EXPECT_EQ(a->caption, "");
  EXPECT_TRUE(a->printMode);
  EXPECT_TRUE(a->fiveDevices);
}

TEST(PavaneArgsTest, ModeAndDevicesOtherThanTwo) {
  // "22" shows that the whole word is compared, not its first character.
  for (const char* value : {"1", "0", "22", "x", ""}) {
    const auto a = ParsePavaneArgs({"M", "3.7", "K", "C", value, value});
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->printMode) << value;
    EXPECT_FALSE(a->fiveDevices) << value;
  }
}

TEST(PavaneArgsTest, CallerVersion) {
  const struct {
    const char* text;
    double value;
    bool served;
  } cases[] = {
      {"3.7", 3.7, true},   {"3.6", 3.6, true},    {"5.4", 5.4, true},    {"4", 4.0, true},
      {"3.5", 3.5, false},  {"3.10", 3.1, false},  {"3.14", 3.14, false}, {"3.7.2", 3.7, true},
      {"3.6.9", 3.6, true}, {"3.5.9", 3.5, false}, {"abc", 0, false},     {"", 0, false},
      {"3,7", 0, false},    {"3.7x", 0, false},    {".", 0, false},       {"-3.7", -3.7, false},
      {"1e9", 0, false},    {"10.0", 10.0, true},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(ParseCallerVersion(c.text), c.value) << c.text;
    PavaneArgs args;
    args.versionText = c.text;
    // One printer is passed so that the outcome depends on the version alone. "3.10" reads as 3.1,
    // below 3.6, and is refused.
    EXPECT_EQ(StartError(args, {"Printer"}).empty(), c.served) << c.text;
    if (!c.served) {
      EXPECT_EQ(StartError(args, {"Printer"}), kVersionTooLow) << c.text;
    }
  }
}

TEST(PavaneArgsTest, NoPrinters) {
  PavaneArgs args;
  args.versionText = "3.7";
  EXPECT_EQ(StartError(args, {}), kNoPrinters);
  args.versionText = "3.5";
  EXPECT_EQ(StartError(args, {}), kVersionTooLow);  // the version is checked first
}

}  // namespace
}  // namespace pavane
