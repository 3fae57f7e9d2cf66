/*
 * Checks argument parsing, the style key and the file lookup by calling the three functions with
 * literal arguments. Only the lookup test touches the disk, in a temporary folder it makes and
 * removes itself.
 */
#include "vidette/start_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace vidette {
namespace {

// Passes three of the eight arguments, so the other five must fall back to their defaults.
TEST(StartArguments, TerminalCommandLineDeletesFileAndBreaksAtEsc) {
  std::string error;
  const auto s =
      ParseStartArguments({"prev.txt", "Software\\Vestrel\\Morva\\ver_5.4\\", "3.7"}, &error);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->textFile, "prev.txt");
  EXPECT_EQ(s->styleKey, "Software\\Vestrel\\Morva\\ver_5.4\\");
  EXPECT_EQ(s->protocolVersion, "3.7");
  EXPECT_EQ(s->watchMutex, "");
  EXPECT_FALSE(s->silent);
  EXPECT_FALSE(s->keepFile);
  EXPECT_EQ(s->pageBreak, 27);
}

TEST(StartArguments, AllEightArguments) {
  // The two flags use opposite words: "1" turns silent on, while "0" turns keepFile on. Code 12 is
  // the form feed. The error pointer may be null, and here nothing is reported through it.
  const auto s = ParseStartArguments(
      {"a.txt", "Software\\A~B", "3.7", "Morva:42", "Заголовок", "1", "0", "12"}, nullptr);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->styleKey, "Software\\A B\\");
  EXPECT_EQ(s->watchMutex, "Morva:42");
  EXPECT_EQ(s->title, "Заголовок");
  EXPECT_TRUE(s->silent);
  EXPECT_TRUE(s->keepFile);
  EXPECT_EQ(s->pageBreak, '\f');
}

TEST(StartArguments, WatchAndFlagsOnlyOnExactWords) {
  // "NoMorva" stands for no watching and leaves watchMutex empty. "yes" is not "1", and "1" in
  // seventh place is not "0", so both flags stay false.
  const auto s = ParseStartArguments({"a", "k", "v", "NoMorva", "", "yes", "1"}, nullptr);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->watchMutex, "");
  EXPECT_FALSE(s->silent);
  EXPECT_FALSE(s->keepFile);
}

TEST(StartArguments, BadPageBreakIsAnErrorNotACrash) {
  // The values fail at different checks: "x", "12a" and "-1" at a character that is no digit,
  // "256" at the range, "1000" at the length.
  for (const char* bad : {"x", "12a", "256", "-1", "1000"}) {
    std::string error;
    EXPECT_FALSE(ParseStartArguments({"a", "k", "v", "", "", "", "", bad}, &error)) << bad;
    // The message has to quote the refused argument.
    EXPECT_NE(error.find(bad), std::string::npos) << error;
  }
}

TEST(StyleKeyArgument, TildesBlanksAndBackslash) {
  struct Case {
    const char* arg;
    const char* key;
  };
  // A key that already ends in a backslash gets no second one, and the two blanks made from "~~"
  // are kept as a key.
  const Case cases[] = {
      {"Software\\A~B", "Software\\A B\\"},
      {"Software\\Vestrel\\Morva\\ver_5.4\\", "Software\\Vestrel\\Morva\\ver_5.4\\"},
      {"~", ""},
      {"", ""},
      {"~~", "  \\"},
  };
  for (const auto& c : cases) EXPECT_EQ(StyleKeyFromArgument(c.arg), c.key) << c.arg;
}

TEST(ResolveTextFile, ArgumentThenNameInWorkingDirectory) {
  char dir[] = "/tmp/vidette-resolve-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  const std::string d = dir;
  std::ofstream(d + "/prev.txt") << "x";
  // The working directory does not exist, so a match can only come from the argument itself.
  EXPECT_EQ(ResolveTextFile(d + "/prev.txt", "/nonexistent"), d + "/prev.txt");
  EXPECT_EQ(ResolveTextFile("C:\\TEMP\\prev.txt", d), d + "/prev.txt");
  EXPECT_EQ(ResolveTextFile("/elsewhere/prev.txt", d), d + "/prev.txt");
  EXPECT_EQ(ResolveTextFile("missing.txt", d), std::nullopt);
  EXPECT_EQ(ResolveTextFile("", d), std::nullopt);
  EXPECT_EQ(ResolveTextFile(d, d), std::nullopt);  // a folder is no text file
  std::filesystem::remove_all(d);
}

}  // namespace
}  // namespace vidette
