// The demo host's print job, local file and program start against the real
// reader with the terminal's output commands, over a loopback socket.
#include "tools/demo-host/demo_outputs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "terminal/print/local_file.h"
#include "terminal/print/print_channel.h"
#include "terminal/print/print_file_commands.h"
#include "terminal/print/testing/print_channel_fakes.h"
#include "tools/demo-host/demo_session_fixture.h"

namespace demohost {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class DemoOutputsSession : public DemoSessionTest {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this has to be a writable array and not a pointer to
    // a literal.
    char tmpl[] = "/tmp/demo-outputs-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    setenv("TMPDIR", dir_.c_str(), 1);
    // Registered before the session starts, so the output commands are known before the host can
    // send one.
    terminal::print::RegisterOutputCommands(core.commands(), outputCommands_);
    StartSession();
    EnterApplication();
  }
  void TearDown() override {
    // The base class goes first, while the folder and TMPDIR still exist; they are removed only
    // afterwards.
    DemoSessionTest::TearDown();
    unsetenv("TMPDIR");
    fs::remove_all(dir_);
  }

  // Opens menu item `item` (0 is the first).
  void Open(int item) {
    // Counts Down keys from the first item, so it works only while the highlight is still there,
    // as after entering the application. Item 3 sends "101" three times and then "13", each ended
    // by ESC.
    for (int i = 0; i < item; ++i) reader.SendToHost("101\x1b");
    reader.SendToHost("13\x1b");
  }

  std::string dir_;
  terminal::print::PrintChannelConfig config_;
  terminal::print::testing::FakeHost printHost_;
  terminal::print::testing::FakePages pages_;
  terminal::print::testing::FakeRaw raw_;
  terminal::print::PrintChannel channel_{printHost_, pages_, raw_, config_};
  terminal::print::LocalFile localFile_;
  std::vector<std::string> started_;
  terminal::print::OutputCommands outputCommands_{
      terminal::print::OutputCommandParts{channel_, localFile_, nullptr, nullptr,
                                          [this](const std::string& commandLine) {
                                            started_.push_back(commandLine);
                                            return true;
                                          },
                                          nullptr, nullptr, nullptr, nullptr}};
};

TEST_F(DemoOutputsSession, PrintsTheInvoiceOnTwoPages) {
  printHost_.settings.translate = true;  // as the style's TRANSLATE_PRINTING says
  Open(3);                               // "Печать счёта"
  ASSERT_TRUE(WaitFor("Счёт отправлен на печать"));
  EXPECT_EQ(printHost_.stored, std::vector<std::string>{kInvoiceStyle});
  EXPECT_EQ(pages_.title, "Счёт 1284");
  EXPECT_EQ(pages_.pages, 2);
  ASSERT_GE(pages_.lines.size(), 3u);
  EXPECT_NE(pages_.lines[0].text.find("СЧЁТ № 1284"), std::string::npos) << pages_.lines[0].text;
  bool boxLine = false;
  for (const auto& l : pages_.lines)
    boxLine = boxLine || l.text.find("|====|") != std::string::npos;
  EXPECT_FALSE(boxLine) << "double lines become '='";
  EXPECT_EQ(pages_.lines.back().page, 2);
  EXPECT_FALSE(pages_.printing) << "the job was closed";
}

TEST_F(DemoOutputsSession, WritesAndReadsBackALocalFile) {
  Open(4);  // "Локальный файл: запись и чтение"
  // The count closes the status text, which is composed after the last read.
  ASSERT_TRUE(WaitFor("прочитано строк: 2"));
  EXPECT_TRUE(WaitFor("Записи выровнены; файл найден"));
  EXPECT_TRUE(WaitFor("\"Строка, записанная хостом\""));
  std::ifstream in(dir_ + "/halden-demo.txt", std::ios::binary);
  const std::string content(std::istreambuf_iterator<char>(in), {});
  // "Итого" gets 7 blanks before it to fill 12 columns, "руб." gets 4 after it to fill 8.
  EXPECT_EQ(platform::ToUtf8(platform::CodePage::Cp866, content),
            "Строка, записанная хостом\r\n       Итогоруб.    ");
  EXPECT_FALSE(localFile_.IsOpen());
}

TEST_F(DemoOutputsSession, StartsAProgramWithTheSinhroName) {
  Open(5);  // "Запуск программы"
  ASSERT_TRUE(WaitFor("Запущена программа xmessage"));
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0], "xmessage -xrm *international:true Программа~запущена~хостом " +
                             outputCommands_.SinhroName());
}

}  // namespace
}  // namespace demohost
