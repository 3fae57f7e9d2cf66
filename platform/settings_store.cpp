/*
 * Keeps a tree of keys with text values in one SQLite file. Public calls that touch the database
 * take the mutex first; writes, and reads that need several statements, then run inside one
 * transaction. Paths are normalized and case-folded before a lookup, while the spelling first used
 * is kept beside them for listing and export. The helpers inside Impl neither lock nor begin a
 * transaction, so they can be combined within one. Opening checks an existing file before changing
 * it, then switches the journal mode and creates the tables if the file is still empty.
 */
#include "platform/settings_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/regedit_text.h"

namespace platform {
namespace {

// Schema, version 1. Every key is a row of `keys`; the root (HKEY_CURRENT_USER
// itself) is the row with id 0 and no parent. `path` is the case-folded full
// path ("software\vestrel"), unique, so a key is found with one lookup and a
// subtree is the range of paths starting with "path\".
constexpr const char* kSchema = R"sql(
CREATE TABLE keys(
  id     INTEGER PRIMARY KEY,
  parent INTEGER REFERENCES keys(id),
  name   TEXT NOT NULL,
  path   TEXT NOT NULL UNIQUE
);
CREATE INDEX keys_by_parent ON keys(parent, path);
CREATE TABLE vals(
  key_id INTEGER NOT NULL REFERENCES keys(id),
  name   TEXT NOT NULL,
  folded TEXT NOT NULL,
  data   TEXT NOT NULL,
  PRIMARY KEY(key_id, folded)
) WITHOUT ROWID;
INSERT INTO keys(id, parent, name, path) VALUES(0, NULL, '', '');
PRAGMA application_id = 1448301650;
PRAGMA user_version = 1;
)sql";
// The same number is written out in kSchema. The two must stay equal, or CheckSchema would refuse
// the stores that CreateSchema makes; the same goes for kSchemaVersion and user_version.
constexpr int kApplicationId = 1448301650;  // "VSTR"
constexpr int kSchemaVersion = 1;
// Used both as SQLite's own lock wait and as the retry limit in SetWalMode.
constexpr int kBusyTimeoutMs = 10000;

// The form stored in keys.path: "\Software\\Vestrel\" becomes "software\vestrel". Lookups must use
// it, since the column is compared byte by byte.
std::string FoldedPath(std::string_view key) { return FoldCaseUtf8(NormalizeKeyPath(key)); }

// Creates the missing folders of `dir`, each with mode 0700.
void MakeFolders(const std::string& dir) {
  if (dir.empty()) return;
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) return;
  std::size_t slash = dir.find_last_of('/');
  // Parents come first, because mkdir creates one level only. The slash > 0 test ends the
  // recursion below "/".
  if (slash != std::string::npos && slash > 0) MakeFolders(dir.substr(0, slash));
  // Another process may create the folder between stat and mkdir, so EEXIST counts as success.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    throw SettingsStoreError("Не удалось создать папку хранилища настроек " + dir + ": " +
                             std::strerror(errno));
}

// A prepared statement taken from the store's cache; reset on scope exit.
class Query {
 public:
  explicit Query(sqlite3_stmt* st) : st_(st) {}
  // The statement stays in the cache, so it must be left ready for its next user. Until the reset,
  // an unfinished read would also keep its read lock.
  ~Query() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }
  // A copy would reset the same statement twice, possibly while the other object is still reading
  // rows.
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  Query& Bind(int i, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so temporaries such as a folded name may be
    // gone by the time Step runs. Parameters count from 1, result columns from 0.
    sqlite3_bind_text(st_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Query& Bind(int i, sqlite3_int64 v) {
    sqlite3_bind_int64(st_, i, v);
    return *this;
  }
  // True while a row is there; false when done. Errors return the code.
  int Step() { return sqlite3_step(st_); }
  std::string Text(int col) const {
    // The text is fetched before its length, as SQLite advises, so the byte count belongs to the
    // UTF-8 form. NULL reads as an empty string.
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, col)))
             : std::string();
  }
  sqlite3_int64 Int(int col) const { return sqlite3_column_int64(st_, col); }

 private:
  sqlite3_stmt* st_;
};

}  // namespace

