// A host stream means the same however the network cuts it into blocks:
// doubled 0xFF, Telnet commands, CR NUL and command frames split at every
// position (and into single bytes) leave the same screen and the same
// answers as the stream in one block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/session/session_settings.h"
#include "terminal/session/testing/interpreter_fixture.h"

namespace terminal::session {
namespace {

using Z = std::string;

struct Outcome {
  std::string screen, sent;
  int x = 0, y = 0;
  bool operator==(const Outcome& o) const {
    return screen == o.screen && sent == o.sent && x == o.x && y == o.y;
  }
};

void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "screen \"" << o.screen << "\" cursor " << o.x << "," << o.y << " sent " << o.sent.size()
      << " bytes";
}

Outcome RunSession(int serverType, const std::vector<std::string>& blocks) {
  InterpreterFixture::Options o;
  o.serverType = serverType;
  o.cols = 40;
  o.rows = 4;
  InterpreterFixture f(o);
  f.link.blocks = blocks;
  f.thread->Execute();
  Outcome out;
  for (int y = 0; y < o.rows; ++y) out.screen += f.screen.row_text(y) + "|";
  out.sent = f.link.TakeSent();
  out.x = f.screen.cursor().x;
  out.y = f.screen.cursor().y;
  return out;
}

struct StreamCase {
  const char* name;
  int serverType;
  std::string stream;    // as the host sends it, escaped for the server type
  std::string firstRow;  // up to the first blank
  std::string answers;   // Telnet answers sent back
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class StreamSplitTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamSplitTest, EveryCutGivesTheSameSession) {
  const StreamCase& c = GetParam();
  const Outcome whole = RunSession(c.serverType, {c.stream});
  EXPECT_EQ(whole.screen.substr(0, whole.screen.find(' ')), c.firstRow);
  EXPECT_EQ(whole.sent, c.answers);
  for (std::size_t cut = 1; cut < c.stream.size(); ++cut) {
    SCOPED_TRACE("cut after byte " + std::to_string(cut));
    EXPECT_EQ(RunSession(c.serverType, {c.stream.substr(0, cut), c.stream.substr(cut)}), whole);
  }
  std::vector<std::string> bytes;
  for (char b : c.stream) bytes.emplace_back(1, b);
  EXPECT_EQ(RunSession(c.serverType, bytes), whole) << "one byte a block";
}

// IAC WILL 1, IAC DO 31, IAC DO 24 ask for answers; IAC IAC is a data 0xFF,
// which the loop takes as IAC again; CR NUL is a bare CR; NUL 0x01 enters
// extended mode, in which 0xF5 is drawn.
const Z kTelnet =
    Z("AB\xff\xfb\x01"
      "C\xff\xfd\x1f"
      "D\xff\xfd\x18"
      "E\r\0"
      "F\r\n",
      19);
const Z kIacData = Z("x\xff\xff\xfb\x03y\xff\xff\xff\xfd\x1fz\r\0\r\0w", 18);
const Z kCommand =
    Z("a\r\0\0\x01"
      "b\xf5"
      "c\xff\xfb\x21"
      "d",
      12);

const Z kTelnetAnswers = "\xff\xfd\x01\xff\xfb\x1f\xff\xfc\x18";

INSTANTIATE_TEST_SUITE_P(
    Streams, StreamSplitTest,
    ::testing::Values(
        // CR NUL is a CR: F overwrites A.
        StreamCase{"TelnetHost", kServerTelnet, kTelnet, "FBCDE", kTelnetAnswers},
        StreamCase{"TelnetHostDoubledIac", kServerTelnet, kIacData, "wyz", "\xff\xfd\x03"},
        StreamCase{"TelnetHostCommand", kServerTelnet, kCommand,
                   "b\xf5"
                   "cd",
                   "\xff\xfd\x21"},
        StreamCase{"SessionServer", kServerSession, kTelnet, "FBCDE", kTelnetAnswers},
        StreamCase{"SessionServerDoubledIac", kServerSession, kIacData, "wyz", "\xff\xfd\x03"},
        StreamCase{"SessionServerCommand", kServerSession, kCommand,
                   "b\xf5"
                   "cd",
                   "\xff\xfd\x21"},
        // The Dorne server sends NUL as NUL: NUL F is a command frame.
        StreamCase{"DorneServer", kServerDorne, kTelnet, "ABCDE", kTelnetAnswers},
        StreamCase{"DorneServerCommand", kServerDorne, kCommand,
                   "b\xf5"
                   "cd",
                   "\xff\xfd\x21"}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace terminal::session
