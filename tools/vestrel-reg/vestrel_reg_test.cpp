// Runs the real vestrel-reg binary against private store files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/settings_store.h"
#include "platform/test_support.h"
#include "tests/scoped_env.h"

namespace {

struct Result {
  // Stays -1 when the child could not be started or waited for, or was ended by a signal, so it
  // cannot be mistaken for a real exit code.
  int code = -1;
  std::string out;
  std::string err;
};

class VestrelRegTest : public platform::testing::PrivateFolderTest {
 protected:
  void SetUp() override {
    // The base class comes first because the store path is built from its folder.
    PrivateFolderTest::SetUp();
    store_ = dir_ + "/registry.sqlite";
  }

  // Runs vestrel-reg with VESTREL_REGISTRY set to the test's store, `input`
  // on stdin; collects exit code, stdout and stderr.
  Result Run(std::vector<std::string> args, const std::string& input = "") {
    std::string in = dir_ + "/stdin", out = dir_ + "/stdout", err = dir_ + "/stderr";
    platform::testing::WriteWhole(in, input);
    std::vector<char*> argv{const_cast<char*>(VESTREL_REG_PATH)};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      int fdIn = open(in.c_str(), O_RDONLY),
          fdOut = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
          fdErr = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fdIn < 0 || fdOut < 0 || fdErr < 0) _exit(126);
      dup2(fdIn, 0);
      dup2(fdOut, 1);
      dup2(fdErr, 2);
      setenv("VESTREL_REGISTRY", store_.c_str(), 1);
      execv(VESTREL_REG_PATH, argv.data());
      _exit(127);
    }
    Result r;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
      r.code = WEXITSTATUS(status);
    r.out = platform::testing::ReadWhole(out);
    r.err = platform::testing::ReadWhole(err);
    return r;
  }

  std::string store_;
};

TEST_F(VestrelRegTest, SetInOneProcessQueryInTheNext) {
  // The three calls cover the ways to name a key: full root name, short root name and no root at
  // all. They also cover a named value and both spellings of the default value.
  ASSERT_EQ(Run({"set", "HKEY_CURRENT_USER\\Software\\Тест", "Имя", "Значение"}).code, 0);
  ASSERT_EQ(Run({"set", "HKCU\\Software\\Тест", "@", "по умолчанию"}).code, 0);
  ASSERT_EQ(Run({"set", "Software\\Тест\\Подраздел", "", "x"}).code, 0);

  Result all = Run({"query", "software\\ТЕСТ"});
  EXPECT_EQ(all.code, 0) << all.err;
  // The query was typed in another letter case, yet the stored spelling is printed. The subkey is
  // listed by name after a blank line; its own value "x" is not shown.
  EXPECT_EQ(all.out,
            "HKEY_CURRENT_USER\\Software\\Тест\n"
            "    (По умолчанию)    REG_SZ    по умолчанию\n"
            "    Имя    REG_SZ    Значение\n"
            "\n"
            "HKEY_CURRENT_USER\\Software\\Тест\\Подраздел\n");

  Result one = Run({"query", "HKCU\\software\\тест", "ИМЯ"});
  EXPECT_EQ(one.code, 0) << one.err;
  EXPECT_EQ(one.out, "HKEY_CURRENT_USER\\Software\\Тест\n    Имя    REG_SZ    Значение\n");

  // --store names another file than $VESTREL_REGISTRY.
  std::string other = dir_ + "/other.sqlite";
  EXPECT_EQ(Run({"--store", other, "set", "Software\\B", "v", "1"}).code, 0);
  EXPECT_EQ(platform::SettingsStore(other).ReadValue("Software\\B", "v"), "1");
  // The key went into the other file, so the store from the environment must not have it.
  EXPECT_EQ(Run({"query", "Software\\B"}).code, 1);
}

