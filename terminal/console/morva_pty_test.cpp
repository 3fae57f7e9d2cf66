// morva as a person's terminal window runs it: in a pseudo-terminal whose
// output a terminal emulator reads back, against a host on 127.0.0.1 that
// the test plays byte by byte.
#include "terminal/console/morva_terminal_fixture.h"

namespace {

using namespace morva_testing;

TEST_F(MorvaTerminal, ShowsTheBannerAndTheTitleWhileConnecting) {
  Start("MORVA_TITLE=Касса\n");
  host();
  ASSERT_TRUE(ScreenShows(23, "Connecting to 127.0.0.1..."));
  EXPECT_EQ(term().RowText(5), std::string(31, ' ') + "Telnet for Halden");
  EXPECT_EQ(term().Title(), "Касса  Morva 3.14 to 127.0.0.1:" + std::to_string(host_.port()));
  EXPECT_TRUE(term().AltScreen());
}

TEST_F(MorvaTerminal, DrawsTextInTheConsoleColours) {
  Start();
  EnterExtendedMode();
  // Clear in attribute 7, then yellow on blue at column 3, row 2; red on
  // green after it.
  host().Send(std::string("\0\x02\0\x07\x03\x02\0\x04\x1e", 9) + Cp866("Жёлтый") +
              std::string("\0\x04\x24", 3) + "R");
  ASSERT_TRUE(ScreenShows(1, "ЖёлтыйR"));
  const tests::VtCell yellow = term().Cell(2, 1);
  EXPECT_EQ(yellow.text, "Ж");
  EXPECT_EQ(yellow.fg, 11);  // bright yellow
  EXPECT_EQ(yellow.bg, 4);   // blue
  const tests::VtCell red = term().Cell(8, 1);
  EXPECT_EQ(red.fg, 1);
  EXPECT_EQ(red.bg, 2);
}

TEST_F(MorvaTerminal, ScrollsWhenTheHostWritesPastTheLastRow) {
  Start();
  std::string lines;
  for (int i = 1; i <= 30; ++i) lines += "line " + std::to_string(i) + "\r\n";
  host().Send(lines + "end");
  ASSERT_TRUE(ScreenShows(kRows - 1, "end"));
  EXPECT_EQ(term().RowText(kRows - 2), "line 30");
  EXPECT_EQ(term().RowText(0), "line 7");
}

TEST_F(MorvaTerminal, ResizeKeepsTheCellsAndTellsTheHostInExtendedMode) {
  Start();
  EnterExtendedMode();
  host().Send(std::string("\0\x07\x01\x01", 4) + "keep");
  ASSERT_TRUE(ScreenShows(0, "keep"));
  term().Resize(100, 30);
  ASSERT_TRUE(host().Expect("-9\x1b", kWait));
  host().Send(std::string("\0\x3d", 2));
  ASSERT_TRUE(host().Expect("100,30\x1b", kWait));
  host().Send(std::string("\0\x07\x63\x1e", 4) + "Z");
  ASSERT_TRUE(ScreenShows(29, "Z"));
  EXPECT_EQ(term().RowText(0), "keep");
}

// SCREEN_WIDTH and SCREEN_HEIGHT ask the terminal for that size only when
// both are set; the screen keeps the terminal's size (the emulator here
// does not follow the order).
struct SizeCase {
  const char* name;
  const char* settings;
  const char* size;
  bool order;
};

class MorvaScreenSize : public MorvaTerminal, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(MorvaScreenSize, NeedsBothValues) {
  const SizeCase& c = GetParam();
  Start(c.settings);
  host();
  // The order goes out before the banner is drawn.
  ASSERT_TRUE(ScreenShows(5, "Telnet for Halden"));
  EXPECT_EQ(term().Output().find("\x1b[8;30;100t") != std::string::npos, c.order);
  EnterExtendedMode();
  host().Send(std::string("\0\x3d", 2));
  EXPECT_TRUE(host().Expect(std::string(c.size) + "\x1b", kWait));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, MorvaScreenSize,
    ::testing::Values(SizeCase{"Both", "SCREEN_WIDTH=100\nSCREEN_HEIGHT=30\n", "80,25", true},
                      SizeCase{"HeightZero", "SCREEN_WIDTH=80\nSCREEN_HEIGHT=0\n", "80,25", false},
                      SizeCase{"Neither", "", "80,25", false}),
    [](const auto& info) { return std::string(info.param.name); });

// OUT_CODE_PAGE 866: the terminal reads code page 866, so cells go out as
// their bytes and typed bytes are taken as code page 866.
TEST_F(MorvaTerminal, CodePage866TerminalGetsAndSendsTheBytesUnchanged) {
  Start("[DOP_PARS]\nOUT_CODE_PAGE=866\n");
  EnterExtendedMode();
  host().Send(std::string("\0\x07\x01\x01", 4) + Cp866("Жя"));
  ASSERT_TRUE(
      term().PumpUntil([&] { return term().Output().find(Cp866("Жя")) != std::string::npos; }));
  EXPECT_EQ(term().Output().find("Ж"), std::string::npos);
  EXPECT_TRUE(Sends(Cp866("я"), std::string("+\xef\x1b")));
}

TEST_F(MorvaTerminal, CursorShapesFollowTheHostsSizes) {
  Start();
  EnterExtendedMode();
  const struct {
    char code;
    bool visible;
    int shape;  // 1 block, 2 underline
    bool blink;
  } cases[] = {
      {9, true, 2, false}, {11, true, 1, true}, {10, true, 1, false}, {8, false, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.code));
    // The command, then a reply to know it has been drawn.
    host().Send(std::string("\0", 1) + c.code + std::string("\0\x3e", 2));
    ASSERT_TRUE(host().Expect("3.14\x1b", kWait));
    EXPECT_TRUE(term().PumpUntil([&] {
      return term().CursorVisible() == c.visible &&
             (!c.visible || (term().CursorShape() == c.shape && term().CursorBlink() == c.blink));
    }));
  }
}

