#include "terminal/print/local_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "platform/probe_local_file.h"

namespace terminal::print {
namespace {

namespace fs = std::filesystem;

class LocalFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char tmpl[] = "/tmp/localfile-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // Must be set before a test opens a bare name, or the file would land outside dir_ and the
    // expected paths would not match.
    setenv("TMPDIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TMPDIR");
    fs::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    // The empty braces make a default iterator, which stands for the end of the stream.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::size_t Write(LocalFile& f, const std::string& s) {
    return f.WriteLocal(reinterpret_cast<const unsigned char*>(s.data()), s.size());
  }
  // Returns the whole reply, with the status character in front and the ESC behind. The buffer has
  // the full work size because ReadLocalLine relies on that whatever the maximum is.
  static std::string Line(LocalFile& f, long maximum) {
    std::vector<unsigned char> buf(kWorkBufferSize);
    const std::size_t n = f.ReadLocalLine(buf.data(), maximum);
    return std::string(buf.begin(), buf.begin() + static_cast<long>(n));
  }

  std::string dir_;
};

TEST_F(LocalFileTest, ProbeLooksInTheTemporaryDirectoryForBareNames) {
  platform::HostPathMapper mapper;
  const std::string bare = HostFileName(mapper, "PROBE.TXT");
  EXPECT_EQ(bare, Path("PROBE.TXT"));
  EXPECT_EQ(platform::ProbeLocalFile(bare), '1');
  EXPECT_FALSE(fs::exists(bare)) << "the probe leaves nothing behind";
  // The same name is probed before and after the file exists, to tell '1' from '2'. A path in a
  // missing folder gives '0'.
  Put("PROBE.TXT", "x");
  EXPECT_EQ(platform::ProbeLocalFile(bare), '2');
  EXPECT_EQ(platform::ProbeLocalFile(Path("no-such-dir/x.txt")), '0');
}

TEST_F(LocalFileTest, HostNamesMapThroughTheDriveTable) {
  // Only drive C is in the table. The Cyrillic name has no folder, so it goes to the temporary
  // directory after conversion to UTF-8.
  platform::HostPathMapper mapper({{'C', dir_ + "/c"}});
  EXPECT_EQ(HostFileName(mapper, "C:\\OUT\\A.TXT"), dir_ + "/c/OUT/A.TXT");
  // Windows read the bytes in code page 1251: "отчет".
  EXPECT_EQ(HostFileName(mapper, "\xEE\xF2\xF7\xE5\xF2.txt"), Path("отчет.txt"));
  EXPECT_EQ(HostFileName(mapper, ""), "");
}

TEST_F(LocalFileTest, NamesLongerThan255CharactersAreRefused) {
  platform::HostPathMapper mapper;
  // Path("") is the directory with its slash, so the padded name makes a path of exactly 255
  // characters and one more 'n' makes 256. All of it is ASCII, so bytes and characters agree.
  const std::size_t prefix = Path("").size();
  const std::string fits(255 - prefix, 'n');
  EXPECT_EQ(HostFileName(mapper, fits).size(), 255u);
  EXPECT_EQ(HostFileName(mapper, fits + "n"), "");

  LocalFile f;
  EXPECT_FALSE(f.OpenLocalFile(fits + "n", 'W'));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_TRUE(f.OpenLocalFile(fits, 'W'));
  EXPECT_EQ(f.localName().size(), 255u);
}

