#include "terminal/print/print_file_commands.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/named_mutex.h"
#include "terminal/print/local_file.h"
#include "terminal/print/print_channel.h"
#include "terminal/print/testing/print_commands_fixture.h"
#include "terminal/session/testing/scripted_host_command.h"
#include "tests/file_size_limit.h"
#include "tests/scoped_env.h"
#include "tests/temp_dir.h"

namespace terminal::print {
namespace {

using terminal::session::testing::ScriptedHostCommand;

class OutputCommandsTest : public testing::PrintCommandsTest {
 protected:
  void SetUp() override {
    PrintCommandsTest::SetUp();
    channel_ = std::make_unique<PrintChannel>(host_, pages_, raw_, config_);
    commands_ = MakeCommands(local_);
  }
  void TearDown() override { local_.CloseLocalFile(); }

  std::unique_ptr<OutputCommands> MakeCommands(LocalFile& local) {
    return std::make_unique<OutputCommands>(OutputCommandParts{
        *channel_, local, [] { return std::string("Печатник"); },
        [this](char op, std::string_view key, std::string_view name, std::string_view value) {
          registry_.push_back(std::string(1, op) + "|" + std::string(key) + "|" +
                              std::string(name) + "|" + std::string(value));
          heldDuringRegistry_ = sinhro_.Owned();
          return op == '2' ? std::string("v\x1b") : std::string();
        },
        [this](const std::string& line) {
          started_.push_back(line);
          return programStarts_;
        },
        [](const std::string& line) { return line == "doc.txt" ? '1' : '0'; },
        [this](const std::string& text, const std::string& caption) {
          messages_.push_back(caption + ": " + text);
        },
        [this](int code) { errors_.push_back(code); }, &sinhro_});
  }

  // Runs one command on `args`; returns what was sent. Every argument byte
  // must be consumed.
  std::string Run(std::uint8_t code, const std::string& args) {
    ScriptedHostCommand io;
    io.in = args + "\x7f";  // a byte after the command that must stay unread
    commands_->Run(code, io);
    EXPECT_EQ(io.pos, args.size()) << "command " << int(code) << " read its arguments exactly";
    return io.out;
  }
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Takes an explicit length because the arguments contain NUL bytes, at which a std::string built
  // from a plain literal would end.
  static std::string Z(const char* s, std::size_t n) { return std::string(s, n); }

  // The process identifier in the name keeps test processes that run at the same time from waiting
  // on each other.
  platform::NamedMutex sinhro_{"MM_Sinhro:test-" + std::to_string(::getpid())};
  std::unique_ptr<PrintChannel> channel_;
  // Refers to *channel_ and sinhro_; declared after both, it is destroyed before them.
  std::unique_ptr<OutputCommands> commands_;
  std::vector<int> errors_;
  std::vector<std::string> registry_, started_, messages_;
  bool programStarts_ = true;
  bool heldDuringRegistry_ = false;
};

TEST_F(OutputCommandsTest, ProbeAndOpen) {
  EXPECT_EQ(Run(40, Z("NEW.TXT\0", 8)), "1\x1b") << "a bare name is probed in the temporary folder";
  Put("OLD.TXT", "x");
  EXPECT_EQ(Run(40, Z("OLD.TXT\0", 8)), "2\x1b");
  EXPECT_EQ(Run(40, Z("\0", 1)), "0\x1b");

  EXPECT_EQ(Run(41, Z("ROLD.TXT\0", 9)), "1\x1b");
  EXPECT_EQ(local_.localName(), dir_ + "/OLD.TXT");
  EXPECT_EQ(Run(41, Z("WOTHER.TXT\0", 11)), "") << "a second open is refused without a reply";
  EXPECT_EQ(errors_, std::vector<int>{41});
  EXPECT_EQ(local_.localName(), dir_ + "/OLD.TXT") << "the first file stays open";
  Run(44, "");
  EXPECT_EQ(Run(41, Z("RMISSING.TXT\0", 13)), "2\x1b");
  EXPECT_EQ(local_.localName(), "");
}

// `[DRIVES] Q=<dir>/drive`, beside it a folder `outside`; inside the drive
// a folder `sub`, a link `inner` to it, links `link` and `abs` (relative
// and absolute) to `outside`, and a file link `leaf` to a file outside.
class DriveNamesTest : public OutputCommandsTest {
 protected:
  void SetUp() override {
    OutputCommandsTest::SetUp();
    namespace fs = std::filesystem;
    fs::create_directories(dir_ + "/drive/sub");
    fs::create_directories(dir_ + "/outside");
    fs::create_directory_symlink("sub", dir_ + "/drive/inner");
    fs::create_directory_symlink("../outside", dir_ + "/drive/link");
    fs::create_directory_symlink(dir_ + "/outside", dir_ + "/drive/abs");
    Put("outside/secret", "s");
    fs::create_symlink(dir_ + "/outside/secret", dir_ + "/drive/leaf");
    driveLocal_ = std::make_unique<LocalFile>(platform::HostPathMapper({{'Q', dir_ + "/drive"}}));
    commands_ = MakeCommands(*driveLocal_);
  }
  void TearDown() override {
    driveLocal_->CloseLocalFile();
    OutputCommandsTest::TearDown();
  }
  // Every regular file under the test folder but the fixture's own one.
  std::vector<std::string> Files() {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_))
      if (e.is_regular_file() && !e.is_symlink() && e.path() != dir_ + "/outside/secret")
        files.push_back(e.path().string().substr(dir_.size() + 1));
    std::sort(files.begin(), files.end());
    return files;
  }

