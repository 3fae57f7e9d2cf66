// The serial port through a real pseudo-terminal pair joined by socat.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "terminal/print/local_file.h"
#include "terminal/print/serial_params.h"

// Declared by hand because POSIX leaves this to the program; SetUp passes it to posix_spawnp so
// that socat inherits the test's environment.
extern char** environ;

namespace terminal::print {
namespace {

namespace fs = std::filesystem;

// Works in three passes: each text is parsed and compared, each expected value goes through a
// termios and back, and then malformed texts are refused.
TEST(SerialDefinitionTest, ParsesTheWindowsModeSyntax) {
  using P = SerialParity;
  using S = SerialStopBits;
  using F = SerialFlow;
  struct Case {
    const char* text;
    SerialParams want;
  } cases[] = {
      {"9600,n,8,1", {9600, P::None, 8, S::One, F::None}},
      {"19200,E,7,2", {19200, P::Even, 7, S::Two, F::None}},
      {"1200,o,8,1", {1200, P::Odd, 8, S::One, F::None}},
      {"2400,m,8,1", {2400, P::Mark, 8, S::One, F::None}},
      {"2400,s,8,1", {2400, P::Space, 8, S::One, F::None}},
      {"300,n,5,1.5", {300, P::None, 5, S::OneAndHalf, F::None}},
      {"96,n,8,1,x", {9600, P::None, 8, S::One, F::XonXoff}},
      {"115200,n,8,1,p", {115200, P::None, 8, S::One, F::Hardware}},
      {"4800", {4800, P::None, 8, S::One, F::None}},
      {" 9600 , e , 8 , 1 ", {9600, P::Even, 8, S::One, F::None}},
      {"COM1:9600,n,8,1", {9600, P::None, 8, S::One, F::None}},
      {"baud=38400 parity=e data=7 stop=2", {38400, P::Even, 7, S::Two, F::None}},
      {"baud=9600 octs=on dtr=on", {9600, P::None, 8, S::One, F::Hardware}},
  };
  for (const Case& c : cases) {
    auto got = ParseSerialDefinition(c.text);
    ASSERT_TRUE(got.has_value()) << c.text;
    EXPECT_TRUE(*got == c.want) << c.text;
  }
  // The round trip starts from a zeroed termios, so FillTermios has to set everything
  // ParamsFromTermios reads. Termios has one flag, CSTOPB, for longer stop bits: 1.5 and 2 are
  // told apart by the data bits, so "300,n,5,1.5" must come back as OneAndHalf and "19200,E,7,2"
  // as Two.
  for (const Case& c : cases) {
    termios t{};
    FillTermios(t, c.want);
    auto back = ParamsFromTermios(t);
    ASSERT_TRUE(back.has_value()) << c.text;
    EXPECT_TRUE(*back == c.want) << "termios round trip of " << c.text;
  }
  // Some of these are well formed and fail on a rule: 9601 is no known rate, 1.5 stop bits need 5
  // data bits and 2 refuse them, "parity=n" gives no baud rate, and ",x,7" adds a field after the
  // retry letter.
  for (const char* bad : {"", "fast", "9600,q,8,1", "9600,n,9,1", "9600,n,4,1", "9600,n,8,3",
                          "9600,n,8,1.5", "9600,n,5,2", "9601,n,8,1", "9600,n,8,1,z",
                          "9600,n,8,1,x,7", "parity=n", "baud=9600 speed=fast", "LPT1:9600"})
    EXPECT_FALSE(ParseSerialDefinition(bad).has_value()) << bad;
}

// socat joining two pseudo-terminals, linked as <dir>/A and <dir>/B.
class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/serial-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    a_ = dir_ + "/A";
    b_ = dir_ + "/B";
    const std::string left = "pty,raw,echo=0,link=" + a_;
    const std::string right = "pty,raw,echo=0,link=" + b_;
    // The array points into `left` and `right`, so both must live until the spawn has returned.
    // The null entry ends the list.
    std::vector<char*> argv = {const_cast<char*>("socat"), const_cast<char*>(left.c_str()),
                               const_cast<char*>(right.c_str()), nullptr};
    ASSERT_EQ(posix_spawnp(&socat_, "socat", nullptr, nullptr, argv.data(), environ), 0);
    // The spawn returns before socat has made its links, so this polls for them: 500 rounds of 10
    // ms, about 5 s at the longest.
    for (int i = 0; i < 500 && !(fs::exists(a_) && fs::exists(b_)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(a_) && fs::exists(b_)) << "socat did not make its pair";
    peer_ = ::open(b_.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(peer_, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(peer_, &t), 0);
    // Raw mode stops echo, line editing and CR/NL translation on the peer's side; any of them
    // would change the bytes the tests compare.
    cfmakeraw(&t);
    ASSERT_EQ(tcsetattr(peer_, TCSANOW, &t), 0);
  }
  // GoogleTest runs this even when an assertion in SetUp failed, so the peer and socat are each
  // checked before they are released.
  void TearDown() override {
    if (peer_ >= 0) ::close(peer_);
    StopSocat();
    fs::remove_all(dir_);
  }
  // Ends socat and reaps it, so no zombie stays behind. Clearing the pid makes a second call
  // harmless: the hang-up test stops socat itself and TearDown calls this again.
  void StopSocat() {
    if (socat_ > 0) {
      kill(socat_, SIGTERM);
      waitpid(socat_, nullptr, 0);
      socat_ = 0;
    }
  }

  // What the peer receives: `want` bytes, or less after 5 s of silence.
  std::string PeerReceive(std::size_t want) {
    std::string got;
    // A terminal read may return only part of what was sent, so pieces are gathered, with a fresh
    // 5 s wait before each. A read can also take more than `want`, which lets surplus bytes show
    // up in the caller's comparison.
    while (got.size() < want) {
      pollfd p{peer_, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) break;
      char buf[256];
      const ssize_t n = ::read(peer_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  // A short write counts as a failure. The fatal assertion leaves only this helper, not the test
  // that called it.
  void PeerSend(const std::string& bytes) {
    ASSERT_EQ(::write(peer_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // The line state of a device, read through a second descriptor.
  static termios StateOf(const std::string& path) {
    // Line settings belong to the device, not to a descriptor, so this sees what the port under
    // test has set. If the open fails, the state stays zeroed and its speed matches none of the
    // expected ones.
    termios t{};
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
      tcgetattr(fd, &t);
      ::close(fd);
    }
    return t;
  }

  std::string dir_, a_, b_;
  pid_t socat_ = 0;
  // -1 means closed, which keeps TearDown from closing a descriptor twice.
  int peer_ = -1;
};

TEST_F(SerialPortTest, OpensWithTheDefaultParametersAndAppliesNewOnes) {
  LocalFile port;
  ASSERT_TRUE(port.OpenLocalFile(a_, 'C'));
  EXPECT_EQ(port.localName(), a_) << "a device path is used unchanged";
  EXPECT_TRUE(port.IsSerial());
  EXPECT_EQ(port.readIntervalMs(), 200);
  termios t = StateOf(a_);
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_EQ(cfgetispeed(&t), B9600);
  EXPECT_FALSE(t.c_cflag & (CSTOPB | CMSPAR | CRTSCTS));
  EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL | IGNBRK | ISTRIP));
  EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_TRUE(t.c_cflag & CLOCAL);

  // A pseudo-terminal keeps speed, stop bits, the mark/space and odd flags
  // and the handshake; it always reports 8 data bits without parity.
  struct Case {
    const char* definition;
    speed_t speed;
    // The exact flags left after masking, not just a minimum. Parity enable and data size are left
    // out, since a pseudo-terminal doesn't keep them.
    tcflag_t cflags;
    tcflag_t iflags;
  } cases[] = {
      {"19200,e,7,2", B19200, CSTOPB, 0},    {"2400,m,8,1", B2400, CMSPAR | PARODD, 0},
      {"2400,s,8,1", B2400, CMSPAR, 0},      {"300,o,5,1.5", B300, CSTOPB | PARODD, 0},
      {"57600,n,8,1,p", B57600, CRTSCTS, 0}, {"1200,n,8,1,x", B1200, 0, IXON | IXOFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.definition);
    ASSERT_TRUE(port.SetSerialParams(c.definition));
    t = StateOf(a_);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    // Comparing for equality also catches flags left from the case before: "19200,e,7,2" sets
    // CSTOPB, and "2400,m,8,1" right after it must have cleared it.
    EXPECT_EQ(t.c_cflag & (CSTOPB | CMSPAR | PARODD | CRTSCTS), c.cflags);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), c.iflags);
  }
  EXPECT_FALSE(port.SetSerialParams("9600,x,8,1"));
  // B1200 is the speed of the last valid case in the table. The assignment is there because
  // cfgetospeed needs the address of a stored termios.
  EXPECT_EQ(cfgetospeed(&(t = StateOf(a_))), B1200) << "an invalid definition changes nothing";
}

// Covers both refusals: nothing open yet, and an open file that is not a terminal device.
TEST_F(SerialPortTest, SetSerialParamsNeedsAnOpenPort) {
  LocalFile f;
  EXPECT_FALSE(f.SetSerialParams("9600,n,8,1"));
  char tmpl[] = "/tmp/serial-file-XXXXXX";
  const int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ASSERT_TRUE(f.OpenLocalFile(tmpl, 'W'));
  EXPECT_FALSE(f.SetSerialParams("9600,n,8,1")) << "a plain file has no line parameters";
  f.CloseLocalFile();
  ::unlink(tmpl);
}

// A failed open must leave the object as if it had not been tried, with no name kept.
TEST_F(SerialPortTest, MissingPortDoesNotOpen) {
  LocalFile f;
  EXPECT_FALSE(f.OpenLocalFile(dir_ + "/nothing", 'c'));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.localName(), "");
}

TEST_F(SerialPortTest, BytesIncludingNulTravelBothWays) {
  LocalFile port;
  ASSERT_TRUE(port.OpenLocalFile(a_, 'C'));
  // The length is given because the text begins with a NUL and would otherwise be empty. 0x11 and
  // 0x13 are XON and XOFF, which flow control would swallow, and 0x0D would turn into 0x0A under
  // ICRNL.
  const std::string bytes("\x00\x41\x00\xFF\x0D\x0A\x11\x13\x1B\x7F", 10);
  EXPECT_EQ(port.WriteLocal(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
            bytes.size());
  EXPECT_EQ(port.WriteLineBreak(), 2u);
  EXPECT_EQ(PeerReceive(bytes.size() + 2), bytes + "\r\n");

  PeerSend(bytes);
  std::string got;
  unsigned char buf[64];
  // The bytes may arrive in several pieces. At the default interval of 200 ms, 20 reads give up
  // after about 4 s.
  for (int i = 0; i < 20 && got.size() < bytes.size(); ++i) {
    std::size_t n = 0;
    ASSERT_TRUE(port.ReadLocal(buf, sizeof buf, 0, n));
    got.append(reinterpret_cast<char*>(buf), n);
  }
  EXPECT_EQ(got, bytes);
}

TEST_F(SerialPortTest, LineReadFromThePort) {
  LocalFile port;
  ASSERT_TRUE(port.OpenLocalFile(a_, 'C'));
  PeerSend("ab\r\ncd");
  std::vector<unsigned char> buf(kWorkBufferSize);
  std::size_t n = port.ReadLocalLine(buf.data(), 80);
  // The line comes back as '1', the text and an escape byte, with the CR LF dropped: "ab" gives 4
  // bytes.
  EXPECT_EQ(std::string(buf.begin(), buf.begin() + static_cast<long>(n)), "1ab\x1b");
  n = port.ReadLocalLine(buf.data(), 80);
  EXPECT_EQ(std::string(buf.begin(), buf.begin() + static_cast<long>(n)), "1cd\x1b")
      << "a silent line ends the line read";
}

TEST_F(SerialPortTest, ReadTimeouts) {
  LocalFile port;
  ASSERT_TRUE(port.OpenLocalFile(a_, 'C'));
  unsigned char buf[16];
  // Starts at a value no read here could return, so the zero below proves that ReadLocal stored a
  // count.
  std::size_t n = 99;
  ASSERT_TRUE(port.ReadLocal(buf, sizeof buf, 0, n));
  EXPECT_EQ(n, 0u) << "nothing arrived within the read interval";

  // A longer time-out waits for a late byte, and stays for later reads.
  std::thread late([this] {
    // 300 ms is longer than the default interval of 200 ms, so the byte arrives only if the new
    // time-out is in force.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    PeerSend("Z");
  });
  // The third argument is in seconds: 10 makes the interval 10000 ms. The calls that pass 0 leave
  // the current interval alone.
  ASSERT_TRUE(port.ReadLocal(buf, 1, 10, n));
  late.join();
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(buf[0], 'Z');
  EXPECT_EQ(port.readIntervalMs(), 10000);
  ASSERT_TRUE(port.SetSerialParams("9600,n,8,1"));
  EXPECT_EQ(port.readIntervalMs(), 200) << "new parameters bring the interval back";
}

TEST_F(SerialPortTest, AHungUpLineEndsTheReadAtOnce) {
  LocalFile port;
  ASSERT_TRUE(port.OpenLocalFile(a_, 'C'));
  unsigned char buf[16];
  std::size_t n = 99;
  // A read of zero bytes, used just to set the 30-second interval while the line is still up.
  ASSERT_TRUE(port.ReadLocal(buf, 0, 30, n));
  EXPECT_EQ(port.readIntervalMs(), 30000);
  ::close(peer_);
  // The descriptor is already closed and its number may be reused, so TearDown must not close it
  // again.
  peer_ = -1;
  StopSocat();
  // With a 30-second interval this would hang if the hang-up were taken for
  // silence; it returns as soon as the line reports it.
  const bool ok = port.ReadLocal(buf, sizeof buf, 0, n);
  // A hang-up may be reported as a failed read or as a successful one without bytes; both are
  // accepted, as long as no data appears.
  EXPECT_TRUE(!ok || n == 0);
  std::vector<unsigned char> line(kWorkBufferSize);
  // With nothing to read the result is two bytes starting with '0', where a line that was read
  // starts with '1'.
  EXPECT_EQ(port.ReadLocalLine(line.data(), 10), 2u);
  EXPECT_EQ(line[0], '0');
}

}  // namespace
}  // namespace terminal::print