TEST_F(MorvaTerminal, HoldsItsMutexForTheWholeRun) {
  Start();
  host();
  ASSERT_TRUE(ScreenShows(5, "Telnet for Halden"));
  const std::string name = "Morva:" + std::to_string(term().pid());
  EXPECT_TRUE(platform::NamedMutex::IsHeld(name));
  host().Close();
  EXPECT_EQ(term().WaitExit(), 0);
  EXPECT_FALSE(platform::NamedMutex::IsHeld(name));
}

// RESTORE_POS: the placement stored by an earlier run becomes the
// terminal's window orders.
TEST_F(MorvaTerminal, RestoresTheStoredWindowPlacement) {
  {
    platform::SettingsStore store(dir_.File("registry.sqlite"));
    platform::RegIni ini(store, ::print::style::SettingsKey(::print::style::kConsoleVersion));
    for (auto [ident, value] : {std::pair{"Left", 10},
                                {"Top", 20},
                                {"Right", 650},
                                {"Bottom", 420},
                                {"showCmd", 1},
                                {"flags", 0}})
      ini.WriteInteger("MorvaWindow", ident, value);
  }
  Start();
  host();
  ASSERT_TRUE(ScreenShows(5, "Telnet for Halden"));
  EXPECT_NE(term().Output().find("\x1b[3;10;20t\x1b[4;400;640t"), std::string::npos);
}

struct KeyCase {
  const char* name;
  bool kitty;
  bool extended;
  std::string typed;     // bytes the terminal sends for the keys
  std::string expected;  // what reaches the host
};

class MorvaKeys : public MorvaTerminal, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(MorvaKeys, SendTheConsoleMessages) {
  const KeyCase& c = GetParam();
  Start("", c.kitty);
  host();
  ASSERT_TRUE(ScreenShows(5, "Telnet for Halden"));
  if (c.kitty) {
    // The decoder has taken the protocol once the terminal answered.
    ASSERT_TRUE(
        term().PumpUntil([&] { return term().Output().find("\x1b[>5u") != std::string::npos; }));
  }
  if (c.extended) EnterExtendedMode();
  if (c.expected.empty())
    EXPECT_EQ(Typed(c.typed, c.extended), "");
  else
    EXPECT_TRUE(Sends(c.typed, c.expected));
}

