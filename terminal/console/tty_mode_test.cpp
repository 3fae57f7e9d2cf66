// The terminal's raw mode and its restoration on every way out, and the
// decoder's protocols negotiated with a real pseudo-terminal: the probe
// program in a pseudo-terminal read by a terminal emulator.
#include "terminal/console/tty_mode.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <cstring>
#include <fstream>
#include <string>

#include "terminal/console/console_probe_session.h"
#include "terminal/console/tty_input_decoder.h"

namespace terminal::console {
namespace {

bool Raw(const termios& t) {
  return !(t.c_lflag & (ICANON | ECHO | ISIG)) && !(t.c_iflag & ICRNL) && !(t.c_oflag & OPOST);
}
// The settings a new pseudo-terminal has, as the probe found them.
bool Cooked(const termios& t) {
  return (t.c_lflag & (ICANON | ECHO | ISIG)) == (ICANON | ECHO | ISIG) && (t.c_iflag & ICRNL) &&
         (t.c_oflag & OPOST);
}

// Whether the process is stopped now (state T in /proc/PID/stat).
bool Stopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t end_of_name = line.rfind(')');
  return end_of_name != std::string::npos && line.compare(end_of_name + 2, 1, "T") == 0;
}

struct ExitCase {
  const char* command;  // typed into the probe, or empty to send `signal`
  int signal;
  int status;  // the exit status, or kAnyFailure
};

// A crash ends with its own signal, or as a sanitizer that reports it
// first ends the program (SIGABRT, or exit status 1).
constexpr int kAnyFailure = -1;

TEST(TtyModeTest, TheTerminalIsRestoredOnEveryWayOut) {
  const ExitCase cases[] = {
      {"quit", 0, 0},    // the normal end
      {"exit", 0, 3},    // exit() without unwinding: atexit
      {"", SIGTERM, 0},  // asked to end: the program's own loop ends
      {"", SIGHUP, 0},
      {"", SIGINT, 0},
      {"abort", 0, 128 + SIGABRT},  // crashes: restored, then the default action
      {"crash", 0, kAnyFailure},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.command[0] ? c.command : strsignal(c.signal));
    ProbeSession probe({"writer"});
    tests::PtyTerminal& term = probe.term();
    probe.Command("clear 7");
    probe.Command("show 80");
    ASSERT_GT(probe.End(), 0);
    ASSERT_TRUE(Raw(term.Settings()));
    if (c.command[0])
      probe.Command(c.command);
    else
      kill(term.pid(), c.signal);
    const int status = term.WaitExit();
    if (c.status == kAnyFailure)
      EXPECT_GT(status, 0);
    else
      EXPECT_EQ(status, c.status);
    EXPECT_TRUE(Cooked(term.Settings()));
    EXPECT_FALSE(term.AltScreen());
    EXPECT_TRUE(term.CursorVisible());
    EXPECT_EQ(term.CursorShape(), 1);
  }
}

TEST(TtyModeTest, AStopPutsTheTerminalBackAndTheContinueRedrawsTheScreen) {
  ProbeSession probe({"writer"});
  tests::PtyTerminal& t = probe.term();
  probe.Command("clear 7");
  probe.Command("put 3 4 30 " + Hex("kept"));
  ASSERT_GT(probe.End(), 0);
  kill(t.pid(), SIGTSTP);
  ASSERT_TRUE(t.PumpUntil([&] { return !t.AltScreen() && Stopped(t.pid()); }));
  EXPECT_TRUE(Cooked(t.Settings()));
  kill(t.pid(), SIGCONT);
  ASSERT_GT(probe.WaitAck("continued:"), 0);
  EXPECT_TRUE(t.AltScreen());
  EXPECT_TRUE(Raw(t.Settings()));
  EXPECT_EQ(t.RowText(4), "   kept");
  EXPECT_EQ(t.Cell(3, 4).bg, 4);
  probe.Command("quit");
  EXPECT_EQ(t.WaitExit(), 0);
  EXPECT_TRUE(Cooked(t.Settings()));
}

TEST(TtyModeDecoderTest, RawModePassesEveryKeyByteAndModifyOtherKeysIsChosen) {
  ProbeSession probe({"decoder"});
  tests::PtyTerminal& t = probe.term();
  // libvterm answers the device attributes but not the keyboard query.
  ASSERT_TRUE(t.PumpUntil([&] { return t.Output().find("\x1b[>4;2m") != std::string::npos; }));
  t.Send("\x03\x1a\x11\r\x1b[27;8;97~");
  const std::string expected = "<key 67 4 3><key 90 4 26><key 81 4 17><key 13 0 13><key 65 21 1>";
  EXPECT_TRUE(t.PumpUntil([&] { return t.Output().find(expected) != std::string::npos; }))
      << testing::PrintToString(t.Output());
  kill(t.pid(), SIGTERM);
  EXPECT_EQ(t.WaitExit(), 0);
  EXPECT_NE(t.Output().find(TtyInputDecoder::stop_sequence()), std::string::npos);
}

TEST(TtyModeDecoderTest, ATerminalThatAnswersTheQueryGetsTheKittyProtocol) {
  ProbeSession probe({"decoder"}, ProbeSession::Terminal::Kitty);
  tests::PtyTerminal& t = probe.term();
  ASSERT_TRUE(t.PumpUntil([&] { return t.Output().find("\x1b[>5u") != std::string::npos; }));
  t.Send("\x1b[112;7u\x1b[<0;3;4M\x1b[<0;3;4m\x1b[<0;3;4M");
  const std::string expected = "<key 80 5 16><mouse 0 1 2 3 0><mouse 0 0 2 3 0><mouse 1 1 2 3 0>";
  EXPECT_TRUE(t.PumpUntil([&] { return t.Output().find(expected) != std::string::npos; }))
      << testing::PrintToString(t.Output());
  EXPECT_EQ(t.Output().find("\x1b[>4;2m"), std::string::npos);
}

TEST(TtyModeDecoderTest, ALoneEscapeIsTheEscapeKey) {
  ProbeSession probe({"decoder"});
  tests::PtyTerminal& t = probe.term();
  ASSERT_TRUE(t.PumpUntil([&] { return t.Output().find("\x1b[>4;2m") != std::string::npos; }));
  t.Send("\x1b");
  EXPECT_TRUE(t.PumpUntil([&] { return t.Output().find("<key 27 0 27>") != std::string::npos; }));
}

}  // namespace
}  // namespace terminal::console
