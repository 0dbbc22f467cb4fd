// The store against bare SQLite on the same file and settings.
//
// Goals: a store write costs at most 1.5x a bare prepared upsert (the cache adds little to the
// commit); a store read is at least 100x faster than a prepared select of one key (reads never
// touch SQLite).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <string>

#include "platform/store/store.hpp"

namespace {

namespace fs = std::filesystem;

/// As many keys as the game keeps.
constexpr size_t kKeys = 32;

std::array<std::string, kKeys> make_keys() {
  std::array<std::string, kKeys> keys;
  for (size_t i = 0; i < kKeys; ++i) keys[i] = "key" + std::to_string(i);
  return keys;
}
const std::array<std::string, kKeys> kKeyNames = make_keys();

/// A fresh folder for one benchmark, removed with it.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "store-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~TempDir() { fs::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string file() const { return (path_ / "store.sqlite").string(); }

 private:
  fs::path path_;
};

/// A bare connection to a store file with the store's settings: the file is made by the store
/// (so schema and WAL mode are the same), then opened with the same per-connection pragmas.
class BareDb {
 public:
  BareDb(const std::string& file, const char* sql) {
    { sg::PersistentStore make(file); }
    sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db_, 500);
    sqlite3_exec(db_, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
  }
  ~BareDb() {
    sqlite3_finalize(stmt_);
    sqlite3_close(db_);
  }
  BareDb(const BareDb&) = delete;
  BareDb& operator=(const BareDb&) = delete;
  bool ok() const { return stmt_ != nullptr; }
  sqlite3_stmt* stmt() const { return stmt_; }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

void BM_StoreWrite(benchmark::State& state) {
  TempDir dir;
  sg::PersistentStore store(dir.file());
  int32_t i = 0;
  for (auto _ : state) {
    if (!store.set_int(kKeyNames[static_cast<size_t>(i) % kKeys], i)) state.SkipWithError("write failed");
    ++i;
  }
}
BENCHMARK(BM_StoreWrite);

void BM_BareSqliteUpsert(benchmark::State& state) {
  TempDir dir;
  BareDb db(dir.file(),
            "INSERT INTO entries(key, type, value) VALUES(?1, ?2, ?3) "
            "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
  if (!db.ok()) return state.SkipWithError("prepare failed");
  sqlite3_stmt* s = db.stmt();
  int32_t i = 0;
  for (auto _ : state) {
    const std::string& key = kKeyNames[static_cast<size_t>(i) % kKeys];
    sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_int(s, 2, 0);
    sqlite3_bind_int(s, 3, i);
    if (sqlite3_step(s) != SQLITE_DONE) state.SkipWithError("upsert failed");
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    ++i;
  }
}
BENCHMARK(BM_BareSqliteUpsert);

void BM_StoreRead(benchmark::State& state) {
  TempDir dir;
  sg::PersistentStore store(dir.file());
  for (size_t k = 0; k < kKeys; ++k) store.set_int(kKeyNames[k], static_cast<int32_t>(k));
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(store.get_int(kKeyNames[i++ % kKeys], -1));
}
BENCHMARK(BM_StoreRead);

void BM_BareSqliteSelect(benchmark::State& state) {
  TempDir dir;
  {
    sg::PersistentStore fill(dir.file());
    for (size_t k = 0; k < kKeys; ++k) fill.set_int(kKeyNames[k], static_cast<int32_t>(k));
  }
  BareDb db(dir.file(), "SELECT type, value FROM entries WHERE key = ?1");
  if (!db.ok()) return state.SkipWithError("prepare failed");
  sqlite3_stmt* s = db.stmt();
  size_t i = 0;
  for (auto _ : state) {
    const std::string& key = kKeyNames[i++ % kKeys];
    sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    int32_t v = -1;
    if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) == 0) v = sqlite3_column_int(s, 1);
    benchmark::DoNotOptimize(v);
    sqlite3_reset(s);
  }
}
BENCHMARK(BM_BareSqliteSelect);

}  // namespace

BENCHMARK_MAIN();