  std::unique_ptr<LocalFile> driveLocal_;
};

TEST_F(DriveNamesTest, OpenForWritingLandsInsideTheDriveOrIsRefused) {
  struct Case {
    const char* host;
    const char* lands;  // nullptr: refused
  } cases[] = {
      {"Q:\\..\\x", "drive/x"},
      {"Q:\\a\\..\\..\\x", "drive/x"},
      {"Q:\\.\\x", "drive/x"},
      {"q:\\sub\\..\\x", "drive/x"},
      {"Q:\\..\\..\\sub\\x", "drive/sub/x"},
      {"Q:\\inner\\x", "drive/sub/x"},  // a link that stays inside is followed
      {"Q:\\link\\x", nullptr},
      {"Q:\\abs\\x", nullptr},
      {"Q:\\sub\\..\\link\\x", nullptr},
      {"Q:\\leaf", nullptr},
  };
  for (const char mode : {'W', 'A'}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(1, mode) + " " + c.host);
      if (mode == 'A' && c.lands) Put(c.lands, "0123456789");
      const std::string sent = Run(41, std::string(1, mode) + c.host + '\0');
      EXPECT_EQ(sent, c.lands ? "1\x1b" : "2\x1b");
      if (driveLocal_->IsOpen()) {
        Run(43, Z("data\0", 5));
        Run(44, "");
      }
      std::vector<std::string> expected;
      if (c.lands) expected.push_back(c.lands);
      EXPECT_EQ(Files(), expected);
      if (c.lands) {
        EXPECT_EQ(Get(c.lands), mode == 'W' ? "data" : "data456789");
        std::filesystem::remove(dir_ + "/" + c.lands);
      }
      EXPECT_EQ(Get("outside/secret"), "s");
    }
  }
}

TEST_F(DriveNamesTest, OpenForReadingAndProbeStayInsideTheDrive) {
  Put("drive/secret", "inside");
  Put("drive/sub/secret", "below");
  struct Case {
    const char* host;
    char probe;        // the reply to 40
    const char* read;  // the first line read after 41 R, nullptr: refused
  } cases[] = {
      {"Q:\\..\\secret", '2', "inside"},
      {"Q:\\..\\outside\\secret", '0', nullptr},  // no folder "outside" in the drive
      {"Q:\\a\\..\\..\\secret", '2', "inside"},
      {"q:\\.\\sub\\secret", '2', "below"},
      {"Q:\\inner\\secret", '2', "below"},
      {"Q:\\link\\secret", '0', nullptr},
      {"Q:\\abs\\secret", '0', nullptr},
      {"Q:\\leaf", '2', nullptr},  // there, but only a link out of the drive
      {"Q:\\..\\new", '1', nullptr},
      {"Q:\\link\\new", '0', nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    const std::string probed = Run(40, c.host + std::string(1, '\0'));
    EXPECT_EQ(probed, std::string(1, c.probe) + "\x1b");
    const std::string opened = Run(41, "R" + std::string(c.host) + '\0');
    EXPECT_EQ(opened, c.read ? "1\x1b" : "2\x1b");
    if (driveLocal_->IsOpen()) {
      EXPECT_EQ(Run(45, Z("80\0", 3)), "1" + std::string(c.read) + "\x1b");
      Run(44, "");
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"drive/secret", "drive/sub/secret"}))
        << "the probe leaves nothing behind";
  }
}

