#include "platform/store/store.hpp"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <type_traits>

#include "platform/store/file_aside.hpp"
#include "platform/store/sqlite_statement.hpp"

namespace sg {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMemoryPath = ":memory:";
/// Marks a file as ours in its header ("SGST"), so another program's SQLite file is never mistaken
/// for an empty store.
constexpr int32_t kApplicationId = 0x53475354;
/// How long a write waits for another process holding the file's lock (ms). Short: a frame stalls
/// while it waits.
constexpr int kBusyTimeoutMs = 500;

/// The type column of a row: the index of the value's alternative.
enum RowType : int { kIntRow = 0, kFloatRow = 1, kStringRow = 2 };
static_assert(std::is_same_v<std::variant_alternative_t<kIntRow, PersistentStore::Value>, int32_t> &&
              std::is_same_v<std::variant_alternative_t<kFloatRow, PersistentStore::Value>, float> &&
              std::is_same_v<std::variant_alternative_t<kStringRow, PersistentStore::Value>, std::string>);

/// Schema steps: step i brings a file from user_version i to i + 1. A new layout appends a step.
/// Floats are stored as their 32-bit pattern, so every value (NaN payloads, -0) comes back exactly.
/// The checks avoid IN (...): SQLite builds a temporary table for it on every write.
constexpr const char* kMigrations[] = {
    "CREATE TABLE entries("
    "  key TEXT PRIMARY KEY NOT NULL,"
    "  type INTEGER NOT NULL CHECK(type BETWEEN 0 AND 2),"
    "  value NOT NULL CHECK(typeof(value) = CASE type WHEN 2 THEN 'text' ELSE 'integer' END)"
    ") WITHOUT ROWID",
};
constexpr int kSchemaVersion = static_cast<int>(std::size(kMigrations));

constexpr const char* kUpsertSql =
    "INSERT INTO entries(key, type, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kDeleteAllSql = "DELETE FROM entries";
constexpr const char* kLoadSql = "SELECT key, type, value FROM entries";

/// Why a file could not be used: `damaged` files are moved aside, others are left alone.
struct OpenError {
  bool damaged;
  std::string why;
};

/// Errors that say the file's content is wrong, as opposed to the file being out of reach.
bool is_damage(int rc) {
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_ERROR:  // our own fixed statements fail only on a schema that is not ours
    case SQLITE_SCHEMA:
    case SQLITE_MISMATCH:
    case SQLITE_CONSTRAINT:
    case SQLITE_FORMAT:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void fail(sqlite3* db, int rc) {
  throw OpenError{is_damage(rc), db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
}

void exec(sqlite3* db, const char* sql) {
  if (int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr); rc != SQLITE_OK) fail(db, rc);
}

/// Prepares `sql` to be kept and run many times; throws OpenError when it cannot be.
SqliteStatement prepare(sqlite3* db, const char* sql) {
  SqliteStatement stmt(db, sql, /*persistent=*/true);
  if (!stmt) fail(db, stmt.prepare_code());
  return stmt;
}

/// Steps `q` once; true when a row is ready. Throws OpenError on an error.
bool step_row(sqlite3* db, SqliteStatement& q) {
  int rc = q.step();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(db, rc);
  return rc == SQLITE_ROW;
}

/// The first column of the first row of a one-row query (a pragma); "" when there is no row.
std::string query_text(sqlite3* db, const char* sql) {
  SqliteStatement q = prepare(db, sql);
  return step_row(db, q) ? q.column_string(0) : "";
}

int64_t query_int(sqlite3* db, const char* sql) {
  SqliteStatement q = prepare(db, sql);
  return step_row(db, q) ? q.column_int64(0) : 0;
}

/// Brings a fresh or older file of ours to the current schema, in one transaction.
void migrate(sqlite3* db, int64_t from) {
  exec(db, "BEGIN IMMEDIATE");
  try {
    for (auto v = static_cast<size_t>(from); v < std::size(kMigrations); ++v) exec(db, kMigrations[v]);
    // Pragmas take no bound parameters; these are our own constants.
    exec(db, ("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
    exec(db, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
    exec(db, "COMMIT");
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

/// Refuses a file that is corrupt or not a store of ours; returns its schema version.
int64_t check_file(sqlite3* db) {
  if (std::string check = query_text(db, "PRAGMA quick_check"); check != "ok")
    throw OpenError{true, "integrity check failed: " + check};
  int64_t app = query_int(db, "PRAGMA application_id");
  int64_t version = query_int(db, "PRAGMA user_version");
  int64_t objects = query_int(db, "SELECT count(*) FROM sqlite_master");
  bool fresh = app == 0 && version == 0 && objects == 0;
  if (!fresh && app != kApplicationId)
    throw OpenError{true, "it is not a store file (another program's database)"};
  if (version > kSchemaVersion)
    throw OpenError{true, "it was written by a newer version (schema " + std::to_string(version) + ")"};
  return version;
}

/// The value of a row (key, type, value); nullopt when the value does not fit the type.
std::optional<PersistentStore::Value> row_value(const SqliteStatement& s) {
  int storage = s.column_type(2);
  switch (s.column_int(1)) {
    case kIntRow: {
      int64_t v = s.column_int64(2);
      if (storage != SQLITE_INTEGER || v < std::numeric_limits<int32_t>::min() ||
          v > std::numeric_limits<int32_t>::max())
        return std::nullopt;
      return static_cast<int32_t>(v);
    }
    case kFloatRow: {
      int64_t bits = s.column_int64(2);
      if (storage != SQLITE_INTEGER || bits < 0 || bits > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
      return std::bit_cast<float>(static_cast<uint32_t>(bits));
    }
    case kStringRow: {
      if (storage != SQLITE_TEXT) return std::nullopt;
      return s.column_string(2);
    }
    default:
      return std::nullopt;
  }
}

std::string home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return "";
}

}  // namespace

struct PersistentStore::Db {
  sqlite3* handle = nullptr;
  SqliteStatement upsert;
  SqliteStatement clear;
  SqliteStatement begin, commit, rollback;  // one transaction around several writes

  Db() = default;
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  ~Db() {
    for (SqliteStatement* s : {&upsert, &clear, &begin, &commit, &rollback}) s->finalize();
    sqlite3_close_v2(handle);
  }

  /// Every row of a file at the current schema; throws OpenError when a value does not fit its type.
  static Values read_rows(sqlite3* db) {
    Values rows;
    SqliteStatement q = prepare(db, kLoadSql);
    while (step_row(db, q)) {
      std::string key = q.column_string(0);
      std::optional<Value> v = row_value(q);
      if (!v) throw OpenError{true, "the value of \"" + key + "\" does not match its type"};
      rows.emplace(std::move(key), std::move(*v));
    }
    return rows;
  }

  /// Throws OpenError{damaged} when the file at `path` is not a usable store, judged without
  /// changing it (see find_damage), so a damaged file goes aside byte for byte as it was, with its
  /// companions. A file that cannot be judged so is left to the writable open, which checks it again.
  static void inspect_read_only(const std::string& path) {
    std::optional<std::string> damage = find_damage(path, [](sqlite3* db) -> std::optional<std::string> {
      try {
        if (check_file(db) == kSchemaVersion) read_rows(db);
      } catch (const OpenError& e) {
        if (e.damaged) return e.why;
      }
      return std::nullopt;
    });
    if (damage) throw OpenError{true, *damage};
  }

  /// Opens and checks the database at `path` and reads every row into `out`; throws OpenError.
  void open(const std::string& path, Values& out) {
    if (path != kMemoryPath) inspect_read_only(path);
    int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) throw OpenError{false, handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc)};
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_busy_timeout(handle, kBusyTimeoutMs);
    // Until the file is accepted, closing must not fold a -wal into it: a file moved aside keeps
    // its bytes as they were.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (sqlite3_db_readonly(handle, "main") == 1) throw OpenError{false, "the file is read-only"};
    if (int64_t version = check_file(handle); version < kSchemaVersion) migrate(handle, version);
    // WAL + synchronous=NORMAL: a commit is in the -wal file (the OS has it) when the call returns,
    // so killing the process loses nothing; only a power cut can lose the last commits.
    if (path != kMemoryPath && query_text(handle, "PRAGMA journal_mode = WAL") != "wal")
      throw OpenError{false, "the file system does not support write-ahead logging"};
    exec(handle, "PRAGMA synchronous = NORMAL");
    upsert = prepare(handle, kUpsertSql);
    clear = prepare(handle, kDeleteAllSql);
    begin = prepare(handle, "BEGIN IMMEDIATE");
    commit = prepare(handle, "COMMIT");
    rollback = prepare(handle, "ROLLBACK");
    Values rows = read_rows(handle);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    out = std::move(rows);
  }

  /// Runs a prepared write to its end; the SQLite message on failure.
  std::optional<std::string> run(SqliteStatement& s) {
    int rc = s.step();
    std::optional<std::string> error;
    if (rc != SQLITE_DONE) error = sqlite3_errmsg(handle);
    s.reset();
    return error;
  }
};

PersistentStore::PersistentStore(std::string path) : path_(path.empty() ? default_path() : std::move(path)) {
  if (path_.empty()) {
    notices_.push_back(
        "Store: no home folder to keep the store in; values are kept in memory for this run only");
    open_memory();
  } else if (path_ == kMemoryPath) {
    open_memory();
  } else {
    open_file();
  }
}

PersistentStore::~PersistentStore() = default;
PersistentStore::PersistentStore(PersistentStore&&) noexcept = default;
PersistentStore& PersistentStore::operator=(PersistentStore&&) noexcept = default;

std::string PersistentStore::default_path() {
  fs::path base;
  // The XDG rules ignore a relative XDG_DATA_HOME.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (std::string home = home_folder(); !home.empty()) {
    base = fs::path(home) / ".local" / "share";
  } else {
    return "";
  }
  return (base / "sniper" / "store.sqlite").string();
}

void PersistentStore::open_file() {
  std::error_code ec;
  if (fs::path parent = fs::path(path_).parent_path(); !parent.empty()) fs::create_directories(parent, ec);
  if (ec) {
    notices_.push_back("Store: cannot create the folder of " + path_ + " (" + ec.message() +
                       "); values are kept in memory for this run only");
    open_memory();
    return;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto db = std::make_unique<Db>();
    try {
      db->open(path_, values_);
      db_ = std::move(db);
      persistent_ = true;
      return;
    } catch (const OpenError& e) {
      db.reset();  // closed before its files are renamed
      std::string why;
      std::optional<std::string> aside;
      if (e.damaged && attempt == 0) aside = move_aside(path_, why);
      if (!aside) {
        notices_.push_back("Store: cannot use " + path_ + " (" + e.why +
                           (why.empty() ? "" : "; cannot move it aside: " + why) +
                           "); values are kept in memory for this run only");
        break;
      }
      notices_.push_back("Store: " + path_ + " is damaged or not a store file (" + e.why + "); moved it to " +
                         *aside + " and started an empty store");
    }
  }
  open_memory();
}

void PersistentStore::open_memory() {
  persistent_ = false;
  values_.clear();
  auto db = std::make_unique<Db>();
  try {
    db->open(kMemoryPath, values_);
    db_ = std::move(db);
  } catch (const OpenError& e) {
    notices_.push_back("Store: cannot make an in-memory database (" + e.why +
                       "); writes will report failure");
  }
}

template <class T>
T PersistentStore::get(std::string_view key, T def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const T* v = std::get_if<T>(&it->second);
  return v ? *v : def;
}

int32_t PersistentStore::get_int(std::string_view key, int32_t def) const { return get(key, def); }
float PersistentStore::get_float(std::string_view key, float def) const { return get(key, def); }

std::string PersistentStore::get_string(std::string_view key, std::string_view def) const {
  auto it = values_.find(key);
  const std::string* v = it == values_.end() ? nullptr : std::get_if<std::string>(&it->second);
  return v ? *v : std::string(def);
}

bool PersistentStore::set_int(std::string_view key, int32_t v) { return write(key, v); }
bool PersistentStore::set_float(std::string_view key, float v) { return write(key, v); }
bool PersistentStore::set_string(std::string_view key, std::string_view v) {
  return write(key, std::string(v));
}

bool PersistentStore::write(std::string_view key, Value v) {
  bool saved = db_ && commit(key, v);
  keep(key, std::move(v));
  return saved;
}

void PersistentStore::keep(std::string_view key, Value v) {
  if (auto it = values_.find(key); it != values_.end())
    it->second = std::move(v);
  else
    values_.emplace(std::string(key), std::move(v));
}

bool PersistentStore::set_all(std::span<const Write> writes) {
  bool saved = db_ != nullptr;
  if (saved) {
    if (std::optional<std::string> error = db_->run(db_->begin)) {
      notices_.push_back("Store: could not start a transaction in " + path_ + " (" + *error +
                         "); the values are kept in memory for this run only");
      saved = false;
    }
  }
  for (size_t i = 0; saved && i < writes.size(); ++i) saved = commit(writes[i].key, writes[i].value);
  if (saved) {
    if (std::optional<std::string> error = db_->run(db_->commit)) {
      notices_.push_back("Store: could not commit " + std::to_string(writes.size()) + " values to " + path_ +
                         " (" + *error + "); they are kept in memory for this run only");
      saved = false;
    }
  }
  // A failed write or commit leaves the file as it was: all or nothing.
  if (!saved && db_ && !sqlite3_get_autocommit(db_->handle)) db_->run(db_->rollback);
  for (const Write& w : writes) keep(w.key, w.value);
  return saved;
}

bool PersistentStore::commit(std::string_view key, const Value& v) {
  SqliteStatement& s = db_->upsert;
  s.bind_text(1, key);
  s.bind(2, static_cast<int32_t>(v.index()));  // the row type (checked above)
  if (const auto* i = std::get_if<int32_t>(&v)) {
    s.bind(3, *i);
  } else if (const auto* f = std::get_if<float>(&v)) {
    s.bind(3, static_cast<int64_t>(std::bit_cast<uint32_t>(*f)));
  } else {
    s.bind_text(3, std::get<std::string>(v));
  }
  std::optional<std::string> error = db_->run(s);
  if (error)
    notices_.push_back("Store: could not save \"" + std::string(key) + "\" to " + path_ + " (" + *error +
                       "); the value is kept in memory for this run only");
  return !error;
}

bool PersistentStore::delete_all() {
  values_.clear();
  if (!db_) return false;
  if (std::optional<std::string> error = db_->run(db_->clear)) {
    notices_.push_back("Store: could not delete the keys in " + path_ + " (" + *error +
                       "); they are gone from memory but will be back next run");
    return false;
  }
  return true;
}

bool PersistentStore::has(std::string_view key) const { return values_.find(key) != values_.end(); }

std::vector<PersistentStore::Entry> PersistentStore::entries() const {
  std::vector<Entry> out;
  out.reserve(values_.size());
  for (const auto& [key, value] : values_) out.push_back({key, value});
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  return out;
}

const std::string& PersistentStore::path() const { return path_; }
bool PersistentStore::is_persistent() const { return persistent_; }
const std::vector<std::string>& PersistentStore::notices() const { return notices_; }

}  // namespace sg
