// The output commands inside the real reader: bytes from the host in, the
// replies out, with the "ext" rule of the command table.
#include "terminal/print/print_file_commands.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "terminal/print/local_file.h"
#include "terminal/print/print_channel.h"
#include "terminal/print/status_line_message.h"
#include "terminal/print/testing/print_commands_fixture.h"
#include "terminal/session/testing/interpreter_fixture.h"
#include "tests/scoped_env.h"
#include "tests/temp_dir.h"

namespace terminal::print {
namespace {

using Z = std::string;

class ReaderOutputCommandsTest : public testing::PrintCommandsTest {
 protected:
  // Runs the reader over the blocks until the host goes away; returns what
  // was sent back.
  std::string Session(const std::vector<std::string>& blocks) {
    terminal::session::InterpreterFixture fx(terminal::session::InterpreterFixture::Options{});
    PrintChannel channel(host_, pages_, raw_, config_);
    ScreenOutputError flash(fx.screen, [&fx] { fx.thread->FlushScreen(); });
    OutputCommands commands(
        OutputCommandParts{channel, local_, [] { return std::string("Halden_Raw"); },
                           [&fx, this](char, std::string_view, std::string_view, std::string_view) {
                             // Another thread (the window) can take the screen meanwhile.
                             std::thread window([&] {
                               screenFreeDuringExchange_ = fx.screen.screen_lock().try_lock();
                               if (screenFreeDuringExchange_) fx.screen.screen_lock().unlock();
                             });
                             window.join();
                             return std::string("value\x1b");
                           },
                           nullptr, nullptr, nullptr,
                           [&flash, this](int code) {
                             errors_.push_back(code);
                             ShowOutputError(code, &flash);
                           },
                           nullptr});
    RegisterOutputCommands(fx.commands, commands);
    fx.link.blocks = blocks;
    fx.thread->Execute();
    screen_ = fx.screen.row_text(0);
    bottomRow_ = fx.screen.row_text(24);
    return fx.link.TakeSent();
  }

  std::vector<int> errors_;
  std::string screen_, bottomRow_;
  bool screenFreeDuringExchange_ = false;
};

TEST_F(ReaderOutputCommandsTest, CommandsAnswerInExtendedMode) {
  { std::ofstream(dir_ + "/IN.BIN", std::ios::binary) << Z("\x05\x41\xFB", 3); }
  const std::string sent = Session({
      Z("\0\x01", 2),  // extended mode
      Z("\0\x28"
        "NEW.TXT\0",
        10),  // 40: probe a bare name
      Z("\0\x29"
        "RIN.BIN\0",
        10),  // 41: open for reading
      Z("\0\x3c"
        "10\0",
        5),            // 60: raw read
      Z("\0\x2c", 2),  // 44: close
      Z("\0\x34", 2),  // 52: printer name
  });
  EXPECT_EQ(sent, Z("1\x1b"
                    "1\x1b"
                    "1\x01\x69\x41\x01\x97\x1b"
                    "Halden_Raw\x1b"));
  EXPECT_FALSE(local_.IsOpen());
}

TEST_F(ReaderOutputCommandsTest, OutsideExtendedModeOnlyTheCodeIsTaken) {
  const std::string sent =
      Session({Z("\0\x28"
                 "AB\0",
                 5)});
  EXPECT_EQ(sent, "") << "no probe";
  EXPECT_EQ(screen_.substr(0, 2), "AB") << "the arguments are ordinary text";
}

TEST_F(ReaderOutputCommandsTest, APrintJobAndTheOutOfOrderMessages) {
  const std::string sent = Session({
      Z("\0\x01", 2),
      Z("\0\x0c"
        "Doc\x1b"
        "COPIES=2\0",
        15),  // 12: open
      Z("\0\x0c"
        "Doc\x1b\0",
        7),  // 12 again: refused, no reply
      Z("\0\x20"
        "Total\r\n\x01\x95\x01\x96\0",
        14),
      Z("\0\x37", 2),          // 55: eject
      Z("\0\x0d\0", 3),        // 13: close (code CR, Telnet's NUL after it)
      Z("\0\x2a\x01\x01", 4),  // 42 without a file
  });
  EXPECT_EQ(sent, "1FONT_NAME=#FONT_SIZE=8\x1b");
  EXPECT_EQ(host_.errors, std::vector<int>{12});
  EXPECT_EQ(errors_, std::vector<int>{42});
  ASSERT_EQ(pages_.lines.size(), 2u);
  EXPECT_EQ(pages_.lines[1].text, "12");
  EXPECT_EQ(bottomRow_, std::string(80, ' ')) << "the bottom row got its cells back";
}

TEST_F(ReaderOutputCommandsTest, LongCommandsLetTheWindowDraw) {
  const std::string sent = Session({Z("\0\x01", 2), Z("\0\x3a"
                                                      "2K\x1bN\x1b\0",
                                                      9)});
  EXPECT_EQ(sent, "value\x1b");
  EXPECT_TRUE(screenFreeDuringExchange_) << "the registry exchange waits without the screen lock";
}

}  // namespace
}  // namespace terminal::print