TEST_F(OutputCommandsTest, WritesAndReads) {
  ASSERT_EQ(Run(41, Z("wOUT.TXT\0", 9)), "1\x1b");
  EXPECT_EQ(Run(43, Z("abc\0", 4)), "");
  EXPECT_EQ(Run(42, "\x05\x09"), "") << "the two bytes change nothing";
  EXPECT_EQ(Run(59, Z("\x01\x64\x01\x65\x01\x77x\0", 8)), "");  // 0x00 0x01 0x13 'x'
  EXPECT_EQ(Run(47, Z("\x06\x00\x05\x01\x02"
                      "abc",
                      8)),
            "1\x1b");
  Run(44, "");
  EXPECT_EQ(Get("OUT.TXT"), Z("abc\r\n\x00\x01\x13x  abc", 14));

  Put("IN.TXT", "abcdef\r\n\x05\x41\xFB");
  ASSERT_EQ(Run(41, Z("RIN.TXT\0", 8)), "1\x1b");
  EXPECT_EQ(Run(45, Z("3\0", 2)), "1abc\x1b");
  EXPECT_EQ(Run(45, Z("3\0", 2)), "1def\x1b");
  EXPECT_EQ(Run(45, Z("3\0", 2)), "1\x1b");
  EXPECT_EQ(Run(60, Z("10\0", 3)), "1\x01\x69\x41\x01\x97\x1b");
  EXPECT_EQ(Run(60, Z("10#5\0", 5)), "1\x1b") << "end of file";
  EXPECT_EQ(Run(45, Z("3\0", 2)), "0\x1b");
  EXPECT_EQ(Run(47, Z("\x06\x00\x05\x01\x02"
                      "abc",
                      8)),
            "2\x1b")
      << "no writing on a file opened for reading";
  EXPECT_EQ(Run(47, Z("\x00\x00", 2)), "1\x1b") << "a count of 0 reads nothing";
}

// Writes that a full disk cuts short: the first one of an open file is
// shown with the file's name, the session goes on, and the next file that
// opens is watched again.
TEST_F(OutputCommandsTest, FullDiskIsShownOncePerFile) {
  const std::string big(3000, 'x');
  ASSERT_EQ(Run(41, Z("WFULL.TXT\0", 10)), "1\x1b");
  {
    tests::ScopedFileSizeLimit full(4096);
    EXPECT_EQ(Run(43, big + Z("\0", 1)), "");
    // The first 3000 bytes fit under the limit of 4096; this write has room for 1096 more and is
    // the one reported. The line break after it finds no room either, but adds no second message.
    EXPECT_EQ(Run(59, big + Z("\0", 1)), "") << "no reply to a failed write";
    EXPECT_EQ(Run(42, "\x05\x09"), "");
  }
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0],
            "Morva Error: Не удалось записать файл " + dir_ + "/FULL.TXT: на диске нет места");
  Run(44, "");
  EXPECT_EQ(Get("FULL.TXT").size(), 4096u);

  ASSERT_EQ(Run(41, Z("WNEXT.TXT\0", 10)), "1\x1b");
  {
    tests::ScopedFileSizeLimit full(16);
    Run(43, big + Z("\0", 1));
  }
  EXPECT_EQ(messages_.size(), 2u);
}

TEST_F(OutputCommandsTest, AlignedCountIsHigh255PlusLow) {
  ASSERT_EQ(Run(41, Z("WREC.TXT\0", 9)), "1\x1b");
  // 100 records of 3 header bytes and 2 data bytes: 500 = 1 * 255 + 245.
  std::string records;
  for (int i = 0; i < 100; ++i) records += Z("\x04\x00\x00", 3) + "ab";
  // 0xF5 is 245 and the high byte is 1. With a factor of 256 the count would be 501, one byte more
  // than the records hold.
  EXPECT_EQ(Run(47, Z("\xF5\x01", 2) + records), "1\x1b");
  Run(44, "");
  EXPECT_EQ(Get("REC.TXT").size(), 200u);
}

TEST_F(OutputCommandsTest, FileCommandsWithoutAFile) {
  struct Case {
    std::uint8_t code;
    std::string args;
    int error;
  } cases[] = {
      {42, "\x01\x02", 42},
      {43, Z("text\0", 5), 43},
      {59, Z("\x01\x64text\0", 7), 43},
      {44, "", 44},
      {45, Z("80\0", 3), 45},
      {60, Z("10#3\0", 5), 45},
      {47,
       Z("\x06\x00\x05\x01\x02"
         "abc",
         8),
       47},
  };
  for (const Case& c : cases) {
    errors_.clear();
    EXPECT_EQ(Run(c.code, c.args), "") << int(c.code);
    EXPECT_EQ(errors_, std::vector<int>{c.error}) << int(c.code);
  }
  EXPECT_EQ(Run(73, Z("9600,n,8,1\0", 11)), "");
}

