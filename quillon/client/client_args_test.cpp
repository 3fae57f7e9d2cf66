/*
 * Checks how the client reads its command line and its version file. The command-line tests parse
 * literal argument lists, while the version tests write QuillonClient.inf into temporary folders
 * and compare the whole message. The last test sets a fallback folder that lasts beyond a single
 * call, and clears it at the end so that it does not reach other tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "quillon/client/client_args.h"
#include "quillon/common/version_file.h"
#include "tests/temp_dir.h"

namespace quillon {
namespace {

TEST(ClientArgs, RequiredArgumentsAndModes) {
  // The first list ends before the required argument 6, and the second has an empty port; Parse
  // treats missing and empty alike.
  EXPECT_FALSE(ClientArgs::Parse({"host", "8080", "report"}));
  EXPECT_FALSE(ClientArgs::Parse({"host", "", "report", "1", "", "5.4"}));
  const auto server = ClientArgs::Parse({"host", "8080", "report", "1", "", "5.4", "0"});
  ASSERT_TRUE(server);
  EXPECT_FALSE(server->localMode());
  EXPECT_FALSE(server->print());
  EXPECT_EQ(server->timeoutSeconds(), 600);
  EXPECT_EQ(server->port(), 8080);
  const auto local =
      ClientArgs::Parse({"data.pfd", "form.qpf", "Caption", "0", "", "5.4", "1", "desc.ini"});
  ASSERT_TRUE(local);
  EXPECT_TRUE(local->localMode());
  EXPECT_TRUE(local->print());
  EXPECT_EQ(local->Arg(8), "desc.ini");
  // The list ends at argument 8, and a number past the end reads as empty instead of failing.
  EXPECT_EQ(local->Arg(9), "");
}

TEST(ClientArgs, NumbersAreChecked) {
  struct Case {
    const char* port;
    const char* timeout;
    bool portOk;
    bool timeoutOk;
  };
  // Zero is below the least value, 65536 is one above the highest port, a sign or a letter is no
  // digit, and eleven digits are more than the nine accepted.
  for (const Case& c : {Case{"80", "30", true, true}, Case{"0", "0", false, false},
                        Case{"65536", "-5", false, false}, Case{"8o80", "1x", false, false},
                        Case{"99999999999", "99999999999", false, false}}) {
    const auto a = ClientArgs::Parse({"h", c.port, "r", "1", c.timeout, "v"});
    // Parse succeeds even with the bad numbers, as it only looks for empty arguments; the refusal
    // comes from the two calls below.
    ASSERT_TRUE(a);
    EXPECT_EQ(a->port().has_value(), c.portOk) << c.port;
    EXPECT_EQ(a->timeoutSeconds().has_value(), c.timeoutOk) << c.timeout;
  }
}

TEST(ClientVersion, MessagesHaveTheirExactTexts) {
  tests::TempDir dir;
  // The folder carries its closing slash, because the expected message has folder and file name
  // set side by side.
  const std::string folder = dir.path() + "/";
  EXPECT_EQ(
      CheckClientVersion(folder, "5.4"),
      "Не возможно выполнить печать ПФ, не найден файл \"" + folder + "QuillonClient.inf\" !");
  // Binary mode keeps CR and LF as they are written. They count as part of the required version,
  // so the message shows them before its closing quote mark.
  std::ofstream(dir.File("QuillonClient.inf"), std::ios::binary) << "8.0\r\n";
  EXPECT_EQ(CheckClientVersion(folder, "5.4"),
            "Не возможно выполнить печать ПФ, т.к. текущая версия компонента \"8.0\", а Quillon "
            "5.4 требуется "
            "версия \"8.0\r\n\" ! Обратитесь за помощью к администратору.");
  std::ofstream(dir.File("QuillonClient.inf"), std::ios::binary) << "8.0";
  EXPECT_EQ(CheckClientVersion(folder, "5.4"), std::nullopt);
}

// Installed, the program's folder is /usr/bin: the version file is then
// taken from the installation's settings folder; one in the program's folder
// still comes first.
TEST(ClientVersion, FileOutsideTheProgramsFolderIsFoundInTheSettingsFolder) {
  tests::TempDir program, settings;
  const std::string folder = program.path() + "/";
  SetVersionFileFallback(settings.path() + "/");
  // The row with "8.0" and "7.9" passes only if the program's folder is read first. The last row
  // shows that a wrong version found there is reported and that the matching file in the settings
  // folder does not replace it.
  struct Case {
    const char* inProgram;   // nullptr: no file there
    const char* inSettings;  // likewise
    std::optional<std::string> message;
  } cases[] = {
      {nullptr, nullptr,
       "Не возможно выполнить печать ПФ, не найден файл \"" + folder + "QuillonClient.inf\" !"},
      {nullptr, "8.0", std::nullopt},
      {"8.0", "7.9", std::nullopt},
      {"7.9", "8.0",
       "Не возможно выполнить печать ПФ, т.к. текущая версия компонента \"8.0\", а Quillon 5.4 "
       "требуется версия \"7.9\" ! Обратитесь за помощью к администратору."},
  };
  for (const Case& c : cases) {
    // Both files are removed before each case, since one left by the previous case could decide
    // the next; removing a file that is not there is no error.
    std::filesystem::remove(program.File("QuillonClient.inf"));
    std::filesystem::remove(settings.File("QuillonClient.inf"));
    if (c.inProgram)
      std::ofstream(program.File("QuillonClient.inf"), std::ios::binary) << c.inProgram;
    if (c.inSettings)
      std::ofstream(settings.File("QuillonClient.inf"), std::ios::binary) << c.inSettings;
    EXPECT_EQ(CheckClientVersion(folder, "5.4"), c.message)
        << (c.inProgram ? c.inProgram : "-") << " " << (c.inSettings ? c.inSettings : "-");
  }
  SetVersionFileFallback("");
}

}  // namespace
}  // namespace quillon
