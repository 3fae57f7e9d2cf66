/*
 * Checks how the locale variables select the language of the help text. Each case sets or unsets
 * all three variables, then asks RussianMessages and LocalUsage, which must agree.
 */
#include "platform/info_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/scoped_env.h"

namespace {

// The locale for messages as the C library takes it: LC_ALL over
// LC_MESSAGES over LANG, an empty one as not set.
TEST(InfoOptions, HelpLanguageFollowsTheLocaleForMessages) {
  // A null pointer stands for an unset variable and "" for one that is set but empty; both must
  // let the next variable decide. The row with "C" over two Russian values shows that a
  // non-Russian answer also ends the search.
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    bool russian;
  } cases[] = {
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "ru_RU.UTF-8", true},
      {nullptr, nullptr, "ru", true},
      {nullptr, nullptr, "en_US.UTF-8", false},
      {nullptr, nullptr, "C.UTF-8", false},
      {nullptr, "ru_RU.UTF-8", "en_US.UTF-8", true},
      {nullptr, "C", "ru_RU.UTF-8", false},
      {"ru_UA.UTF-8", "C", "en_US.UTF-8", true},
      {"C", "ru_RU.UTF-8", "ru_RU.UTF-8", false},
      {"", "", "ru_RU.KOI8-R", true},
      {"", "POSIX", "ru_RU.UTF-8", false},
  };
  const platform::UsageText usage{"справка\n", "help\n"};
  for (const Case& c : cases) {
    tests::ScopedEnv env;
    for (auto [name, value] :
         {std::pair{"LC_ALL", c.lcAll}, {"LC_MESSAGES", c.lcMessages}, {"LANG", c.lang}}) {
      if (value)
        env.Set(name, value);
      else
        env.Unset(name);
    }
    // Names the failing case; "-" replaces a null pointer, which must not be appended to a
    // std::string.
    const std::string where = std::string("LC_ALL=") + (c.lcAll ? c.lcAll : "-") +
                              " LC_MESSAGES=" + (c.lcMessages ? c.lcMessages : "-") +
                              " LANG=" + (c.lang ? c.lang : "-");
    EXPECT_EQ(platform::RussianMessages(), c.russian) << where;
    EXPECT_EQ(platform::LocalUsage(usage), c.russian ? "справка\n" : "help\n") << where;
  }
}

}  // namespace
