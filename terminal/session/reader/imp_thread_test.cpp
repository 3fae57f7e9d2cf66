// The reader's parts that the case file cannot show: configuration and
// directory queries, send failures from either thread, the busy wait.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <fstream>
#include <set>
#include <thread>

#include "platform/paths.h"
#include "terminal/session/testing/interpreter_fixture.h"

namespace terminal::session {
namespace {

InterpreterFixture::Options Extended() {
  InterpreterFixture::Options o;
  o.extended = true;
  return o;
}

// The command table as the host sees it outside extended mode: the codes
// that act only in extended mode consume just their code byte, codes that
// are no command are ordinary stream bytes again.
TEST(CommandTable, ExtendedOnlyCodesAndNonCommandsOutsideExtendedMode) {
  const std::set<int> extendedOnly = {2,  3,  4,  7,  8,  9,  10, 11, 28, 29,  34, 36,
                                      50, 51, 61, 62, 63, 64, 70, 71, 72, 103, 104};
  const std::set<int> always = {1, 49, 54, 56, 57, 105, 106};
  const CommandTable table = StandardCommands();
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const CommandTable::Entry& e = table[std::uint8_t(code)];
    if (always.count(code)) {
      EXPECT_TRUE(e.handler && e.mode == CommandMode::Always);
      continue;
    }
    if (!extendedOnly.count(code)) {
      EXPECT_FALSE(e.handler);
      if (!IsPrintable(std::uint8_t(code), false)) continue;
    } else {
      EXPECT_TRUE(e.handler && e.mode == CommandMode::ExtendedOnly);
    }
    InterpreterFixture f(InterpreterFixture::Options{});
    f.link.blocks = {std::string(1, '\0') + char(code) + "z"};
    f.thread->Execute();
    EXPECT_EQ(f.screen.row_text(0, 0, 2),
              extendedOnly.count(code) ? std::string("z ") : std::string(1, char(code)) + "z");
    EXPECT_EQ(f.link.TakeSent(), "");
    EXPECT_FALSE(f.state.extended_mode.load());
  }
}

TEST(ConfigurationQuery, AnswersTheValueFromMorvaIni) {
  char dir[] = "/tmp/interp-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string ini = std::string(dir) + "/Morva.ini";
  std::ofstream(ini) << "[main]\nSERVER=10.1.2.3\nLONG=" << std::string(300, 'v') << "\n";
  InterpreterFixture f(Extended());
  f.settings.iniPath = ini;
  const std::string longKey(400, 'k');
  f.link.blocks = {std::string("\0\x47MAIN\x01server\0", 14),
                   std::string("\0\x47main\x01LONG\0", 12),
                   std::string("\0\x47main\x01missing\0", 15),
                   std::string("\0\x47main\x01", 7) + longKey + std::string("\0ok", 3)};
  std::vector<std::string> replies;
  f.link.beforeBlock = [&](std::size_t) { replies.push_back(f.link.TakeSent()); };
  f.thread->Execute();
  ASSERT_EQ(replies.size(), 5u);
  EXPECT_EQ(replies[1], "10.1.2.3\x1b");
  EXPECT_EQ(replies[2], std::string(255, 'v') + "\x1b");  // cut at 255
  EXPECT_EQ(replies[3], "\x1b");
  // A key longer than its buffer is cut; the rest up to its NUL is read
  // and dropped, and the text after it is text again.
  EXPECT_EQ(replies[4], "\x1b");
  EXPECT_EQ(f.screen.row_text(0, 0, 2), "ok");
  std::remove(ini.c_str());
  rmdir(dir);
}

TEST(DirectoryQuery, TemporaryDirectoryEndsInASeparator) {
  InterpreterFixture f(Extended());
  f.link.blocks = {std::string("\0\x48", 2)};
  f.thread->Execute();
  const std::string sent = f.link.TakeSent();
  EXPECT_EQ(sent, platform::TempDir() + "\x1b");
  EXPECT_EQ(sent[sent.size() - 2], '/');
}

TEST(SendFailure, OnTheReaderEndsTheSessionWithTheWriteError) {
  InterpreterFixture f(Extended());
  f.link.failSends = true;
  f.link.blocks = {std::string("\0\x38more", 6)};
  f.thread->Execute();
  EXPECT_TRUE(f.thread->ended());
  EXPECT_EQ(f.link.errors, std::vector<int>{4});
  EXPECT_EQ(f.frontEnd.closeMark(), kCloseWithoutAsking);
  EXPECT_EQ(f.screen.row_text(0, 0, 4), "    ");  // nothing after the failed reply
}

TEST(SendFailure, FromTheWindowIsShownOnceAndClosesTheWindow) {
  InterpreterFixture f(Extended());
  f.link.failSends = true;
  EXPECT_FALSE(f.thread->SendToHost("13\x1b"));
  EXPECT_FALSE(f.thread->SendToHost("14\x1b"));
  EXPECT_EQ(f.link.errors, std::vector<int>{4});
  EXPECT_EQ(f.frontEnd.closeMark(), kCloseWithoutAsking);
}

TEST(SendFailure, WhileStoppingIsNotShown) {
  InterpreterFixture f(Extended());
  f.link.failSends = true;
  f.thread->RequestStop();
  EXPECT_FALSE(f.thread->SendToHost("x"));
  EXPECT_TRUE(f.link.errors.empty());
  EXPECT_FALSE(f.frontEnd.closeMark().has_value());
}

// A line resumed while a command waits for its arguments: the new
// connection's bytes are not taken for them.
TEST(ResumedLine, AbandonsTheCommandInProgress) {
  struct Case {
    const char* name;
    std::string before;  // the last block on the old connection
    std::string x;       // where "AB" then stands on row 0
  };
  const Case cases[] = {
      {"cursor move without its row", std::string("\0\x07\x05", 3), "AB   "},
      {"Telnet command without its option", "xy\xff\xfd", "xyAB "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InterpreterFixture f(Extended());
    f.link.blocks = {c.before, "AB"};
    f.link.resumedAt = 1;
    f.thread->Execute();
    EXPECT_EQ(f.screen.row_text(0, 0, 5), c.x);
    EXPECT_EQ(f.link.TakeSent(), "") << "no answer to half a Telnet command";
  }
}

// The host goes away between two bytes of anything: the session ends once,
// with the read error, and what came before stays on the screen.
TEST(ReaderThread, EndsWithTheReadErrorWhenTheHostGoesAway) {
  const std::pair<const char*, std::string> cases[] = {
      {"after text", "abc"},
      {"inside a command's arguments", std::string("abc\0\x07\x05", 6)},
      {"inside a text argument", std::string("abc\0\x47"
                                             "SECTION",
                                             12)},
      {"inside a Telnet command", "abc\xff\xfb"},
  };
  for (const auto& [name, stream] : cases) {
    SCOPED_TRACE(name);
    InterpreterFixture f(Extended());
    f.link.blocks = {stream};
    f.thread->Start();
    f.core.Disconnect();  // joins: the receive after the block fails
    EXPECT_EQ(f.link.errors, std::vector<int>{3});
    EXPECT_EQ(f.frontEnd.closeMark(), kCloseWithoutAsking);
    EXPECT_EQ(f.screen.row_text(0, 0, 3), "abc");
    EXPECT_EQ(f.link.TakeSent(), "");
    EXPECT_TRUE(f.state.session_started.load());
  }
}

TEST(FlushSuppressed, KeepsTheReaderFromHandingTheScreenOver) {
  InterpreterFixture f(InterpreterFixture::Options{});
  f.thread->FlushSuppressed = true;
  f.link.blocks = {"abc", "def"};
  f.thread->Execute();
  EXPECT_TRUE(f.renderer.TakeRects().empty());
  EXPECT_EQ(f.screen.row_text(0, 0, 6), "abcdef");
  EXPECT_FALSE(f.screen.dirty_rect_clean());  // still to be drawn
}

TEST(UnexpectedFailure, InACommandEndsTheSessionSilently) {
  InterpreterFixture f(InterpreterFixture::Options{});
  f.commands.Register(0x41, CommandMode::Always,
                      [](HostCommand&) { throw std::runtime_error("broken handler"); });
  f.link.blocks = {std::string("x\0\x41y", 4), "more"};
  f.thread->Execute();
  EXPECT_TRUE(f.thread->ended());
  EXPECT_EQ(f.frontEnd.closeMark(), kCloseWithoutAsking);
  EXPECT_TRUE(f.link.errors.empty());
  EXPECT_TRUE(f.frontEnd.messages().empty());
  EXPECT_EQ(f.screen.row_text(0, 0, 2), "x ");
  EXPECT_EQ(f.link.next, 1u);  // nothing read after it
}

class CountingUi : public RecordingUi {
 public:
  void ProcessEvents() override { ++events; }
  std::atomic<int> events{0};
};

TEST(WaitWhileHostBusy, ReturnsOnceTheHostIsNoLongerBusy) {
  InterpreterFixture f(Extended());
  CountingUi ui;
  TImpThread reader(
      TImpThread::Parts{f.screen, f.link, f.frontEnd, f.settings, f.state, f.commands, &ui});
  reader.WaitWhileHostBusy();  // not busy: at once
  EXPECT_EQ(ui.events.load(), 0);
  f.state.SetHostBusy(true);
  std::thread host([&] {
    while (ui.events.load() < 2) std::this_thread::yield();
    reader.ClearHostBusy();
  });
  reader.WaitWhileHostBusy();
  host.join();
  EXPECT_FALSE(f.state.HostBusy());
  EXPECT_GE(ui.events.load(), 2);
}

}  // namespace
}  // namespace terminal::session