TEST_F(LocalFileTest, OpenModes) {
  struct Case {
    char mode;
    bool exists;
    bool opens;
    const char* written;  // what a write of "WXYZ" leaves, or nullptr: not writable
  } cases[] = {
      {'A', true, true, "WXYZ456789"},  // overwrite from the start, no truncation
      {'a', true, true, "WXYZ456789"}, {'A', false, false, nullptr},
      {'W', true, true, "WXYZ"},  // created or truncated
      {'w', false, true, "WXYZ"},      {'q', true, true, "WXYZ"},
      {'R', true, true, "0123456789"},  // read only: the write does nothing
      {'r', false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("mode ") + c.mode + (c.exists ? " existing" : " missing"));
    fs::remove(Path("F.TXT"));
    if (c.exists) Put("F.TXT", "0123456789");
    LocalFile f;
    ASSERT_EQ(f.OpenLocalFile("F.TXT", c.mode), c.opens);
    if (!c.opens) {
      EXPECT_FALSE(f.IsOpen());
      EXPECT_EQ(f.localName(), "");
      EXPECT_EQ(fs::exists(Path("F.TXT")), c.exists);
      continue;
    }
    EXPECT_EQ(f.localName(), Path("F.TXT"));
    EXPECT_EQ(f.localMode(), c.mode);
    Write(f, "WXYZ");
    f.CloseLocalFile();
    EXPECT_EQ(f.localName(), "");
    EXPECT_EQ(Get("F.TXT"), c.written);
  }
}

TEST_F(LocalFileTest, PortNamesGetNoTemporaryDirectory) {
  Put("COM1", "a file, not a port");
  LocalFile f;
  const bool opened = f.OpenLocalFile("COM1", 'C');
  // Whether the device opens depends on the machine, so both outcomes pass. What must hold in
  // either case is that the planted file COM1 is not taken for the port.
  if (opened) {
    EXPECT_EQ(f.localName(), "/dev/ttyS0");
  }
  EXPECT_NE(f.localName(), Path("COM1"));
}

TEST_F(LocalFileTest, OpeningAgainClosesTheFirstFile) {
  LocalFile f;
  ASSERT_TRUE(f.OpenLocalFile("ONE.TXT", 'W'));
  ASSERT_TRUE(f.OpenLocalFile("TWO.TXT", 'W'));
  // The byte must go to the second file, because the first descriptor was closed by the second
  // open.
  Write(f, "2");
  f.CloseLocalFile();
  EXPECT_EQ(Get("ONE.TXT"), "");
  EXPECT_EQ(Get("TWO.TXT"), "2");
}

TEST_F(LocalFileTest, LineBreakWritesCrLf) {
  LocalFile f;
  ASSERT_TRUE(f.OpenLocalFile("LB.TXT", 'W'));
  EXPECT_EQ(Write(f, "ab"), 2u);
  EXPECT_EQ(f.WriteLineBreak(), 2u);
  f.CloseLocalFile();
  EXPECT_EQ(Get("LB.TXT"), "ab\r\n");
}