struct SettingsStore::Impl {
  std::string path;
  sqlite3* db = nullptr;
  // Serialises use of the connection and of the statement cache; the connection is opened without
  // a mutex of its own.
  std::mutex mu;
  // The hash and comparison use the pointer, not the characters. Pass string literals only: the
  // address of a temporary could be reused and then find the wrong statement.
  std::unordered_map<const char*, sqlite3_stmt*> statements;  // by SQL text

  explicit Impl(std::string p) : path(std::move(p)) {
    // A constructor that throws does not run the destructor, so the handle and the statements made
    // so far are released here.
    try {
      Open();
    } catch (...) {
      Close();
      throw;
    }
  }
  ~Impl() { Close(); }

  void Close() {
    // Statements go before the connection they belong to. Closing a null handle does nothing, so
    // Close also works after a failure before the open.
    for (auto& [sql, st] : statements) sqlite3_finalize(st);
    statements.clear();
    sqlite3_close_v2(db);
    db = nullptr;
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw SettingsStoreError("Хранилище настроек " + path + ": " + what);
  }
  [[noreturn]] void FailSql(const std::string& what) const {
    // db is null if nothing was opened or SQLite could not allocate a handle; only the general
    // code is available then.
    int code = db ? sqlite3_errcode(db) : SQLITE_CANTOPEN;
    std::string detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    // Extended result codes are on, so the low byte is taken to get the primary code.
    if ((code & 0xFF) == SQLITE_NOTADB || (code & 0xFF) == SQLITE_CORRUPT)
      Fail("файл повреждён или не является базой данных SQLite (" + detail + ")");
    Fail(what + ": " + detail);
  }

