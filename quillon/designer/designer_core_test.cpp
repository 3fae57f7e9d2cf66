/*
 * Checks the parts of the designer that need no window: argument parsing, the version comparison,
 * the one-byte sync file and the SQLite tables built from a description. The tests that touch
 * files use temporary folders with real files, locks and databases. User-visible messages are
 * compared as whole strings, so a changed space or quote in one of them fails here. The version
 * file fallback outlives the call that sets it, so the test that uses it also resets it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <sqlite3.h>

#include "quillon/common/version_file.h"
#include "quillon/designer/design_tables.h"
#include "quillon/designer/designer_args.h"
#include "quillon/designer/sync_file.h"
#include "tests/temp_dir.h"

namespace quillon {
namespace {

TEST(DesignerArgs, AllThreeAreRequired) {
  EXPECT_FALSE(DesignerArgs::Parse({"data.pfd", "form.qpf"}));
  // Three entries are not enough: an empty one counts as missing.
  EXPECT_FALSE(DesignerArgs::Parse({"data.pfd", "", "5.4"}));
  const auto a = DesignerArgs::Parse({"data.pfd", "form.qpf", "5.4"});
  ASSERT_TRUE(a);
  EXPECT_EQ(a->templateFile, "form.qpf");
  // Only 5.4 comes from the argument; 6.4 is the component's own version, which the version file
  // has to match.
  EXPECT_EQ(DesignerVersionText("5.4"), "Quillon 5.4 | Версия компонента 6.4");
}

TEST(DesignerArgs, VersionMessagesHaveTheirExactTexts) {
  tests::TempDir dir;
  const std::string folder = dir.path() + "/";
  EXPECT_EQ(CheckDesignerVersion(folder, "5.4"),
            "Не возможно запустить \"Дизайнер ПФ\", не найден файл \"" + folder +
                "QuillonDesigner.inf\" !");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the check reads it.
  std::ofstream(dir.File("QuillonDesigner.inf"), std::ios::binary) << "6.3";
  EXPECT_EQ(CheckDesignerVersion(folder, "5.4"),
            "Не возможно запустить \"Дизайнер ПФ\", т.к. текущая версия компонента \"6.4\", а "
            "Quillon 5.4 "
            "требуется версия \"6.3\" ! Обратитесь за помощью к администратору.");
  std::ofstream(dir.File("QuillonDesigner.inf"), std::ios::binary) << "6.4";
  EXPECT_EQ(CheckDesignerVersion(folder, "5.4"), std::nullopt);
}

TEST(DesignerArgs, VersionFileOutsideTheProgramsFolderIsFoundInTheSettingsFolder) {
  tests::TempDir program, settings;
  const std::string folder = program.path() + "/";
  SetVersionFileFallback(settings.path() + "/");
  // With the file in neither folder, the message names the program's folder, not the fallback.
  EXPECT_EQ(CheckDesignerVersion(folder, "5.4"),
            "Не возможно запустить \"Дизайнер ПФ\", не найден файл \"" + folder +
                "QuillonDesigner.inf\" !");
  std::ofstream(settings.File("QuillonDesigner.inf"), std::ios::binary) << "6.4";
  EXPECT_EQ(CheckDesignerVersion(folder, "5.4"), std::nullopt);
  // Now both folders hold a file, and the result tells which one was read: a message means 6.3,
  // nullopt would mean 6.4.
  std::ofstream(program.File("QuillonDesigner.inf"), std::ios::binary) << "6.3";
  EXPECT_NE(CheckDesignerVersion(folder, "5.4"), std::nullopt);  // the program's folder first
  // Without this reset, later checks would go on looking in a folder that is deleted with this
  // test.
  SetVersionFileFallback("");
}

TEST(SyncFile, StateByteIsWrittenAtTheStartAndReadBack) {
  tests::TempDir dir;
  const std::string path = dir.File("PFDesign.rsl");
  EXPECT_EQ(ReadSyncState(path), std::nullopt);
  EXPECT_EQ(WriteSyncState(path, '1'), SignalResult::Written);
  EXPECT_EQ(ReadSyncState(path), '1');
  std::ofstream(path, std::ios::binary) << "6xyz";  // an earlier acknowledgement
  // Only the first byte is replaced and the file is not truncated, so "6xyz" becomes "0xyz".
  EXPECT_EQ(WriteSyncState(path, '0'), SignalResult::Written);
  EXPECT_EQ(tests::ReadFile(path), "0xyz");
}

TEST(SyncFile, AFileThePartnerHoldsForWritingCannotBeOpened) {
  tests::TempDir dir;
  const std::string path = dir.File("PFDesign.rsl");
  std::ofstream(path) << "6";
  // flock locks belong to an open file description, so a second open in the same process conflicts
  // just as another process would.
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WriteSyncState(path, '1'), SignalResult::CannotOpen);
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(900));  // 101 tries, 10 ms apart
  // A locked file reads like a missing one, so a polling reader simply tries again.
  EXPECT_EQ(ReadSyncState(path), std::nullopt);
  // Released within the tries: the signal gets through.
  std::thread release([fd] {
    // 300 ms lies well inside the roughly 1000 ms of tries, and closing the only descriptor drops
    // the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::close(fd);
  });
  EXPECT_EQ(WriteSyncState(path, '1'), SignalResult::Written);
  release.join();
  // The flag tells a failed save from a failed end signal; only the save's text starts by saying
  // that nothing was saved.
  EXPECT_EQ(SyncFailureMessage(SignalResult::CannotOpen, true),
            "Сохранение не выполнено! Не удается создать файл для синхронизации с сервером.");
  EXPECT_EQ(SyncFailureMessage(SignalResult::CannotOpen, false),
            "Не удается создать файл для синхронизации с сервером!");
  EXPECT_EQ(SyncFailureMessage(SignalResult::CannotWrite, false),
            "Не удается создать  запись в файле для синхронизации с сервером.");
}

TEST(DesignTables, OneTablePerDescribedTableWithOneEmptyRecord) {
  tests::TempDir dir;
  const std::string db = dir.path() + "/";
  TableInfo orders{"Orders",
                   5,
                   {{"Sum", 0, ValueKind::Number},
                    {"Name", 1, ValueKind::Text},
                    {"Photo", 2, ValueKind::Bytes},
                    {"Note", 3, ValueKind::Text},
                    {"Data", 4, ValueKind::Bytes},
                    {"Odd \"name\"; DROP", 7, ValueKind::Text}}};
  // The last column's name holds quotes and a semicolon, so this works only if names are quoted as
  // SQL identifiers. Empty has no columns and still has to get its file.
  CreateDesignTables(db, {orders, TableInfo{"Empty", 0, {}}});
  const auto fields = DesignTableFields(db, "Orders");
  // The declared type follows the column's number, not its kind: Text gives VARCHAR(15) for 1 but
  // MEMO for 3, and Bytes gives GRAPHIC for 2 but BLOB for 4. The number 7 ends up as VARCHAR(15).
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Sum", "FLOAT"}, {"Name", "VARCHAR(15)"}, {"Photo", "GRAPHIC"},
      {"Note", "MEMO"}, {"Data", "BLOB"},        {"Odd \"name\"; DROP", "VARCHAR(15)"}};
  EXPECT_EQ(fields, expected);
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(DesignTablePath(db, "Orders").c_str(), &handle), SQLITE_OK);
  sqlite3_stmt* count = nullptr;
  // count(*) counts rows and count(Sum) only those where Sum is not NULL, so 1 and 0 together mean
  // one record without a value.
  sqlite3_prepare_v2(handle, "SELECT count(*), count(Sum) FROM Orders", -1, &count, nullptr);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(count, 0), 1);  // one record
  EXPECT_EQ(sqlite3_column_int(count, 1), 0);  // and it is empty
  // The statement goes first, since sqlite3_close refuses to close a connection that still has
  // one.
  sqlite3_finalize(count);
  sqlite3_close(handle);
  EXPECT_TRUE(std::ifstream(DesignTablePath(db, "Empty")).good());
  // Created again (a second design run) it replaces the old table.
  CreateDesignTables(db, {orders});
  EXPECT_EQ(DesignTableFields(db, "Orders").size(), 6u);
}

}  // namespace
}  // namespace quillon