TEST_F(LocalFileTest, LineReads) {
  struct Case {
    const char* name;
    std::string content;
    long maximum;
    std::vector<std::string> replies;
  } cases[] = {
      {"pieces of three", "abcdef\r\n", 3, {"1abc\x1b", "1def\x1b", "1\x1b", "0\x1b"}},
      {"lone CR", "a\rxb\r\n", 80, {"1a xb\x1b", "0\x1b"}},
      {"lone CR before a control byte", "a\r\tb\r\n", 80, {"1a  b\x1b", "0\x1b"}},
      {"ESC becomes a blank",
       "a\x1b"
       "b\r\n",
       80,
       {"1a b\x1b", "0\x1b"}},
      {"LF alone is kept", "a\nb\r\n", 80, {"1a\nb\x1b", "0\x1b"}},
      {"last line without CR LF", "ab\r\ncd", 80, {"1ab\x1b", "1cd\x1b", "0\x1b"}},
      {"CR at the end", "\r", 80, {"0\x1b"}},
      {"empty lines", "\r\n\r\n", 80, {"1\x1b", "1\x1b", "0\x1b"}},
      {"lone CR pair may store one more", "ab\rc\r\n", 3, {"1ab c\x1b", "1\x1b", "0\x1b"}},
      {"maximum 0 reads one byte", "ab\r\n", 0, {"1a\x1b", "1b\x1b", "1\x1b", "0\x1b"}},
      {"empty file", "", 80, {"0\x1b", "0\x1b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("L.TXT", c.content);
    LocalFile f;
    ASSERT_TRUE(f.OpenLocalFile("L.TXT", 'R'));
    for (const std::string& want : c.replies) EXPECT_EQ(Line(f, c.maximum), want);
  }
}

TEST_F(LocalFileTest, LongLinesComeInPiecesThatFitTheWorkBuffer) {
  Put("BIG.TXT", std::string(40000, 'x') + "\r\n");
  LocalFile f;
  ASSERT_TRUE(f.OpenLocalFile("BIG.TXT", 'r'));
  const std::string first = Line(f, 100000);
  // 32093 stored bytes plus the status character and ESC make 32095, one less than the buffer.
  // That spare byte is for a lone CR at the limit.
  EXPECT_EQ(first.size(), kWorkBufferSize - 1);
  const std::string second = Line(f, 100000);
  // 40000 - 32093 leaves 7907 bytes, 7909 with the status character and ESC. The CR LF is used up
  // in this call, so the next one finds the end.
  EXPECT_EQ(second.size(), 40000 - (kWorkBufferSize - 3) + 2) << "the rest and its CR LF";
  EXPECT_EQ(Line(f, 100000), "0\x1b");
}

TEST_F(LocalFileTest, RawReadEncodesControlAndHighBytes) {
  Put("RAW.BIN", "\x41\x0D\xFF");
  LocalFile f;
  ASSERT_TRUE(f.OpenLocalFile("RAW.BIN", 'R'));
  unsigned char buf[16];
  std::size_t got = 0;
  ASSERT_TRUE(f.ReadLocal(buf, 10, 0, got));
  ASSERT_EQ(got, 3u);
  std::string reply = "1";
  AppendRawReadEncoding(reply, buf, got);
  EXPECT_EQ(reply, "1\x41\x01\x71\x01\x9B");
  ASSERT_TRUE(f.ReadLocal(buf, 10, 0, got));
  EXPECT_EQ(got, 0u) << "end of file";

  std::string all;
  std::vector<unsigned char> every(256);
  for (int i = 0; i < 256; ++i) every[i] = static_cast<unsigned char>(i);
  AppendRawReadEncoding(all, every.data(), every.size());
  EXPECT_EQ(all.size(), 256u + 32u + 6u);
  EXPECT_EQ(all.substr(0, 2), "\x01\x64");            // 0x00
  EXPECT_EQ(all.substr(all.size() - 2), "\x01\x9B");  // 0xFF
  EXPECT_EQ(all.find('\x1b'), std::string::npos) << "ESC never appears unescaped";
}

TEST_F(LocalFileTest, RawReadsAreLimitedToTheWorkBuffer) {
  Put("BIG.BIN", std::string(40000, 'z'));
  LocalFile f;
  ASSERT_TRUE(f.OpenLocalFile("BIG.BIN", 'R'));
  std::vector<unsigned char> buf(kWorkBufferSize);
  std::size_t got = 0;
  ASSERT_TRUE(f.ReadLocal(buf.data(), 100000, 0, got));
  // 32094 bytes, leaving room for a status byte and an ESC.
  EXPECT_EQ(got, kWorkBufferSize - 2);
  // A negative length is raised to 0, and ReadSome answers that without touching the file.
  EXPECT_FALSE(f.ReadLocal(buf.data(), -5, 0, got) && got != 0);

  LocalFile writeOnly;
  ASSERT_TRUE(writeOnly.OpenLocalFile("W.BIN", 'W'));
  // The descriptor is open for writing only, so read() itself fails, which is different from an
  // end of file with got = 0.
  EXPECT_FALSE(writeOnly.ReadLocal(buf.data(), 10, 0, got)) << "a failed read";
}

// Host bytes fed to ReceiveRecords; reading past the end fails the test.
struct HostBytes {
  std::string bytes;
  std::size_t pos = 0;
  LocalFile::ReadByteFn Reader() {
    // The reader refers to this object, which must stay alive and in place while the reader is
    // used. pos then tells how many bytes were taken.
    return [this]() -> unsigned char {
      if (pos >= bytes.size()) throw std::runtime_error("read past the host's bytes");
      return static_cast<unsigned char>(bytes[pos++]);
    };
  }
};

TEST_F(LocalFileTest, AlignedRecords) {
  struct Case {
    const char* name;
    std::string block;
    long count;
    std::string written;
  } cases[] = {
      {"right-aligned",
       std::string("\x05\x01\x02"
                   "abc"),
       6, "  abc"},
      {"left-aligned",
       std::string("\x05\x02\x02"
                   "abc"),
       6, "abc  "},
      {"no fill for other modes",
       std::string("\x05\x03\x02"
                   "abc"),
       6, "abc"},
      {"length below 3 has no data",
       std::string("\x02\x01\x03"
                   "\x01\x02\x01",
                   6),
       6, "    "},
      {"two records",
       std::string("\x04\x01\x01"
                   "ab"
                   "\x03\x02\x02"
                   "c"),
       9, " abc  "},
      {"count 0 reads nothing", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LocalFile f;
    ASSERT_TRUE(f.OpenLocalFile("REC.TXT", 'W'));
    HostBytes host{c.block};
    EXPECT_EQ(f.ReceiveRecords(c.count, host.Reader()), 1);
    EXPECT_EQ(host.pos, c.block.size());
    f.CloseLocalFile();
    EXPECT_EQ(Get("REC.TXT"), c.written);
  }
}

TEST_F(LocalFileTest, AlignedBlocksLargerThanTheBufferAreWrittenWhole) {
  HostBytes host;
  std::string expected;
  // Each record writes 5 blanks and 250 letters, so 300 of them make 76500 bytes. The 32096-byte
  // buffer fills up twice in the middle of a record, where a lost or doubled byte would show.
  for (int r = 0; r < 300; ++r) {
    const std::string data(250, static_cast<char>('a' + r % 26));
    // The length byte is the data size plus 2, so 252 for 250 letters.
    host.bytes += std::string{static_cast<char>(252), 1, 5} + data;
    expected += std::string(5, ' ') + data;
  }
  LocalFile f;
  ASSERT_TRUE(f.OpenLocalFile("BIGREC.TXT", 'W'));
  EXPECT_EQ(f.ReceiveRecords(static_cast<long>(host.bytes.size()), host.Reader()), 1);
  f.CloseLocalFile();
  EXPECT_EQ(Get("BIGREC.TXT"), expected);
}

TEST_F(LocalFileTest, AShortWriteStillReadsTheWholeBlock) {
  LocalFile f;
  ASSERT_TRUE(f.OpenLocalFile("/dev/full", 'A'));
  HostBytes host{
      std::string("\x05\x01\x02"
                  "abc"
                  "\x04\x02\x00"
                  "de",
                  11)};
  EXPECT_EQ(f.ReceiveRecords(11, host.Reader()), -1);
  EXPECT_EQ(host.pos, host.bytes.size()) << "the stream stays in step";
}

TEST(SerialDeviceNameTest, ComPortsMapToTtyS) {
  struct Case {
    const char* port;
    const char* device;
  } cases[] = {
      {"COM1", "/dev/ttyS0"},
      {"com2", "/dev/ttyS1"},
      {"COM10", "/dev/ttyS9"},
      {"COM3:", "/dev/ttyS2"},
      {"\\\\.\\COM4", "/dev/ttyS3"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"COM0", "COM0"},
      {"COMX", "COMX"},
      {"LPT1", "LPT1"},
  };
  for (const Case& c : cases) EXPECT_EQ(SerialDeviceName(c.port), c.device) << c.port;
}

}  // namespace
}  // namespace terminal::print