  void Exec(const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) FailSql(sql);
  }

  // Two live Query objects for the same literal would share one statement and disturb each other's
  // rows. Let the first go out of scope before asking for the same SQL again, above all in loops
  // and recursion.
  Query Prepare(const char* sql) {
    auto it = statements.find(sql);
    if (it == statements.end()) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
        FailSql("ошибка запроса");
      // Added only after a successful prepare, so the cache holds no failed entry.
      it = statements.emplace(sql, st).first;
    }
    return Query(it->second);
  }

  // Runs a statement that returns no rows (or ignores them).
  void Run(Query& q) {
    int rc = q.Step();
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) FailSql("ошибка записи");
  }
  // Steps a query; true on a row, false when done, throws on error.
  bool Next(Query& q) {
    int rc = q.Step();
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    FailSql("ошибка чтения");
  }

  // Serves for any query with a single number; no row counts as 0.
  sqlite3_int64 PragmaInt(const char* sql) {
    Query q = Prepare(sql);
    return Next(q) ? q.Int(0) : 0;
  }

  void Open() {
    std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) MakeFolders(path.substr(0, slash));
    // Create the file ourselves so that it gets mode 0600 whatever the umask;
    // SQLite gives its -wal and -shm files the mode of the database file.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL gives a descriptor only if this call created the file, so the mode of an existing
    // file is left alone. The new file has no bytes, which SQLite takes for an empty database.
    if (fd >= 0) {
      fchmod(fd, 0600);
      ::close(fd);
    } else if (errno != EEXIST) {
      Fail(std::string("не удалось создать файл: ") + std::strerror(errno));
    }
    if (access(path.c_str(), R_OK | W_OK) != 0)
      Fail(std::string("нет доступа к файлу: ") + std::strerror(errno));
    // There is no SQLITE_OPEN_CREATE, so SQLite cannot create the file with a mode of its own
    // choosing.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK)
      FailSql("не удалось открыть");
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    // Look before writing anything: a damaged or foreign file stays as it is.
    if (!IsEmptyDatabase()) CheckSchema();
    SetWalMode();
    Exec("PRAGMA synchronous = NORMAL");
    // Asked again because another process may have built the tables in the meantime. CreateSchema
    // repeats the question once more under the write lock, where the answer can no longer change.
    if (IsEmptyDatabase()) CreateSchema();
  }

  bool IsEmptyDatabase() {
    // Both must be zero: a file with no tables but with an application id belongs to some program,
    // and CheckSchema has to judge it.
    return PragmaInt("SELECT count(*) FROM sqlite_master") == 0 &&
           PragmaInt("PRAGMA application_id") == 0;
  }

  void CheckSchema() {
    // Tested first, so that a foreign database is reported as foreign and not as an unknown
    // version.
    if (PragmaInt("PRAGMA application_id") != kApplicationId)
      Fail("это база данных SQLite, но не хранилище настроек");
    sqlite3_int64 version = PragmaInt("PRAGMA user_version");
    if (version != kSchemaVersion) Fail("неизвестная версия формата " + std::to_string(version));
    if (PragmaInt("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('keys', "
                  "'vals')") != 2 ||
        PragmaInt("SELECT count(*) FROM keys WHERE id = 0") != 1)
      Fail("файл повреждён: нет таблиц хранилища");
  }

  // Changing the journal mode needs the file to itself for a moment; other
  // processes opening the store at the same time make it busy, so retry.
  void SetWalMode() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
      Query q = Prepare("PRAGMA journal_mode = WAL");
      int rc = q.Step();
      if (rc == SQLITE_ROW) {
        if (q.Text(0) != "wal") Fail("не удалось включить журнал WAL");
        return;
      }
      // Only a lock held by someone else is worth a retry; other errors end the loop at once.
      if ((rc & 0xFF) != SQLITE_BUSY && (rc & 0xFF) != SQLITE_LOCKED) FailSql("журнал WAL");
      if (std::chrono::steady_clock::now() > deadline) FailSql("журнал WAL");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Runs `f` as one transaction: "BEGIN IMMEDIATE" for writes (takes the
  // write lock up front, waiting for other writers), "BEGIN" for a read that
  // must see one state.
  template <typename F>
  auto Transaction(const char* begin, F f) {
    // Outside the try block: if BEGIN fails, there is no transaction to roll back. SQLite does not
    // nest BEGIN, so f must not call Write or Read itself.
    Exec(begin);
    try {
      // f has to return something, as a void result cannot be stored; this is why some callers
      // return true.
      auto result = f();
      Exec("COMMIT");
      return result;
    } catch (...) {
      // The result is ignored on purpose, so that the first error reaches the caller and not a
      // failed rollback. A failed COMMIT ends up here as well.
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }
  template <typename F>
  auto Write(F f) {
    return Transaction("BEGIN IMMEDIATE", f);
  }
  template <typename F>
  auto Read(F f) {
    return Transaction("BEGIN", f);
  }

  void CreateSchema() {
    Write([this] {
      if (IsEmptyDatabase()) {  // another process may have been first
        Exec(kSchema);
      } else {
        CheckSchema();
      }
      return true;
    });
  }

  // Expects a path already normalized and folded. The empty path finds the root, id 0.
  std::optional<sqlite3_int64> FindKey(std::string_view folded) {
    Query q = Prepare("SELECT id FROM keys WHERE path = ?1");
    q.Bind(1, folded);
    if (!Next(q)) return std::nullopt;
    return q.Int(0);
  }

  // The key's id, creating it and its missing parents (inside a write).
  sqlite3_int64 EnsureKey(std::string_view key) {
    std::string normal = NormalizeKeyPath(key);
    std::string folded = FoldCaseUtf8(normal);
    // Saves the walk when the key exists. It also settles the empty path, because the root row is
    // always there after opening.
    if (auto id = FindKey(folded)) return *id;
    sqlite3_int64 parent = 0;
    std::size_t start = 0;
    // Walks down from the first part. For "Software\Vestrel" in an empty store it inserts
    // "software" under 0, then "software\vestrel" under the id just made. After the last part,
    // start is size + 1 and the loop ends.
    while (start <= normal.size()) {
      std::size_t end = normal.find('\\', start);
      if (end == std::string::npos) end = normal.size();
      // Folding keeps '\\' where it is, so the prefix of the folded path is
      // the folded prefix.
      std::string prefix = FoldCaseUtf8(std::string_view(normal).substr(0, end));
      if (auto id = FindKey(prefix)) {
        parent = *id;
      } else {
        Query q = Prepare("INSERT INTO keys(parent, name, path) VALUES(?1, ?2, ?3)");
        // name keeps the caller's spelling and path the folded one. A later call in another case
        // finds the row and leaves the spelling as it was.
        q.Bind(1, parent)
            .Bind(2, std::string_view(normal).substr(start, end - start))
            .Bind(3, prefix);
        Run(q);
        // id is an INTEGER PRIMARY KEY and therefore the rowid itself.
        parent = sqlite3_last_insert_rowid(db);
      }
      start = end + 1;
    }
    return parent;
  }

  void SetValue(std::string_view key, std::string_view name, std::string_view data) {
    // Writing a value creates its key and any missing parents.
    sqlite3_int64 id = EnsureKey(key);
    Query q = Prepare(
        "INSERT INTO vals(key_id, name, folded, data) VALUES(?1, ?2, ?3, ?4) "
        "ON CONFLICT(key_id, folded) DO UPDATE SET data = excluded.data");
    // On a conflict only data changes: after "Size", writing "SIZE" updates that row and the name
    // stays "Size".
    q.Bind(1, id).Bind(2, name).Bind(3, FoldCaseUtf8(name)).Bind(4, data);
    Run(q);
  }

  bool RemoveValue(std::string_view key, std::string_view name) {
    // For a missing key the subquery gives NULL, which equals nothing, so no row is deleted and
    // the result is false.
    Query q = Prepare(
        "DELETE FROM vals WHERE key_id = (SELECT id FROM keys WHERE path = ?1) AND folded = ?2");
    q.Bind(1, FoldedPath(key)).Bind(2, FoldCaseUtf8(name));
    Run(q);
    return sqlite3_changes(db) > 0;
  }

  bool RemoveKey(std::string_view key) {
    std::string folded = FoldedPath(key);
    // The root row must survive, since EnsureKey hangs top-level keys on id 0.
    if (folded.empty()) Fail("раздел HKEY_CURRENT_USER нельзя удалить целиком");
    if (!FindKey(folded)) return false;
    // Subkeys are the paths in ["path\", "path]"): ']' follows '\' in ASCII.
    std::string from = folded + '\\', to = folded + ']';
    {
      // Values go first: they are found through the rows of keys that the next statement deletes.
      // For "a\b" the range covers "a\b\c" but not the sibling "a\bc".
      Query q = Prepare(
          "DELETE FROM vals WHERE key_id IN "
          "(SELECT id FROM keys WHERE path = ?1 OR (path >= ?2 AND path < ?3))");
      q.Bind(1, folded).Bind(2, from).Bind(3, to);
      Run(q);
    }
    Query q = Prepare("DELETE FROM keys WHERE path = ?1 OR (path >= ?2 AND path < ?3)");
    q.Bind(1, folded).Bind(2, from).Bind(3, to);
    Run(q);
    return true;
  }

  // Gives nullopt for a missing key and for a missing value alike; an empty string means the value
  // exists and is empty.
  std::optional<std::string> GetValue(std::string_view key, std::string_view name) {
    Query q = Prepare(
        "SELECT v.data FROM vals v JOIN keys k ON v.key_id = k.id "
        "WHERE k.path = ?1 AND v.folded = ?2");
    q.Bind(1, FoldedPath(key)).Bind(2, FoldCaseUtf8(name));
    if (!Next(q)) return std::nullopt;
    return q.Text(0);
  }

  struct Child {
    sqlite3_int64 id;
    std::string name;
  };
  std::vector<Child> Children(sqlite3_int64 id) {
    Query q = Prepare("SELECT id, name FROM keys WHERE parent = ?1 ORDER BY path");
    q.Bind(1, id);
    // The rows are collected before returning, so the statement is free again when ExportTree
    // recurses into this same query.
    std::vector<Child> out;
    while (Next(q)) out.push_back({q.Int(0), q.Text(1)});
    return out;
  }

  std::vector<std::pair<std::string, std::string>> Values(sqlite3_int64 id) {
    Query q = Prepare("SELECT name, data FROM vals WHERE key_id = ?1 ORDER BY folded");
    q.Bind(1, id);
    std::vector<std::pair<std::string, std::string>> out;
    while (Next(q)) out.emplace_back(q.Text(0), q.Text(1));
    return out;
  }

  // The key's full path in the spelling it was created with.
  std::string SpelledPath(sqlite3_int64 id) {
    std::string path;
    // Climbs from the key to the root and puts each name in front: "Vestrel", then
    // "Software\Vestrel". The root's own path is empty. Run it in a read transaction, so that no
    // parent disappears on the way.
    while (id != 0) {
      Query q = Prepare("SELECT parent, name FROM keys WHERE id = ?1");
      q.Bind(1, id);
      if (!Next(q)) break;
      path = path.empty() ? q.Text(1) : q.Text(1) + "\\" + path;
      id = q.Int(0);
    }
    return path;
  }

  // Writes a key before its subkeys, depth first, with a blank line after each section. The order
  // comes from the folded names, so the same contents give the same text.
  void ExportTree(sqlite3_int64 id, const std::string& path, std::string& out) {
    out += regedit::SectionLine(path);
    for (const auto& [name, data] : Values(id)) out += regedit::ValueLine(name, data);
    out += '\n';
    for (const Child& c : Children(id))
      ExportTree(c.id, path.empty() ? c.name : path + "\\" + c.name, out);
  }
};

// Drops empty parts, so leading, trailing and doubled backslashes do not matter: "\A\\B\" becomes
// "A\B", and "\" becomes the empty root path. Case is left unchanged.
std::string NormalizeKeyPath(std::string_view key) {
  std::string out;
  while (!key.empty()) {
    std::size_t sep = key.find('\\');
    std::string_view part = key.substr(0, sep);
    if (!part.empty()) {
      if (!out.empty()) out += '\\';
      out += part;
    }
    if (sep == std::string_view::npos) break;
    key.remove_prefix(sep + 1);
  }
  return out;
}

std::string SettingsStore::DefaultPath() {
  // A variable that is set but empty is treated as unset.
  if (const char* env = std::getenv("VESTREL_REGISTRY"); env && *env) return env;
  return ConfigHome() + "/vestrel/registry.sqlite";
}

// The file is opened or created here, so the constructor throws if the store cannot be used.
SettingsStore::SettingsStore(const std::string& path) : impl_(std::make_unique<Impl>(path)) {}
SettingsStore::SettingsStore() : SettingsStore(DefaultPath()) {}
// Defined here because destroying impl_ needs the complete Impl type.
SettingsStore::~SettingsStore() = default;

const std::string& SettingsStore::path() const { return impl_->path; }

void SettingsStore::CreateKey(std::string_view key) {
  std::lock_guard lock(impl_->mu);
  // An existing key is no error: EnsureKey then just returns its id, which is dropped here.
  impl_->Write([&] { return impl_->EnsureKey(key); });
}

bool SettingsStore::KeyExists(std::string_view key) const {
  std::lock_guard lock(impl_->mu);
  // A single SELECT sees one state by itself, so no transaction is needed.
  return impl_->FindKey(FoldedPath(key)).has_value();
}

std::optional<std::string> SettingsStore::SpelledKey(std::string_view key) const {
  std::lock_guard lock(impl_->mu);
  // The lookup and the climb to the root are separate statements; the transaction keeps another
  // process from changing the tree between them.
  return impl_->Read([&]() -> std::optional<std::string> {
    auto id = impl_->FindKey(FoldedPath(key));
    if (!id) return std::nullopt;
    return impl_->SpelledPath(*id);
  });
}

bool SettingsStore::DeleteKey(std::string_view key) {
  std::lock_guard lock(impl_->mu);
  return impl_->Write([&] { return impl_->RemoveKey(key); });
}

std::optional<std::string> SettingsStore::ReadValue(std::string_view key,
                                                    std::string_view name) const {
  std::lock_guard lock(impl_->mu);
  return impl_->GetValue(key, name);
}

bool SettingsStore::ValueExists(std::string_view key, std::string_view name) const {
  // Takes no lock of its own: ReadValue locks the same std::mutex, and locking it twice in one
  // thread is not allowed.
  return ReadValue(key, name).has_value();
}

void SettingsStore::WriteValue(std::string_view key, std::string_view name,
                               std::string_view value) {
  std::lock_guard lock(impl_->mu);
  impl_->Write([&] {
    impl_->SetValue(key, name, value);
    return true;
  });
}

bool SettingsStore::DeleteValue(std::string_view key, std::string_view name) {
  std::lock_guard lock(impl_->mu);
  // False means there was nothing to delete, whether the key or the value was missing.
  return impl_->Write([&] { return impl_->RemoveValue(key, name); });
}

std::vector<std::string> SettingsStore::ListSubkeys(std::string_view key) const {
  std::lock_guard lock(impl_->mu);
  return impl_->Read([&] {
    std::vector<std::string> names;
    // A missing key gives an empty list, the same as a key without subkeys. KeyExists tells the
    // two apart.
    if (auto id = impl_->FindKey(FoldedPath(key)))
      for (auto& c : impl_->Children(*id)) names.push_back(std::move(c.name));
    return names;
  });
}

std::vector<std::string> SettingsStore::ListValues(std::string_view key) const {
  std::lock_guard lock(impl_->mu);
  // Names come back in their stored spelling, sorted by the folded one; the default value appears
  // as an empty name.
  return impl_->Read([&] {
    std::vector<std::string> names;
    if (auto id = impl_->FindKey(FoldedPath(key)))
      for (auto& v : impl_->Values(*id)) names.push_back(std::move(v.first));
    return names;
  });
}

std::string SettingsStore::ExportRegedit4(std::string_view key) const {
  std::lock_guard lock(impl_->mu);
  return impl_->Read([&] {
    auto id = impl_->FindKey(FoldedPath(key));
    // The throw passes through Transaction, which ends the read before the error reaches the
    // caller.
    if (!id) impl_->Fail("раздел не найден: " + std::string(key));
    std::string out = regedit::Header();
    // The section lines use the stored spelling, not the one in the argument.
    impl_->ExportTree(*id, impl_->SpelledPath(*id), out);
    return out;
  });
}

void SettingsStore::ImportRegedit4(std::string_view text) {
  // Parsed before the lock and the transaction, so a malformed file changes nothing and a long one
  // does not hold up other users while it is read.
  std::vector<regedit::Operation> ops = regedit::Parse(text);
  std::lock_guard lock(impl_->mu);
  impl_->Write([&] {
    // Applied in file order within one transaction: "[-...\X]" followed by "[...\X]" leaves X with
    // only the new values, and an error midway undoes the whole import. Deleting something that
    // does not exist is ignored.
    for (const auto& op : ops) {
      switch (op.kind) {
        case regedit::Operation::Kind::CreateKey: impl_->EnsureKey(op.key); break;
        case regedit::Operation::Kind::DeleteKey: impl_->RemoveKey(op.key); break;
        case regedit::Operation::Kind::SetValue: impl_->SetValue(op.key, op.name, op.data); break;
        case regedit::Operation::Kind::DeleteValue: impl_->RemoveValue(op.key, op.name); break;
      }
    }
    return true;
  });
}

}  // namespace platform
