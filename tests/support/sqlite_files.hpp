// SQLite files as a crash leaves them, for the tests of what opens them.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace sg::testkit {

/// The bytes of a file ("" when it cannot be read).
inline std::string file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

/// Leaves `p` with a hot rollback journal, as a writer killed in the middle of a transaction does:
/// `sql` runs in a transaction on a copy of the file, with a cache small enough that changed pages
/// reach the file before the end, and the copy and its journal are taken while it is still open.
inline void leave_hot_journal(const std::filesystem::path& p, const std::string& sql) {
  namespace fs = std::filesystem;
  const std::string work = p.string() + ".work";
  fs::copy_file(p, work, fs::copy_options::overwrite_existing);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(work.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  const std::string begin = "PRAGMA journal_mode = DELETE; PRAGMA cache_size = 1; BEGIN; " + sql;
  ASSERT_EQ(sqlite3_exec(db, begin.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  fs::copy_file(work, p, fs::copy_options::overwrite_existing);
  fs::copy_file(work + "-journal", p.string() + "-journal", fs::copy_options::overwrite_existing);
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  fs::remove(work);
  // A journal is hot once its header is written; before that SQLite would ignore it.
  const std::string magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
  ASSERT_EQ(file_bytes(p.string() + "-journal").substr(0, 8), magic);
}

}  // namespace sg::testkit
