/*
 * Checks ConnectDialog without any window: the order in which missing fields are named, how the
 * settings fill fields and caption, and which start action is preselected. FullPlink gives
 * settings that pass the check as they are, and the tests change single values from there.
 */
#include "terminal/session/connect_dialog.h"

#include <gtest/gtest.h>

namespace terminal::session {
namespace {

PlinkSettings FullPlink() {
  PlinkSettings p;
  p.server = "10.0.0.5";
  p.port = 22;
  p.telnetPort = 23;
  p.login = "ivan";
  p.pass = "secret";
  return p;
}

TEST(ConnectDialog, NamesTheFirstEmptyFieldInItsOrder) {
  // Only the first fault is named: the second row lacks four values, yet the message is about the
  // login. "x22" fails on a non-digit, "70000" passes the length test but exceeds 65535, and both
  // are reported like an empty field.
  struct Case {
    ConnectDialog::Fields fields;
    const char* message;  // nullptr: accepted
  } cases[] = {
      {{"", "", "", "", ""}, "Введите поле 'IP Address:'"},
      {{"1.2.3.4", "", "", "", ""}, "Введите поле 'Login:'"},
      {{"1.2.3.4", "u", "", "22", "23"}, "Введите поле 'Password:'"},
      {{"1.2.3.4", "u", "p", "", "23"}, "Введите поле 'SSH port:'"},
      {{"1.2.3.4", "u", "p", "22", ""}, "Введите поле 'TELNETport:'"},
      {{"1.2.3.4", "u", "p", "x22", "23"}, "Введите поле 'SSH port:'"},
      {{"1.2.3.4", "u", "p", "22", "70000"}, "Введите поле 'TELNETport:'"},
      {{"1.2.3.4", "u", "p", "22", "23"}, nullptr},
  };
  for (const Case& c : cases) {
    ConnectDialog d(PlinkSettings{}, "");
    d.fields() = c.fields;
    const auto message = d.Submit();
    if (c.message) {
      ASSERT_TRUE(message.has_value());
      EXPECT_EQ(*message, c.message);
    } else {
      EXPECT_FALSE(message.has_value()) << *message;
    }
  }
}

TEST(ConnectDialog, TakesTheConfiguredValues) {
  ConnectDialog d(FullPlink(), "");
  EXPECT_TRUE(d.Complete());
  EXPECT_EQ(d.fields().address, "10.0.0.5");
  EXPECT_EQ(d.sshPort(), 22);
  EXPECT_EQ(d.telnetPort(), 23);
  EXPECT_FALSE(d.telnetPortVisible());
  EXPECT_EQ(d.caption(), "Введите параметры подключения");

  PlinkSettings partial = FullPlink();
  // A port of 0 leaves the field's text empty and the field visible, unlike the 23 above.
  partial.telnetPort = 0;
  partial.pass.clear();
  ConnectDialog ask(partial, "Склад");
  EXPECT_FALSE(ask.Complete());
  EXPECT_TRUE(ask.telnetPortVisible());
  EXPECT_EQ(ask.fields().telnetPort, "");
  EXPECT_EQ(ask.caption(), "Склад Введите параметры подключения");
}

TEST(ConnectDialog, OffersBuiltInActionsFirstAndPreselectsActDef) {
  PlinkSettings p = FullPlink();
  p.actions = {{"Склад", "~wsklad`"}, {"Касса", "~wkassa`"}};
  ConnectDialog builtIn(p, "");
  ASSERT_EQ(builtIn.actions().size(), 5u);
  EXPECT_EQ(builtIn.selectedAction(), 0);
  EXPECT_EQ(builtIn.actionScript(), "~wd ^%xa`");

  // The second configured action stands after the three built-in ones, at index 3 + 1 = 4.
  p.actDef = 2;
  ConnectDialog chosen(p, "");
  EXPECT_EQ(chosen.selectedAction(), 4);
  EXPECT_EQ(chosen.actionScript(), "~wkassa`");

  p.defActs = false;
  // 0 matches no position counted from 1, so without built-in actions nothing is selected.
  p.actDef = 0;
  ConnectDialog none(p, "");
  ASSERT_EQ(none.actions().size(), 2u);
  EXPECT_EQ(none.selectedAction(), -1);
  EXPECT_EQ(none.actionScript(), "");
}

}  // namespace
}  // namespace terminal::session
