/*
 * Writes and reads back small SQLite files that stand for the report's tables at design time.
 * CreateDesignTables makes a new file for each table, with a column per described field and a
 * single row; DesignTableFields opens one such file and lists its columns. Both get the file's
 * path from DesignTablePath, and a Db object closes the connection on every way out.
 */
#include "quillon/designer/design_tables.h"

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

namespace quillon {
namespace {

// A quoted SQL identifier: any text is safe inside double quotes with the
// quotes doubled.
std::string Quoted(const std::string& name) {
  // For example, a"b becomes "a""b".
  std::string q = "\"";
  for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// sqlite3_open can leave a handle even when it fails, and that handle needs closing too; closing a
// null one does nothing.
struct Db {
  sqlite3* db = nullptr;
  ~Db() { sqlite3_close(db); }
};

void Exec(sqlite3* db, const std::string& sql, const std::string& path) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    // The text is copied before SQLite's buffer is freed, because the exception needs it
    // afterwards.
    const std::string text = message ? message : "ошибка";
    sqlite3_free(message);
    throw std::runtime_error("Не удается создать таблицу " + path + ": " + text);
  }
}

}  // namespace

std::string DesignFieldType(long typeCode) {
  switch (typeCode) {
    case kNumberColumn: return "FLOAT";
    case kPictureColumn: return "GRAPHIC";
    case kMemoColumn: return "MEMO";
    case kBlobColumn: return "BLOB";
    default: return "VARCHAR(15)";
  }
}

std::string DesignTablePath(const std::string& databaseFolder, const std::string& table) {
  return databaseFolder + table + ".db";
}

void CreateDesignTables(const std::string& databaseFolder, const std::vector<TableInfo>& tables) {
  for (const TableInfo& t : tables) {
    const std::string path = DesignTablePath(databaseFolder, t.name);
    std::error_code ec;
    // With the error code a missing old file is no failure, and nothing is thrown here.
    std::filesystem::remove(path, ec);
    Db db;
    if (sqlite3_open(path.c_str(), &db.db) != SQLITE_OK)
      throw std::runtime_error("Не удается создать таблицу " + path);
    std::string create = "CREATE TABLE " + Quoted(t.name) + " (";
    // Columns A (code 0) and B (code 3) give "A" FLOAT, "B" MEMO.
    for (std::size_t i = 0; i < t.columns.size(); ++i)
      create += (i ? ", " : "") + Quoted(t.columns[i].name) + " " +
                DesignFieldType(t.columns[i].typeCode);
    // SQLite accepts no table without columns, so an empty description gets one placeholder field.
    if (t.columns.empty()) create += "\"_\" VARCHAR(15)";
    create += ")";
    Exec(db.db, create, path);
    Exec(db.db, "INSERT INTO " + Quoted(t.name) + " DEFAULT VALUES", path);
  }
}

std::vector<std::pair<std::string, std::string>> DesignTableFields(
    const std::string& databaseFolder, const std::string& table) {
  std::vector<std::pair<std::string, std::string>> fields;
  Db db;
  // Read-only mode keeps SQLite from creating a missing file; the caller then gets an empty list,
  // not an exception.
  if (sqlite3_open_v2(DesignTablePath(databaseFolder, table).c_str(), &db.db, SQLITE_OPEN_READONLY,
                      nullptr) != SQLITE_OK)
    return fields;
  sqlite3_stmt* stmt = nullptr;
  // Here the table name is a bound value, not part of the SQL text, so it needs no quoting.
  const std::string sql = "SELECT name, type FROM pragma_table_info(?)";
  if (sqlite3_prepare_v2(db.db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return fields;
  sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(stmt) == SQLITE_ROW)
    fields.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                        reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
  // Must come before Db closes the connection: sqlite3_close refuses while a statement is still
  // open.
  sqlite3_finalize(stmt);
  return fields;
}

}  // namespace quillon