const KeyCase kKeyCases[] = {
    {"PlainEscSendsNothing", false, false, "\x1b", ""},
    {"PlainYaSends239", false, false, "я", "\xef"},
    {"PlainDoubleLineSendsNothing", false, false, "═", ""},
    {"PlainUpArrow", false, false, "\x1b[A", "\x1b[A"},
    {"PlainDelete", false, false, "\x1b[3~", "\x7f"},
    {"PlainEnterAndBackspace", false, false, "\r\x7f", "\r\x08"},
    {"ExtendedCtrlF1", false, true, "\x1b[1;5P", "58\x1b"},
    {"ExtendedShiftCtrlF1", false, true, "\x1b[1;6P", "104\x1b"},
    {"ExtendedYa", false, true, "я", std::string("+\xef\x1b")},
    {"ExtendedEsc", false, true, "\x1b", "-1\x1b"},
    {"ExtendedCtrlLeftWinsOverAlt", false, true, "\x1b[1;7D", "78\x1b"},
    {"KittyPlainEscSendsNothing", true, false, "\x1b[27u", ""},
    {"KittyExtendedEsc", true, true, "\x1b[27u", "-1\x1b"},
    {"KittyExtendedCtrlF1", true, true, "\x1b[1;5P", "58\x1b"},
    {"KittyExtendedShiftCtrlF1", true, true, "\x1b[1;6P", "104\x1b"},
    {"KittyExtendedCtrlA", true, true, "\x1b[97;5u", "1\x1b"},
};

INSTANTIATE_TEST_SUITE_P(Keys, MorvaKeys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MorvaTerminal, ShiftCtrlAltTogglesExtendedMode) {
  Start();
  host();
  ASSERT_TRUE(ScreenShows(5, "Telnet for Halden"));
  // Shift+Ctrl+Alt+F1 (xterm modifier 8) enters extended mode; Esc then
  // sends its code.
  EXPECT_TRUE(Sends("\x1b[1;8P\x1b[1;5P", "58\x1b"));
  EXPECT_EQ(Typed("\x1b[1;8P\x1b[1;5P", false), "");
}

TEST_F(MorvaTerminal, MouseReportsFollowTheHostsMode) {
  Start();
  EnterExtendedMode();
  // mouse_report_mode 0: a click sends nothing.
  EXPECT_EQ(Typed("\x1b[<0;10;5M\x1b[<0;10;5m", true), "");
  // '1': press and release, one message per wheel step, no movement.
  host().Send(
      std::string("\0\x3f"
                  "1\0\x3e",
                  5));
  ASSERT_TRUE(host().Expect("3.14\x1b", kWait));
  EXPECT_EQ(Typed("\x1b[<0;20;5M\x1b[<0;20;5m\x1b[<35;11;5M"
                  "\x1b[<64;3;3M\x1b[<64;3;3M\x1b[<65;3;3M",
                  true),
            "-11#1#20#5\x1b-11#0#20#5\x1b"
            "100\x1b"
            "100\x1b"
            "101\x1b");
  // A second press on the same cell soon after is a double click.
  EXPECT_EQ(Typed("\x1b[<0;30;7M\x1b[<0;30;7m\x1b[<0;30;7M\x1b[<0;30;7m", true),
            "-11#1#30#7\x1b-11#0#30#7\x1b-12#30#7\x1b-11#0#30#7\x1b");
  // '2' adds movement; the right button alone is 'R'.
  host().Send(
      std::string("\0\x3f"
                  "2\0\x3e",
                  5));
  ASSERT_TRUE(host().Expect("3.14\x1b", kWait));
  EXPECT_EQ(Typed("\x1b[<35;11;6M\x1b[<2;11;6M", true), "-13#11#6\x1b-11#R#11#6\x1b");
  // Command 1 clears the mode again.
  host().Send(std::string("\0\x01\0\x3e", 4));
  ASSERT_TRUE(host().Expect("3.14\x1b", kWait));
  EXPECT_EQ(Typed("\x1b[<0;10;5M\x1b[<0;10;5m", true), "");
}

