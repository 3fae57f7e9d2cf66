/*
 * Exercises the settings store, its REGEDIT4 import and export, the RegIni view and the two
 * parsing helpers against real SQLite files. Each fixture test opens a SettingsStore on a path
 * inside its own folder, writes through one call or spelling and reads back through another, so a
 * result depends on the file and not on the call that wrote it. Spawn and WaitFor run store code
 * in forked processes for the tests about sharing, while ScopedEnv puts environment variables back
 * after a test. Damaged, foreign and malformed input must raise SettingsStoreError and leave the
 * earlier contents as they were.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "platform/test_support.h"

namespace platform {
namespace {

// Every test gets its own folder and store file.
class SettingsStoreTest : public testing::PrivateFolderTest {
 protected:
  void SetUp() override {
    // The base class has to run first: path_ is built from the dir_ it prepares.
    PrivateFolderTest::SetUp();
    // The vestrel subfolder is not made here. The store creates it on opening, and tests that put
    // their own file there first call create_directories.
    path_ = dir_ + "/vestrel/registry.sqlite";
  }

  std::string path_;
};

// Has no trailing backslash and is spelled as the keys are created, so it can be compared with
// exported text and also serve as a RegIni root.
constexpr std::string_view kStyle = "Software\\Vestrel\\Morva\\ver_5.4";

TEST_F(SettingsStoreTest, CyrillicNamesCompareWithoutCaseAndKeepTheirSpelling) {
  SettingsStore store(path_);
  store.WriteValue("Software\\Тестовый\\Ёлка", "Имя_Значения", "первое");
  // Every component differs in case from what was written, Ё/ё included, so a comparison that
  // folds only ASCII letters would find nothing.
  EXPECT_EQ(store.ReadValue("SOFTWARE\\ТЕСТОВЫЙ\\ёЛКА", "имя_значения"), "первое");
  EXPECT_TRUE(store.KeyExists("software\\тестовый\\ЁЛКА"));

  // Writing through other spellings changes the data, not the names.
  store.WriteValue("software\\тестовый\\ЁЛКА", "ИМЯ_ЗНАЧЕНИЯ", "второе");
  // Creating an existing key under another spelling must neither rename it nor add a twin; the
  // lists below would show either.
  store.CreateKey("SOFTWARE\\ТЕСТОВЫЙ");
  EXPECT_EQ(store.ListSubkeys("software"), std::vector<std::string>{"Тестовый"});
  EXPECT_EQ(store.ListSubkeys("Software\\тестовый"), std::vector<std::string>{"Ёлка"});
  EXPECT_EQ(store.ListValues("Software\\Тестовый\\Ёлка"), std::vector<std::string>{"Имя_Значения"});
  EXPECT_EQ(store.ReadValue("Software\\Тестовый\\Ёлка", "Имя_Значения"), "второе");
  // The leading, doubled and trailing backslashes are dropped and each component comes back as
  // first written.
  EXPECT_EQ(store.SpelledKey("\\software\\\\тестовый\\ёлка\\"), "Software\\Тестовый\\Ёлка");
  EXPECT_EQ(store.SpelledKey("software\\другой"), std::nullopt);

  // Names differing in more than case stay apart.
  store.WriteValue("Software\\Тестовый\\Ёлка", "Имя_Значения2", "третье");
  EXPECT_EQ(store.ListValues("Software\\Тестовый\\Ёлка").size(), 2u);
}

TEST_F(SettingsStoreTest, AbsentIsNotEmpty) {
  SettingsStore store(path_);
  store.CreateKey("Software\\A");
  EXPECT_TRUE(store.KeyExists("Software\\A"));
  EXPECT_TRUE(store.ListValues("Software\\A").empty());
  // An existing key does not imply a default value: until one is written, "" reads as absent just
  // like a named value.
  EXPECT_EQ(store.ReadValue("Software\\A", ""), std::nullopt);
  EXPECT_EQ(store.ReadValue("Software\\Missing", "x"), std::nullopt);

  store.WriteValue("Software\\A", "Empty", "");
  store.WriteValue("Software\\A", "", "");
  EXPECT_EQ(store.ReadValue("Software\\A", "Empty"), std::string());
  EXPECT_EQ(store.ReadValue("Software\\A", ""), std::string());
  EXPECT_TRUE(store.ValueExists("Software\\A", "empty"));
  EXPECT_FALSE(store.ValueExists("Software\\A", "Other"));
  // The default value is listed under its empty name, which sorts before every other.
  EXPECT_EQ(store.ListValues("Software\\A"), (std::vector<std::string>{"", "Empty"}));

  EXPECT_TRUE(store.DeleteValue("Software\\A", "EMPTY"));
  // The second delete returns false because the first, through another spelling, already removed
  // the value.
  EXPECT_FALSE(store.DeleteValue("Software\\A", "Empty"));
  EXPECT_EQ(store.ReadValue("Software\\A", "Empty"), std::nullopt);
  EXPECT_EQ(store.ReadValue("Software\\A", ""), std::string());
}

TEST_F(SettingsStoreTest, DeleteKeyTakesItsSubtreeAndNothingElse) {
  SettingsStore store(path_);
  // The neighbours probe the edges of the subtree "A\B\". "A\BC" shares the prefix but lacks the
  // separator, '!' (0x21) sorts before the backslash (0x5C), and ']' (0x5D) comes directly after
  // it. A delete by bare prefix or by a range with loose bounds would take one of them too.
  for (const char* key : {"A\\B", "A\\B\\C\\D", "A\\BC", "A\\B]x", "A\\B!", "AB"})
    store.WriteValue(key, "v", key);
  EXPECT_TRUE(store.DeleteKey("a\\b"));
  EXPECT_FALSE(store.KeyExists("A\\B"));
  // This key was never written by name; it came into being as the parent of "A\B\C\D" and has to
  // go with it.
  EXPECT_FALSE(store.KeyExists("A\\B\\C"));
  EXPECT_EQ(store.ReadValue("A\\B\\C\\D", "v"), std::nullopt);
  for (const char* key : {"A\\BC", "A\\B]x", "A\\B!", "AB"})
    EXPECT_EQ(store.ReadValue(key, "v"), key);
  // "BC" comes last because names sort by their folded form: 'c' is 0x63, above ']' at 0x5D.
  // Sorting by the stored capital 'C' (0x43) would put it before "B]x".
  EXPECT_EQ(store.ListSubkeys("A"), (std::vector<std::string>{"B!", "B]x", "BC"}));
  EXPECT_FALSE(store.DeleteKey("A\\B"));

  // A deleted key can come back, empty.
  store.CreateKey("A\\B\\C");
  // "A\B" is recreated here only as a parent, so finding its old value would mean the delete had
  // left data behind.
  EXPECT_EQ(store.ReadValue("A\\B", "v"), std::nullopt);
  EXPECT_TRUE(store.ListValues("A\\B\\C").empty());

  // A lone backslash normalises to the empty path, HKEY_CURRENT_USER itself. Deleting that throws
  // instead of returning false, and the next line checks that nothing was lost.
  EXPECT_THROW(store.DeleteKey("\\"), SettingsStoreError);
  EXPECT_TRUE(store.KeyExists("AB"));
}

TEST_F(SettingsStoreTest, NewFileIsPrivate) {
  { SettingsStore store(path_); }
  struct stat st;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  // The mask keeps the permission bits and drops the file type that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((dir_ + "/vestrel").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Sets or clears environment variables for one scope.
class ScopedEnv {
 public:
  void Set(const char* name, const char* value) {
    // The old value is copied into a std::string before setenv or unsetenv runs, since the pointer
    // from getenv may not outlive the change.
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    // A null value removes the variable, which differs from setting it to an empty string.
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    // Restores in reverse, so a variable set twice ends with its first saved value.
    // VESTREL_REGISTRY is saved once with its outside value and once as "/x/own.sqlite"; undoing
    // the second entry first leaves the outside value in place.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }

 private:
  // One entry per Set call, in call order; std::nullopt marks a variable that did not exist and
  // must be unset again.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(SettingsStoreTest, DefaultPathFollowsTheEnvironment) {
  ScopedEnv env;
  // All three variables are set at first, then taken away from the strongest down, so each
  // expectation shows the next one in line taking over.
  env.Set("VESTREL_REGISTRY", "/x/own.sqlite");
  env.Set("XDG_CONFIG_HOME", "/cfg");
  env.Set("HOME", "/home/u");
  EXPECT_EQ(SettingsStore::DefaultPath(), "/x/own.sqlite");
  env.Set("VESTREL_REGISTRY", nullptr);
  EXPECT_EQ(SettingsStore::DefaultPath(), "/cfg/vestrel/registry.sqlite");
  env.Set("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(SettingsStore::DefaultPath(), "/home/u/.config/vestrel/registry.sqlite");
}

// Runs `body` in a child process; returns its exit status.
template <typename F>
pid_t Spawn(F body) {
  pid_t pid = fork();
  if (pid == 0) {
    // Stays 1 when body throws, so an exception in the child reaches the parent as a failed exit
    // status.
    int rc = 1;
    try {
      rc = body();
    } catch (const std::exception& e) {
      fprintf(stderr, "child: %s\n", e.what());
    }
    // _exit ends the child without running the static destructors and exit handlers it inherited,
    // and keeps it from going on with the rest of the parent's tests. The message above still gets
    // out because stderr is unbuffered.
    _exit(rc);
  }
  // The parent continues at once with the child's pid; the exit status has to be collected with
  // WaitFor.
  return pid;
}

int WaitFor(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal gives 128 plus the signal number, e.g. 137 for SIGKILL (9), so a
  // crash cannot pass for status 0. A failed wait gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(SettingsStoreTest, ProcessesWritingAtOnceLoseNothing) {
  constexpr int kProcesses = 4, kWrites = 200;
  // The store does not exist yet: the processes also race to create it.
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    children.push_back(Spawn([&, p] {
      // Opened after the fork, so each process has its own connection; an SQLite connection must
      // not be carried across a fork.
      SettingsStore store(path_);
      for (int i = 0; i < kWrites; ++i) {
        // The number names both writer and step: process 2 at step 7 writes 2007. With fewer than
        // 1000 steps no two writers share a number, so a value landing in the wrong key shows.
        store.WriteValue("Software\\Load\\P" + std::to_string(p), "V" + std::to_string(i),
                         std::to_string(p * 1000 + i));
        // Here all the processes write to the same key, each under its own value name, so creating
        // the key and updating it are both contended.
        store.WriteValue("Software\\Load\\Shared", "P" + std::to_string(p), std::to_string(i));
      }
      return 0;
    }));
  }
  // Every child has to finish before the counts below mean anything.
  for (pid_t pid : children) EXPECT_EQ(WaitFor(pid), 0);

  SettingsStore store(path_);
  for (int p = 0; p < kProcesses; ++p) {
    std::string key = "Software\\Load\\P" + std::to_string(p);
    // The count is asserted first, so a lost or extra value ends the test before the reads one by
    // one.
    ASSERT_EQ(store.ListValues(key).size(), static_cast<std::size_t>(kWrites)) << key;
    for (int i = 0; i < kWrites; ++i)
      EXPECT_EQ(store.ReadValue(key, "V" + std::to_string(i)), std::to_string(p * 1000 + i));
    EXPECT_EQ(store.ReadValue("Software\\Load\\Shared", "P" + std::to_string(p)),
              std::to_string(kWrites - 1));
  }
}

TEST_F(SettingsStoreTest, TwoThreadsShareOneStore) {
  SettingsStore store(path_);
  auto writer = [&store](const std::string& key) {
    for (int i = 0; i < 200; ++i) {
      store.WriteValue(key, "V" + std::to_string(i), std::to_string(i));
      // Reads back at once, while the other thread is using the same store, so a mix-up between
      // the two threads' calls would show as a wrong text.
      EXPECT_EQ(store.ReadValue(key, "V" + std::to_string(i)), std::to_string(i));
    }
  };
  std::thread a(writer, "Window"), b(writer, "Reader");
  // Both threads hold a reference to store, so they must end before it is read below and
  // destroyed.
  a.join();
  b.join();
  EXPECT_EQ(store.ListValues("Window").size(), 200u);
  EXPECT_EQ(store.ListValues("Reader").size(), 200u);
}

TEST_F(SettingsStoreTest, ValueWrittenByOneProcessIsReadByTheNext) {
  SettingsStore open(path_);  // opened before the other process writes
  // This read also checks that nothing is left open behind it: a read transaction kept alive would
  // hold its old snapshot, and the read after the child's write would still find nothing.
  EXPECT_EQ(open.ReadValue("Software\\Vestrel\\Pavane Result", ""), std::nullopt);
  pid_t pid = Spawn([&] {
    SettingsStore store(path_);
    store.WriteValue("Software\\Vestrel\\Pavane Result", "", "1");
    return 0;
  });
  ASSERT_EQ(WaitFor(pid), 0);
  EXPECT_EQ(open.ReadValue("software\\vestrel\\pavane result", ""), "1");
  EXPECT_EQ(SettingsStore(path_).ReadValue("Software\\Vestrel\\Pavane Result", ""), "1");
}

TEST_F(SettingsStoreTest, DamagedFileIsReportedAndLeftAlone) {
  std::filesystem::create_directories(dir_ + "/vestrel");
  // The fixed seed yields the same noise on every run, so a failure can be repeated.
  std::mt19937 random(42);
  std::string noise(8192, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  testing::WriteWhole(path_, noise);
  try {
    SettingsStore store(path_);
    // FAIL returns from the test without throwing, so the handler below sees only what the
    // constructor raised.
    FAIL() << "opened a damaged file";
  } catch (const SettingsStoreError& e) {
    EXPECT_NE(std::string(e.what()).find(path_), std::string::npos) << e.what();
  }
  // Compares the whole file: neither a repair nor a fresh database may replace what was there.
  EXPECT_EQ(testing::ReadWhole(path_), noise);
  // Refusing the file must not leave a write-ahead log next to it either.
  EXPECT_FALSE(std::filesystem::exists(path_ + "-wal"));
}

TEST_F(SettingsStoreTest, ForeignDatabaseIsRefusedAndLeftAlone) {
  std::filesystem::create_directories(dir_ + "/vestrel");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  // This is a sound SQLite database with a table the store did not make, so SQLite itself can read
  // it and the refusal has to come from checking the contents.
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE keys(x); INSERT INTO keys VALUES(1);", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  // Closed before the bytes are read, so the copy to compare with is the finished file and no
  // second connection is open during the attempt.
  sqlite3_close(db);
  std::string before = testing::ReadWhole(path_);
  try {
    SettingsStore store(path_);
    FAIL() << "opened a foreign database";
  } catch (const SettingsStoreError& e) {
    EXPECT_NE(std::string(e.what()).find(path_), std::string::npos) << e.what();
  }
  EXPECT_EQ(testing::ReadWhole(path_), before);
}

TEST_F(SettingsStoreTest, UnusablePathIsReported) {
  std::filesystem::create_directories(path_);  // a folder where the file should be
  try {
    SettingsStore store(path_);
    FAIL() << "opened a folder";
  } catch (const SettingsStoreError& e) {
    EXPECT_NE(std::string(e.what()).find(path_), std::string::npos) << e.what();
  }
}

// A print style as the printer-selection program leaves it.
void WritePrintStyle(SettingsStore& store) {
  // The values cover what the text format must escape or encode: quotes in a name and in a value,
  // leading and trailing backslashes, a line break, a negative number and empty strings.
  RegIni ini(store, std::string(kStyle));
  ini.WriteString("CurrDoc", "", "Default_Document");
  ini.WriteString("Documents", "Default_Document", "");
  ini.WriteString("Documents", "Счета \"за\" март", "");
  // Ends with a backslash so that subkey names can be appended directly.
  const std::string doc = "DocData\\Default_Document\\";
  ini.WriteString(doc + "Select_Printer", "", "\\\\server\\Бухгалтерия \"2 этаж\"");
  ini.WriteString(doc + "Printer_Font\\Font_Name", "", "Courier New");
  ini.WriteInteger(doc + "Printer_Font\\Font_Size", "", 10);
  ini.WriteInteger(doc + "Printer_Font\\Font_Charset", "", 204);
  ini.WriteInteger(doc + "Printer_Font\\Font_Style\\Bold", "", 1);
  ini.WriteInteger(doc + "Printer_Page\\Up_Bound", "", 10);
  ini.WriteInteger(doc + "Printer_Page\\Left_Bound", "", -5);
  ini.WriteInteger(doc + "Printer_Settings\\Copies", "", 2);
  // The line break makes the export fall back to hex(1):, while the final backslash checks that
  // nothing at the end is trimmed.
  ini.WriteString(doc + "Note", "", "строка 1\r\nстрока 2 \\ конец\\");
  ini.WriteString(doc + "Note", "Path", "C:\\TEMP\\");
}

TEST_F(SettingsStoreTest, Regedit4ExportThenImportRoundTripsAPrintStyle) {
  SettingsStore store(path_);
  WritePrintStyle(store);
  // Asked for in another spelling on purpose; the section headers must still show the names as
  // created.
  std::string text = store.ExportRegedit4("software\\vestrel\\morva\\VER_5.4");

  // rfind with position 0 matches only at the start. The style key holds no values of its own, yet
  // its section is written.
  EXPECT_EQ(text.rfind("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vestrel\\Morva\\ver_5.4]\n\n", 0),
            0u)
      << text;
  // Quotes and backslashes are doubled up in the file: the value \\server appears as \\\\server,
  // and a path ending in one backslash ends in two before the closing quote.
  for (const char* expected : {
           "[HKEY_CURRENT_USER\\Software\\Vestrel\\Morva\\ver_5.4\\CurrDoc]\n@=\"Default_"
           "Document\"\n\n",
           "[HKEY_CURRENT_USER\\Software\\Vestrel\\Morva\\ver_5.4\\Documents]\n"
           "\"Default_Document\"=\"\"\n\"Счета \\\"за\\\" март\"=\"\"\n\n",
           "\\Printer_Font\\Font_Size]\n@=\"10\"\n\n",
           "\\Select_Printer]\n@=\"\\\\\\\\server\\\\Бухгалтерия \\\"2 этаж\\\"\"\n",
           "\"Path\"=\"C:\\\\TEMP\\\\\"\n",
           "@=hex(1):",
       })
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n---\n" << text;

  // A separate store file, so whatever is read from it can only have come through the exported
  // text.
  SettingsStore copy(dir_ + "/copy.sqlite");
  copy.ImportRegedit4(text);
  // Equal text from the second store covers every key, value, spelling and the order of sections
  // at once.
  EXPECT_EQ(copy.ExportRegedit4(kStyle), text);
  RegIni ini(copy, std::string(kStyle));
  EXPECT_EQ(ini.ReadInteger("DocData\\Default_Document\\Printer_Font\\Font_Size", "", 8), 10);
  EXPECT_EQ(ini.ReadString("DocData\\Default_Document\\Select_Printer", "", ""),
            "\\\\server\\Бухгалтерия \"2 этаж\"");
  EXPECT_EQ(ini.ReadString("DocData\\Default_Document\\Note", "", ""),
            "строка 1\r\nстрока 2 \\ конец\\");
  EXPECT_TRUE(ini.ValueExists("Documents", "счета \"ЗА\" МАРТ"));
}

TEST_F(SettingsStoreTest, ExportOfAMissingKeyFails) {
  SettingsStore store(path_);
  EXPECT_THROW(store.ExportRegedit4("Software\\Nothing"), SettingsStoreError);
  // The root exists even in an empty store, so exporting it gives a bare section, not an error.
  EXPECT_EQ(store.ExportRegedit4(""), "REGEDIT4\n\n[HKEY_CURRENT_USER]\n\n");
}

TEST_F(SettingsStoreTest, ImportUnderstandsWhatWindowsWrites) {
  SettingsStore store(path_);
  // These give the import something to remove: a whole key, and one value whose neighbour must
  // survive.
  store.WriteValue("Software\\Old", "x", "1");
  store.WriteValue("Software\\Keep", "gone", "1");
  store.WriteValue("Software\\Keep", "stays", "1");
  // Section names also come in lower case and as HKCU, blanks around the equals sign and after the
  // value are accepted, and a backslash at the end of a hex line continues it on the next.
  store.ImportRegedit4(
      "REGEDIT4\r\n"
      "\r\n"
      "; a comment\r\n"
      "[-HKEY_CURRENT_USER\\Software\\Old]\r\n"
      "\r\n"
      "[hkey_current_user\\Software\\Keep]\r\n"
      "\"gone\"=-\r\n"
      "\r\n"
      "[HKCU\\Software\\New]\r\n"
      "@=\"default\"\r\n"
      "\"Size\"=dword:0000000a\r\n"
      "\"Minus\"=dword:ffffffff\r\n"
      "\"Dword4\"=hex(4):10,00,00,00\r\n"
      "\"Expand\"=hex(2):25,54,45,4d,50,25,\\\r\n"
      "  5c,61,00\r\n"
      "\"Text\"=hex:41,42,00\r\n"
      "\"Ansi\"=hex(1):cf,f0,e8,e2,e5,f2,00\r\n"
      "\"Spaced\" = \"a b\"  \r\n");
  EXPECT_FALSE(store.KeyExists("Software\\Old"));
  EXPECT_EQ(store.ListValues("Software\\Keep"), std::vector<std::string>{"stays"});
  EXPECT_EQ(store.ReadValue("Software\\New", ""), "default");
  EXPECT_EQ(store.ReadValue("Software\\New", "Size"), "10");
  EXPECT_EQ(store.ReadValue("Software\\New", "Minus"), "-1");
  // hex(4) bytes run from lowest to highest: 10,00,00,00 is 0x00000010, which is 16.
  EXPECT_EQ(store.ReadValue("Software\\New", "Dword4"), "16");
  // The bytes of both lines are joined before decoding and the closing NUL is dropped.
  EXPECT_EQ(store.ReadValue("Software\\New", "Expand"), "%TEMP%\\a");
  EXPECT_EQ(store.ReadValue("Software\\New", "Text"), "AB");
  // cf followed by f0 is not valid UTF-8, so the bytes are taken as code page 1251.
  EXPECT_EQ(store.ReadValue("Software\\New", "Ansi"), "Привет");
  EXPECT_EQ(store.ReadValue("Software\\New", "Spaced"), "a b");
}

TEST_F(SettingsStoreTest, ImportOfA1251FileWrittenOnWindows) {
  SettingsStore store(path_);
  // "[HKEY_CURRENT_USER\Software\Тест]" / "Имя"="Привет \"мир\"" / @="Ёж" in 1251.
  store.ImportRegedit4(
      "REGEDIT4\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\\xD2\xE5\xF1\xF2]\r\n"
      "\"\xC8\xEC\xFF\"=\"\xCF\xF0\xE8\xE2\xE5\xF2 \\\"\xEC\xE8\xF0\\\"\"\r\n"
      "@=\"\xA8\xE6\"\r\n"
      "\"Hex\"=hex(1):cf,f0,00\r\n");
  // Read in lower case, so the key and value names must have been converted to UTF-8 before being
  // stored and folded.
  EXPECT_EQ(store.ReadValue("Software\\тест", "имя"), "Привет \"мир\"");
  EXPECT_EQ(store.ReadValue("Software\\ТЕСТ", ""), "Ёж");
  // Hex bytes are converted like the quoted texts around them, though the digits themselves are
  // plain ASCII.
  EXPECT_EQ(store.ReadValue("Software\\Тест", "Hex"), "Пр");
  EXPECT_EQ(store.SpelledKey("software\\тест"), "Software\\Тест");
}

std::string Utf16Le(std::u16string_view text) {
  // The byte-order mark, which tells the import that the text is UTF-16 with the low byte first.
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    // Low byte, then high byte, whatever the machine's own order: 'Т' (U+0422) becomes 22 04.
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

TEST_F(SettingsStoreTest, ImportOfARegedit5FileInUtf16) {
  SettingsStore store(path_);
  store.ImportRegedit4(
      Utf16Le(u"Windows Registry Editor Version 5.00\r\n\r\n"
              u"[HKEY_CURRENT_USER\\Software\\Тест]\r\n"
              u"\"Имя\"=\"Значение\"\r\n"
              u"\"Wide\"=hex(2):1f,04,40,04,00,00\r\n"));
  EXPECT_EQ(store.ReadValue("Software\\Тест", "имя"), "Значение");
  // In this format the hex bytes are UTF-16 units: 1f,04 is U+041F and 40,04 is U+0440, with 00,00
  // as the dropped terminator.
  EXPECT_EQ(store.ReadValue("Software\\Тест", "wide"), "Пр");
}

TEST_F(SettingsStoreTest, MalformedImportWritesNothing) {
  struct Case {
    // A view with its own length, because the last cases hold a NUL; their sv suffix keeps the
    // text after it, where a plain literal would be cut off there.
    std::string_view text;
    // Counted from 1, blank lines included: the line the error message must name.
    int line;
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      {"[HKEY_CURRENT_USER\\Software\\X]\n\"a\"=\"1\"\n", 1},
      {"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\X]\n\"a\"=\"1\"\n\"b\"=\"open\n", 5},
      {"REGEDIT4\n\n[-HKEY_CURRENT_USER\\Software\\Keep]\n[HKEY_LOCAL_MACHINE\\Software\\X]\n\"a\"="
       "\"1\"\n",
       4},
      {"REGEDIT4\n\n\"a\"=\"1\"\n", 3},
      {"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\X]\n\"a\"=dword:123456789\n", 4},
      {"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\X]\n\"a\"=hex(7):41,00,00,00\n", 4},
      {"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\X]\n\"a\"=hex:01,00,02\n", 4},
      {"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\X]\n\"a\"=hex:zz\n", 4},
      {"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\X]\n\"a\"=\"1\" tail\n", 4},
      {"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\X]\nname=\"1\"\n", 4},
      {"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\X\n", 3},
      {"REGEDIT4\n\n[-HKEY_CURRENT_USER]\n", 3},
      {"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\X]\n\"a\"=hex:01,\\\n", 4},
      // A NUL inside a quoted name or text: the export could not carry it back.
      {"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\X]\n\"a\"=\"x\0y\"\n"sv, 4},
      {"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\X]\n\"a\0b\"=\"1\"\n"sv, 4},
      {"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\X\0Y]\n"sv, 3},
  };
  SettingsStore store(path_);
  store.WriteValue("Software\\Keep", "v", "kept");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      store.ImportRegedit4(c.text);
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "imported";
    } catch (const SettingsStoreError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("строка " + std::to_string(c.line) + ":", 0), 0u)
          << e.what();
    }
    EXPECT_FALSE(store.KeyExists("Software\\X"));
    EXPECT_EQ(store.ReadValue("Software\\Keep", "v"), "kept");
  }
}

TEST_F(SettingsStoreTest, RegIniSectionsIdentsAndDefaults) {
  SettingsStore store(path_);
  // The trailing backslash on the root must not show up in the joined paths below.
  RegIni ini(store, "Software\\Vestrel\\Morva\\ver_5.4\\");
  EXPECT_EQ(ini.KeyOf("DocData\\Default_Document\\"),
            "Software\\Vestrel\\Morva\\ver_5.4\\DocData\\Default_Document");
  EXPECT_EQ(ini.KeyOf(""), "Software\\Vestrel\\Morva\\ver_5.4");
  EXPECT_FALSE(ini.SectionExists("Always_Show_menu"));
  EXPECT_EQ(ini.ReadInteger("Always_Show_menu", "", 1), 1);
  EXPECT_EQ(ini.ReadString("CurrDoc", "", "none"), "none");

  ini.WriteInteger("Always_Show_menu", "", 0);
  ini.WriteString("DocData\\X\\Printer_Page\\Up_Bound", "", "15");
  EXPECT_EQ(store.ReadValue("Software\\Vestrel\\Morva\\ver_5.4\\Always_Show_menu", ""), "0");
  // The default differs from the stored 0, so a lookup that missed the value would return 1 and be
  // noticed.
  EXPECT_EQ(ini.ReadInteger("always_show_MENU", "", 1), 0);
  EXPECT_EQ(ini.ReadInteger("DocData\\X\\Printer_Page\\UP_Bound", "", 10),
            15);  // spelled otherwise
  EXPECT_TRUE(ini.ValueExists("docdata\\x\\printer_page\\up_bound", ""));

  ini.WriteString("MorvaWindow", "Font_Name", "Courier New");
  ini.WriteInteger("MorvaWindow", "Left", -120);
  EXPECT_EQ(ini.ReadString("MORVAWINDOW", "font_name", ""), "Courier New");
  EXPECT_EQ(ini.ReadInteger("MorvaWindow", "Left", 0), -120);
  EXPECT_EQ(ini.ReadInteger("MorvaWindow", "Font_Name", 7), 7);  // not a number
  ini.DeleteValue("MorvaWindow", "Left");
  EXPECT_EQ(ini.ReadInteger("MorvaWindow", "Left", 3), 3);

  // Only DocData is named, but the sections beneath it go too, while the sibling MorvaWindow
  // stays.
  ini.EraseSection("DocData");
  EXPECT_FALSE(ini.SectionExists("DocData\\X"));
  EXPECT_TRUE(ini.SectionExists("MorvaWindow"));
}

TEST(ParseRegInteger, DecimalHexBlanksAndJunk) {
  struct Case {
    const char* text;
    // Passed on as allowHex. "0x1F" appears with both settings: 31 when allowed, no number when
    // not, rather than the leading 0.
    bool hex;
    std::optional<long> want;
  };
  // The long numbers sit on the edges of a 64-bit long. The lowest value has a magnitude one above
  // the highest, so it must be accepted with its sign while the same digits without a sign are
  // refused. A sign may stand before "0x" but not after it.
  const Case cases[] = {
      {"10", false, 10},
      {"-5", false, -5},
      {"+7", false, 7},
      {"  42\t", false, 42},
      {"0", false, 0},
      {"007", false, 7},
      {"0x1F", true, 31},
      {"0XfF", true, 255},
      {" -0x10 ", true, -16},
      {"0x1F", false, std::nullopt},
      {"1F", true, std::nullopt},
      {"0x", true, std::nullopt},
      {"", false, std::nullopt},
      {"  ", false, std::nullopt},
      {"-", false, std::nullopt},
      {"12abc", false, std::nullopt},
      {"1 2", false, std::nullopt},
      {"--1", false, std::nullopt},
      {"0x-1", true, std::nullopt},
      {"9223372036854775807", false, 9223372036854775807L},
      {"-9223372036854775808", false, std::numeric_limits<long>::min()},
      {"9223372036854775808", false, std::nullopt},
      {"99999999999999999999", false, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseRegInteger(c.text, c.hex), c.want) << '"' << c.text << '"';
}

TEST(NormalizeKeyPath, DropsEmptyComponents) {
  EXPECT_EQ(NormalizeKeyPath("\\Software\\\\Vestrel\\"), "Software\\Vestrel");
  // Nothing but separators leaves no component, and the result is the root path.
  EXPECT_EQ(NormalizeKeyPath("\\\\"), "");
  EXPECT_EQ(NormalizeKeyPath("A"), "A");
}

}  // namespace
}  // namespace platform
