#include "platform/store/file_aside.hpp"

#include <sqlite3.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace sg {
namespace {

namespace fs = std::filesystem;

/// Files SQLite keeps beside a database; they belong to it and move with it.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

/// A name beside `path` that neither it nor its companions use yet.
std::string aside_name(const std::string& path) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string base = path + ".damaged-" + stamp;
  for (int n = 1;; ++n) {
    std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
    std::error_code ec;
    bool taken = fs::exists(candidate, ec);
    for (const char* suffix : kCompanionSuffixes) taken = taken || fs::exists(candidate + suffix, ec);
    if (!taken) return candidate;
  }
}

}  // namespace

namespace {

/// Judges `path` through a connection opened with `flags`; `hot` says the file has a hot rollback
/// journal that this connection may not roll back (it is then not judged).
std::optional<std::string> judge(const std::string& path, int flags, const SqliteFileCheck& check,
                                 int busy_ms, bool& hot) {
  hot = false;
  sqlite3* handle = nullptr;
  std::optional<std::string> damage;
  if (sqlite3_open_v2(path.c_str(), &handle, flags, nullptr) == SQLITE_OK) {
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_busy_timeout(handle, busy_ms);
    // The first read meets the journal: a connection that may not write refuses to go on.
    hot =
        sqlite3_exec(handle, "PRAGMA schema_version", nullptr, nullptr, nullptr) == SQLITE_READONLY_ROLLBACK;
    if (!hot) damage = check(handle);
  }
  sqlite3_close_v2(handle);
  return damage;
}

/// Judges a file and its hot journal on a copy of the two, in a folder of its own that goes after.
std::optional<std::string> judge_copy(const std::string& path, const SqliteFileCheck& check, int busy_ms) {
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  if (ec) return std::nullopt;
  std::string folder = (tmp / "sniper-judge-XXXXXX").string();
  if (!mkdtemp(folder.data())) return std::nullopt;
  const std::string copy = (fs::path(folder) / "file.sqlite").string();
  std::optional<std::string> damage;
  bool hot = false;
  if (fs::copy_file(path, copy, ec) && fs::copy_file(path + "-journal", copy + "-journal", ec))
    damage = judge(copy, SQLITE_OPEN_READWRITE, check, busy_ms, hot);
  fs::remove_all(folder, ec);
  return damage;
}
}  // namespace

std::optional<std::string> find_damage(const std::string& path, const SqliteFileCheck& check, int busy_ms) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  // Reading a WAL file makes empty -wal and -shm files beside it; those are removed again when the
  // file goes aside, so it goes with exactly the companions it had.
  std::vector<std::string> made;
  for (const char* suffix : {"-wal", "-shm"})
    if (!fs::exists(path + suffix, ec)) made.push_back(path + suffix);
  bool hot = false;
  std::optional<std::string> damage = judge(path, SQLITE_OPEN_READONLY, check, busy_ms, hot);
  if (hot) damage = judge_copy(path, check, busy_ms);
  if (damage)
    for (const std::string& f : made)
      if (f.ends_with("-shm") || fs::file_size(f, ec) == 0) fs::remove(f, ec);
  return damage;
}

std::optional<std::string> move_aside(const std::string& path, std::string& why) {
  std::string aside = aside_name(path);
  std::vector<std::pair<std::string, std::string>> moved;
  auto undo = [&] {
    std::error_code ignored;
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) fs::rename(it->second, it->first, ignored);
  };
  std::error_code ec;
  fs::rename(path, aside, ec);
  if (ec) {
    why = ec.message();
    return std::nullopt;
  }
  moved.emplace_back(path, aside);
  for (const char* suffix : kCompanionSuffixes) {
    std::string from = path + suffix;
    if (!fs::exists(from, ec)) continue;
    fs::rename(from, aside + suffix, ec);
    if (ec) {
      why = ec.message() + " (" + from + ")";
      undo();
      return std::nullopt;
    }
    moved.emplace_back(from, aside + suffix);
  }
  return aside;
}

}  // namespace sg