TEST_F(MorvaTerminal, CellTransferCodesAreTextAfterNul) {
  Start();
  EnterExtendedMode();
  host().Send(std::string("\0\x07\x01\x03", 4) + std::string("\0\x64", 2) + "ef");
  ASSERT_TRUE(ScreenShows(2, "def"));
}

TEST_F(MorvaTerminal, KeysWaitWhileTheHostIsBusy) {
  Start();
  EnterExtendedMode();
  host().Send(std::string("\0\x32", 2));
  ASSERT_TRUE(host().Expect("999\x1b", kWait));
  term().Send("a");
  // Whatever the terminal sent before its answer to 62 came while busy.
  host().Send(std::string("\0\x3e", 2));
  auto before = host().ReadUntil("3.14\x1b", kWait);
  ASSERT_TRUE(before.has_value());
  EXPECT_EQ(*before, "");
  host().Send(std::string("\0\x33", 2));
  EXPECT_TRUE(host().Expect("+a\x1b", kWait));
}

// A size change is an input event too: while the host is busy it waits
// for 51 with the keys.
TEST_F(MorvaTerminal, ASizeChangeWaitsWhileTheHostIsBusy) {
  Start();
  EnterExtendedMode();
  host().Send(std::string("\0\x32", 2));
  ASSERT_TRUE(host().Expect("999\x1b", kWait));
  term().Resize(100, 30);
  term().Send("a");
  // Let the input thread see the signal before the host asks for more.
  std::this_thread::sleep_for(300ms);
  host().Send(std::string("\0\x3e", 2));
  auto before = host().ReadUntil("3.14\x1b", kWait);
  ASSERT_TRUE(before.has_value());
  EXPECT_EQ(*before, "");
  // Both go out once the host is ready (in the order the terminal saw
  // them, which the signal and the key do not fix).
  host().Send(std::string("\0\x33", 2));
  EXPECT_TRUE(host().Expect("-9\x1b", kWait));
  EXPECT_TRUE(host().received().find("+a\x1b") != std::string::npos ||
              host().Expect("+a\x1b", kWait));
}

TEST_F(MorvaTerminal, TerminalIsRestoredAfterSigterm) {
  Start();
  host();
  ASSERT_TRUE(ScreenShows(5, "Telnet for Halden"));
  ASSERT_EQ(term().Settings().c_lflag & ICANON, 0u);
  ::kill(term().pid(), SIGTERM);
  EXPECT_GE(term().WaitExit(), 0);
  EXPECT_FALSE(term().AltScreen());
  EXPECT_TRUE(term().CursorVisible());
  const termios t = term().Settings();
  EXPECT_NE(t.c_lflag & ICANON, 0u);
  EXPECT_NE(t.c_lflag & ECHO, 0u);
  EXPECT_EQ(term().Output().rfind("\x1b[?1006l"), term().Output().rfind("\x1b[?1006"));
}