TEST_F(VestrelRegTest, DeleteValueAndKey) {
  {
    // The block closes this store before the tool opens the same file.
    platform::SettingsStore store(store_);
    store.WriteValue("Software\\A\\B", "v", "1");
    store.WriteValue("Software\\A", "w", "2");
  }
  // "W" removes the value stored as "w", so the next call has nothing left to delete.
  EXPECT_EQ(Run({"delete", "Software\\A", "W"}).code, 0);
  Result missing = Run({"delete", "Software\\A", "w"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("значение не найдено"), std::string::npos) << missing.err;
  EXPECT_EQ(Run({"delete", "HKCU\\software\\a"}).code, 0);
  platform::SettingsStore store(store_);
  // Deleting A takes its subkey B along, while the parent key Software remains.
  EXPECT_FALSE(store.KeyExists("Software\\A"));
  EXPECT_TRUE(store.KeyExists("Software"));
  // A missing key and the protected root are failures of a well-formed command, hence 1 and not 2.
  EXPECT_EQ(Run({"delete", "Software\\A"}).code, 1);
  EXPECT_EQ(Run({"delete", "HKEY_CURRENT_USER"}).code, 1);
}

TEST_F(VestrelRegTest, ExportAndImportThroughFilesAndPipes) {
  {
    platform::SettingsStore store(store_);
    store.WriteValue(
        "Software\\Vestrel\\Morva\\ver_5.4\\DocData\\Default_Document\\Printer_Font\\Font_Size", "",
        "10");
    store.WriteValue("Software\\Vestrel\\Morva\\ver_5.4\\CurrDoc", "", "Default_Document \"1\" \\");
  }
  Result out = Run({"export", "HKEY_CURRENT_USER\\Software\\Vestrel"});
  ASSERT_EQ(out.code, 0) << out.err;
  EXPECT_EQ(out.out.rfind("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vestrel]\n", 0), 0u)
      << out.out;
  EXPECT_NE(out.out.find("@=\"Default_Document \\\"1\\\" \\\\\"\n"), std::string::npos) << out.out;

  std::string file = dir_ + "/style.reg";
  ASSERT_EQ(Run({"export", "Software\\Vestrel", file}).code, 0);
  EXPECT_EQ(platform::testing::ReadWhole(file), out.out);

  std::string copy = dir_ + "/copy.sqlite";
  Result in = Run({"--store", copy, "import", "-"}, out.out);
  ASSERT_EQ(in.code, 0) << in.err;
  std::string copy2 = dir_ + "/copy2.sqlite";
  ASSERT_EQ(Run({"--store=" + copy2, "import", file}).code, 0);
  for (const std::string& path : {copy, copy2})
    EXPECT_EQ(platform::SettingsStore(path).ExportRegedit4("Software\\Vestrel"), out.out);
}

TEST_F(VestrelRegTest, MalformedImportReportsTheLineAndWritesNothing) {
  std::string file = dir_ + "/bad.reg";
  platform::testing::WriteWhole(
      file, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\X]\n\"a\"=\"1\"\n\"b\"=dword:xyz\n");
  Result r = Run({"import", file});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(file + ": строка 5:"), std::string::npos) << r.err;
  EXPECT_FALSE(platform::SettingsStore(store_).KeyExists("Software\\X"));

  platform::testing::WriteWhole(file, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\X]\n");
  r = Run({"import", file});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("HKEY_CURRENT_USER"), std::string::npos) << r.err;

  EXPECT_EQ(Run({"import", dir_ + "/none.reg"}).code, 1);
  // A file without end is refused at the size bound.
  r = Run({"import", "/dev/zero"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("/dev/zero: больше 1 МБ; ничего не записано"), std::string::npos) << r.err;
}

TEST_F(VestrelRegTest, ErrorsGoToStderrWithNonZeroExit) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {{"query", "Software\\Missing"}, 1, "раздел не найден: HKEY_CURRENT_USER\\Software\\Missing"},
      {{"query", "HKLM\\Software"}, 1, "HKEY_CURRENT_USER"},
      {{"query", "HKEY_LOCAL_MACHINE\\Software"}, 1, "HKEY_CURRENT_USER"},
      {{"export", "Software\\Missing"}, 1, "раздел не найден"},
      {{"set", "Software\\A", "v"}, 2, "set:"},
      {{"frobnicate"}, 2, "неизвестная команда frobnicate"},
      {{"--verbose", "query", "A"}, 2, "неизвестный ключ --verbose"},
      {{}, 2, "не указана команда"},
      {{"--store"}, 2, "--store"},
  };
  for (const Case& c : cases) {
    Result r = Run(c.args);
    EXPECT_EQ(r.code, c.code) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  tests::ScopedEnv russian("LC_ALL", "ru_RU.UTF-8");
  Result help = Run({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("Использование: vestrel-reg"), std::string::npos);
  Result version = Run({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "vestrel-reg " HALDEN_VERSION "\n");
}

TEST_F(VestrelRegTest, DamagedStoreIsNamedAndLeftAlone) {
  // 4096 equal bytes are enough to give a file that exists and has content but is no database.
  std::string noise(4096, '\x5A');
  platform::testing::WriteWhole(store_, noise);
  Result r = Run({"set", "Software\\A", "v", "1"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(store_), std::string::npos) << r.err;
  // The bytes must be unchanged: the tool may not replace or reinitialise a file it cannot read as
  // a store.
  EXPECT_EQ(platform::testing::ReadWhole(store_), noise);
}

}  // namespace
