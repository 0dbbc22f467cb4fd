// One prepared SQLite statement, owned: finalized when it goes. Every call is inline and does what
// the bare SQLite call does, so a write through it costs what the bare upsert costs.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace sg {

class SqliteStatement {
 public:
  SqliteStatement() = default;
  /// Prepares `sql` on `db`; a `persistent` statement is one kept and run many times. On failure the
  /// statement is empty and `prepare_code()` says why (the message is sqlite3_errmsg(db)).
  SqliteStatement(sqlite3* db, const char* sql, bool persistent = false) {
    code_ = sqlite3_prepare_v3(db, sql, -1, persistent ? SQLITE_PREPARE_PERSISTENT : 0, &s_, nullptr);
    if (code_ != SQLITE_OK) finalize();
  }
  ~SqliteStatement() { sqlite3_finalize(s_); }
  SqliteStatement(SqliteStatement&& o) noexcept : s_(std::exchange(o.s_, nullptr)), code_(o.code_) {}
  SqliteStatement& operator=(SqliteStatement&& o) noexcept {
    if (this != &o) {
      sqlite3_finalize(s_);
      s_ = std::exchange(o.s_, nullptr);
      code_ = o.code_;
    }
    return *this;
  }
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  explicit operator bool() const { return s_ != nullptr; }
  /// The result of preparing it: SQLITE_OK, or why it is empty.
  int prepare_code() const { return code_; }
  /// Finalizes it now (before its connection closes); it is empty after.
  void finalize() {
    sqlite3_finalize(s_);
    s_ = nullptr;
  }

  // Parameters are numbered from 1, as in the SQL ("?1").
  void bind(int i, int32_t v) { sqlite3_bind_int(s_, i, v); }
  void bind(int i, int64_t v) { sqlite3_bind_int64(s_, i, v); }
  void bind(int i, double v) { sqlite3_bind_double(s_, i, v); }
  /// Binds text that must outlive the next step (it is not copied); an empty view binds "", never NULL.
  void bind_text(int i, std::string_view v) {
    sqlite3_bind_text64(s_, i, v.data() ? v.data() : "", v.size(), SQLITE_STATIC, SQLITE_UTF8);
  }

  /// Steps once: SQLITE_ROW while rows come, SQLITE_DONE at the end, else the error.
  int step() { return sqlite3_step(s_); }
  /// Makes it ready to run again, with no parameter bound.
  void reset() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  /// Runs a write to its end and resets it: the step's result (SQLITE_DONE when it went through).
  int run() {
    int rc = sqlite3_step(s_);
    reset();
    return rc;
  }

  // Columns of the current row, numbered from 0.
  int column_type(int c) const { return sqlite3_column_type(s_, c); }
  int column_int(int c) const { return sqlite3_column_int(s_, c); }
  int64_t column_int64(int c) const { return sqlite3_column_int64(s_, c); }
  double column_double(int c) const { return sqlite3_column_double(s_, c); }
  /// The column as text, all of its bytes ("" for NULL).
  std::string column_string(int c) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s_, c));
    return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s_, c)));
  }

 private:
  sqlite3_stmt* s_ = nullptr;
  int code_ = SQLITE_OK;
};

}  // namespace sg