TEST_F(OutputCommandsTest, LongTextsAreWrittenWhole) {
  ASSERT_EQ(Run(41, Z("WBIG.TXT\0", 9)), "1\x1b");
  std::string text;
  // Makes 48890 bytes of running numbers, so a piece lost, repeated or swapped on the way to the
  // file shows up.
  for (int i = 0; i < 10000; ++i) text += std::to_string(i) + ",";
  Run(43, text + Z("\0", 1));
  Run(44, "");
  const std::string written = Get("BIG.TXT");
  EXPECT_EQ(written.size(), text.size());
  EXPECT_TRUE(written == text);
}

TEST_F(OutputCommandsTest, PrintJob) {
  EXPECT_EQ(Run(12, Z("Doc\x1b"
                      "COPIES=2\0",
                      13)),
            "1FONT_NAME=#FONT_SIZE=8\x1b");
  EXPECT_EQ(host_.stored, std::vector<std::string>{"COPIES=2"});
  EXPECT_EQ(Run(12, Z("Again\x1b\0", 7)), "") << "nothing while a channel is open";
  EXPECT_EQ(host_.errors, std::vector<int>{12});
  Run(32, Z("Total\r\n\x01\x95\x01\x96\0", 12));  // "12" escaped: 0x31 + 100, 0x32 + 100
  Run(55, "");
  Run(13, "");
  EXPECT_FALSE(pages_.printing);
  ASSERT_EQ(pages_.lines.size(), 2u);
  EXPECT_EQ(pages_.lines[0].text, "Total");
  EXPECT_EQ(pages_.lines[1].text, "12");
  Run(13, "");
  EXPECT_EQ(host_.errors, (std::vector<int>{12, 13}));
}

TEST_F(OutputCommandsTest, PrintDataLongerThanTheWorkBuffer) {
  // With font printing off the data goes to the raw device, so all 53890 bytes must arrive
  // unchanged, line ends included.
  host_.settings.fontPrinting = false;
  ASSERT_EQ(Run(12, Z("\x1b\0", 2)), "1FONT_NAME=#FONT_SIZE=8\x1b");
  std::string data;
  for (int i = 0; i < 5000; ++i) data += "line " + std::to_string(i) + "\r\n";
  Run(32, data + Z("\0", 1));
  Run(13, "");
  EXPECT_EQ(raw_.bytes, data);
}

TEST_F(OutputCommandsTest, ProgramsDocumentsPrinterAndRegistry) {
  Run(53, Z("calc.exe\x1b"
            "a b\0",
            13));
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0], "calc.exe a~b " + commands_->SinhroName());
  EXPECT_TRUE(messages_.empty());
  programStarts_ = false;
  Run(53, Z("\xCE\xD2\xD7\xC5\xD2.exe\x1b\0", 11));  // "ОТЧЕТ.exe" in 1251
  EXPECT_EQ(messages_, std::vector<std::string>{
                           "Morva Error: Не найден файл программы для обработки ММХ 'ОТЧЕТ.exe'!"});

  EXPECT_EQ(Run(48, Z("doc.txt\0", 8)), "1\x1b");
  EXPECT_EQ(Run(48, Z("none\0", 5)), "0\x1b");
  EXPECT_EQ(Run(52, ""), "\xCF\xE5\xF7\xE0\xF2\xED\xE8\xEA\x1b") << "the name in Windows letters";

  EXPECT_EQ(Run(58, Z("2Software\\X\x1bName\x1b"
                      "def\0",
                      21)),
            "v\x1b");
  EXPECT_TRUE(heldDuringRegistry_) << "the exchange runs inside MM_Sinhro";
  EXPECT_FALSE(sinhro_.Owned());
  EXPECT_EQ(Run(58, Z("1K\x1bN\x1bV\0", 7)), "");
  EXPECT_EQ(registry_, (std::vector<std::string>{"2|Software\\X|Name|def", "1|K|N|V"}));
}

TEST(NumberArgumentTest, LeadingDigits) {
  EXPECT_EQ(ParseNumberArgument("80"), 80);
  EXPECT_EQ(ParseNumberArgument(" 12x"), 12);
  EXPECT_EQ(ParseNumberArgument("-5"), -5);
  EXPECT_EQ(ParseNumberArgument(""), 0);
  EXPECT_EQ(ParseNumberArgument("abc"), 0);
  // This 20-digit number is capped instead of wrapping around.
  EXPECT_EQ(ParseNumberArgument("99999999999999999999"), 1000000000);
}

}  // namespace
}  // namespace terminal::print
