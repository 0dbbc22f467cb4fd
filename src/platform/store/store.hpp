// The persistent store: the game's saved state (ints, floats and strings under string keys).
//
// An SQLite file in WAL mode behind a write-through cache. Every write is committed before the
// call returns, so a killed process loses nothing it was told was saved; reads never touch the
// file. A damaged or foreign file is renamed aside (never deleted) and a fresh store takes its
// place; when no file can be used at all the store keeps its values in memory. Nothing here throws:
// problems become entries of `notices()`.
//
// Not thread-safe: the game calls it from its one thread. One store per file per process (two
// stores on one file would not see each other's writes in their caches).
//
// Rows are (key, type, value); a float is stored as its 32-bit pattern, so it comes back exactly.
// Keys and values always reach SQLite as bound parameters of statements prepared once and kept.
//
// Durability: WAL with synchronous=NORMAL. When a write returns, its commit is already in the -wal
// file the operating system holds, so only a power cut can lose the last few commits, and the file
// stays consistent even then. Full sync would cost about ten times more per write to guard against
// power cuts, which the game does not need.
//
// Opening: `PRAGMA quick_check`, and the file must be marked as ours (`application_id`). A fresh
// file gets the current schema; an older version of ours is migrated in one transaction
// (`user_version` steps). A file that is not SQLite, is corrupt, belongs to another program or
// comes from a newer version is never written to: it goes to `<file>.damaged-<date-time>` with its
// -wal, -shm and -journal, a notice names both paths, and a fresh store takes its place. The file is
// judged before any connection may write to it (`find_damage`, file_aside.hpp), so a hot rollback
// journal changes the real file only once the file is found sound.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace sg {

class PersistentStore {
 public:
  /// A stored value; the alternative held is the type it was written as.
  using Value = std::variant<int32_t, float, std::string>;

  /// Opens the store at `path`: ":memory:" for an in-memory store, "" for the default path.
  explicit PersistentStore(std::string path = "");
  ~PersistentStore();
  PersistentStore(const PersistentStore&) = delete;
  PersistentStore& operator=(const PersistentStore&) = delete;
  PersistentStore(PersistentStore&&) noexcept;
  PersistentStore& operator=(PersistentStore&&) noexcept;

  /// The default file: $XDG_DATA_HOME/sniper/store.sqlite, else ~/.local/share/sniper/store.sqlite
  /// (the constructor creates the folders as needed); "" when there is no home folder at all.
  static std::string default_path();

  /// The int stored under `key`, or `def` when the key is absent or holds another type.
  int32_t get_int(std::string_view key, int32_t def = 0) const;
  /// The float stored under `key`, or `def` when the key is absent or holds another type.
  float get_float(std::string_view key, float def = 0.0f) const;
  /// The string stored under `key`, or `def` when the key is absent or holds another type.
  std::string get_string(std::string_view key, std::string_view def = "") const;

  /// Stores `v` under `key`, replacing a value of any type; false when it could not be committed
  /// (the value is then still readable until the process ends, and a notice says why).
  bool set_int(std::string_view key, int32_t v);
  /// As `set_int`, for a float (kept bit for bit).
  bool set_float(std::string_view key, float v);
  /// As `set_int`, for a string.
  bool set_string(std::string_view key, std::string_view v);
  /// One write of `set_all`.
  struct Write {
    std::string_view key;
    Value value;
  };
  /// Stores every write in one transaction: the file holds all of them or, when the process is killed
  /// before the commit or the commit fails, none (the values are then still readable until the process
  /// ends, and a notice says why). What must change together (a price paid and what it bought) goes
  /// through here.
  bool set_all(std::span<const Write> writes);
  /// Deletes every key; false when the file could not be cleared (memory is cleared regardless).
  bool delete_all();

  /// Whether `key` holds a value of any type (for tests and the state dump only).
  bool has(std::string_view key) const;

  /// One stored key and its value.
  struct Entry {
    std::string key;
    Value value;
  };
  /// Everything stored, sorted by key (the state dump prints it).
  std::vector<Entry> entries() const;

  /// The path asked for (the default path resolved); ":memory:" for an in-memory store.
  const std::string& path() const;
  /// False when values only live in memory: ":memory:", or a file that could not be used.
  bool is_persistent() const;
  /// Messages about the file (moved aside, write failures), in order; the game copies them to its log.
  const std::vector<std::string>& notices() const;

 private:
  struct Db;
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  using Values = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;

  void open_file();
  void open_memory();
  bool write(std::string_view key, Value v);
  bool commit(std::string_view key, const Value& v);
  void keep(std::string_view key, Value v);
  template <class T>
  T get(std::string_view key, T def) const;

  std::string path_;
  std::unique_ptr<Db> db_;  // null only when even an in-memory database could not be made
  bool persistent_ = false;
  Values values_;
  std::vector<std::string> notices_;
};

}  // namespace sg