// The state letter of a process (R, S, T, ...), '?' when it cannot be read.
char ProcessState(pid_t pid) {
  const std::string stat = tests::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

TEST_F(MorvaTerminal, AStopGivesTheTerminalBackAndTheContinueDrawsTheScreenAgain) {
  Start();
  EnterExtendedMode();
  host().Send(std::string("\0\x07\x05\x03", 4) + "keep");
  ASSERT_TRUE(ScreenShows(2, "keep"));
  ::kill(term().pid(), SIGTSTP);
  ASSERT_TRUE(term().PumpUntil([&] { return !term().AltScreen(); }));
  // Continued only once it has stopped: a continue before the stop would
  // leave it stopped.
  ASSERT_TRUE(term().PumpUntil([&] { return ProcessState(term().pid()) == 'T'; }));
  ::kill(term().pid(), SIGCONT);
  ASSERT_TRUE(term().PumpUntil([&] { return term().AltScreen(); }));
  EXPECT_TRUE(ScreenShows(2, "keep"));
  EXPECT_TRUE(Sends("\x1b[1;5P", "58\x1b"));
}

TEST_F(MorvaTerminal, TerminalIsRestoredWhenTheHostDropsTheLine) {
  Start();
  host();
  ASSERT_TRUE(ScreenShows(5, "Telnet for Halden"));
  host().Close();
  EXPECT_EQ(term().WaitExit(), 0);
  EXPECT_FALSE(term().AltScreen());
  EXPECT_NE(term().Settings().c_lflag & ICANON, 0u);
}

// A start that fails writes nothing into the stored settings and ends
// with a failure status.
TEST_F(MorvaTerminal, AMissingIniIsShownInABox) {
  const std::string key = ::print::style::SettingsKey(::print::style::kConsoleVersion);
  {
    platform::SettingsStore store(dir_.File("registry.sqlite"));
    platform::RegIni ini(store, key);
    ini.WriteInteger("MorvaWindow", "showCmd", 3);
    ini.WriteInteger("MorvaWindow", "Right", 777);
  }
  term_ = std::make_unique<tests::PtyTerminal>(
      std::vector<std::string>{platform::ExecutableDir() + "morva", dir_.File("absent.ini")}, kCols,
      kRows);
  ASSERT_TRUE(term().PumpUntil([&] {
    for (int row = 0; row < kRows; ++row)
      if (term().RowText(row).find("Не найден INI файл!") != std::string::npos) return true;
    return false;
  }));
  term().Send("\r");
  EXPECT_GT(term().WaitExit(), 0);
  EXPECT_FALSE(term().AltScreen());
  platform::SettingsStore store(dir_.File("registry.sqlite"));
  platform::RegIni ini(store, key);
  EXPECT_EQ(ini.ReadInteger("MorvaWindow", "showCmd", 0), 3);
  EXPECT_EQ(ini.ReadInteger("MorvaWindow", "Right", 0), 777);
}

// The Dorne server: a wrong password in Morva.ini, the password asked for in
// a box; then the broken line, restored from the reconnect box.
TEST_F(MorvaTerminal, DialogsAskForThePasswordAndRestoreTheLine) {
  std::mutex m;
  std::condition_variable cv;
  bool drop = false, done = false;
  testhost::DorneServer dorne("demo", [&](testhost::Peer& peer, int index) {
    peer.Send(index == 0 ? "hello" : "again");
    std::unique_lock<std::mutex> g(m);
    cv.wait(g, [&] { return done || (index == 0 && drop); });
  });
  std::ofstream(dir_.File("Morva.ini"))
      << "[main]\nSERVER=127.0.0.1\nPORT=" << dorne.loginPort()
      << "\nSERVER_TYPE=2\nKOL_TR=1\nNO_DALAY=1\nSHOW_PICTURE=0\nSAVE_POS=0\n"
      << "[DORNE]\nPASSWORD=wrong\nSTART_PROGRAM=^X\n";
  term_ = std::make_unique<tests::PtyTerminal>(
      std::vector<std::string>{platform::ExecutableDir() + "morva", dir_.File("Morva.ini")}, kCols,
      kRows);
  auto shown = [&](const std::string& text) {
    return term().PumpUntil([&] {
      for (int row = 0; row < kRows; ++row)
        if (term().RowText(row).find(text) != std::string::npos) return true;
      return false;
    });
  };
  ASSERT_TRUE(shown("Не верный пароль!"));
  // A resize while the box is up waits for its end.
  term().Resize(90, 28);
  term().Send("\r");
  ASSERT_TRUE(shown("Введите пароль для подключения"));
  term().Send("demo");
  ASSERT_TRUE(shown("[****"));
  term().Send("\r");
  ASSERT_TRUE(shown("hello"));
  EXPECT_EQ(dorne.passwords().back(), "demo");

  {
    std::lock_guard<std::mutex> g(m);
    drop = true;
  }
  cv.notify_all();
  ASSERT_TRUE(shown("Связь с сервером прервана, пытаемся восстановить..."));
  EXPECT_TRUE(shown("[ Делать сейчас ]"));
  term().Send("\r");  // "Делать сейчас": the next tick tries at once
  ASSERT_TRUE(shown("again"));
  {
    std::lock_guard<std::mutex> g(m);
    done = true;
  }
  cv.notify_all();
}

}  // namespace
