/*
 * Tests a key-value store kept in SQLite, using files in a temporary folder that each fixture test
 * gets for itself. Most tests write through one store, open a second one on the same path and
 * check values, types and notices there, so that the answers come from disk. Helpers act beneath
 * the store to bring about trouble: raw bytes, direct SQL, a hot rollback journal, a cap on file
 * size and a killed child process. Throughout, an acknowledged write must survive, an unfit file
 * must be set aside unchanged, and a store that cannot write must keep the value in memory and
 * give a notice.
 */
#include "platform/store/store.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>

#include "support/sqlite_files.hpp"

namespace sg {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using Value = PersistentStore::Value;
using testkit::leave_hot_journal;

// Defaults no case stores, so a wrong-type read is told apart from a stored value.
constexpr int32_t kIntDefault = -424242;
constexpr float kFloatDefault = -4.25e7f;
constexpr const char* kStringDefault = "<default>";

// A missing file reads as empty text, just like an empty one, so where the difference matters
// fs::exists has to be asked too.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The temporary stream is flushed and closed at the end of the statement, so the bytes are in the
// file before the next step opens it. Existing content is replaced.
void write_file(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

/// Runs SQL on a database file directly (to build foreign or altered files).
void run_sql(const fs::path& p, const char* sql, bool keep_wal = false) {
  sqlite3* db = nullptr;
  // A failed ASSERT returns from this function only; the calling test carries on.
  ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
  // Closing the last connection normally copies the -wal into the database and deletes it. The
  // flag prevents that, so the latest rows stay in the -wal alone.
  if (keep_wal) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

/// Checks that `key` reads back as `v` bit for bit in its own type and as the default in the others.
void expect_holds(const PersistentStore& s, std::string_view key, const Value& v) {
  SCOPED_TRACE("key \"" + std::string(key) + "\"");
  ASSERT_TRUE(s.has(key));
  if (const auto* i = std::get_if<int32_t>(&v)) {
    // All three getters are asked whatever v holds, so a value that also answers to a second type
    // fails here.
    EXPECT_EQ(s.get_int(key, kIntDefault), *i);
  } else {
    EXPECT_EQ(s.get_int(key, kIntDefault), kIntDefault);
  }
  if (const auto* f = std::get_if<float>(&v)) {
    // Compared as bits because == is wrong at both ends: a NaN never equals itself, and -0.0f
    // equals 0.0f, which would hide a lost sign.
    EXPECT_EQ(std::bit_cast<uint32_t>(s.get_float(key, kFloatDefault)), std::bit_cast<uint32_t>(*f));
  } else {
    EXPECT_EQ(s.get_float(key, kFloatDefault), kFloatDefault);
  }
  if (const auto* str = std::get_if<std::string>(&v)) {
    EXPECT_EQ(s.get_string(key, kStringDefault), *str);
  } else {
    EXPECT_EQ(s.get_string(key, kStringDefault), kStringDefault);
  }
}

/// Writes `v` with the setter of its type. Empty text goes in as a default-made view, whose data
/// pointer is null: the form that slips through most easily.
bool put(PersistentStore& s, std::string_view key, const Value& v) {
  // A view of an empty std::string has a non-null data pointer, so the key is swapped for one
  // whose pointer is null.
  if (key.empty()) key = std::string_view();
  return std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        // With if constexpr only the branch for the held type is compiled. A plain if would
        // require set_int to accept a std::string.
        if constexpr (std::is_same_v<T, int32_t>)
          return s.set_int(key, x);
        else if constexpr (std::is_same_v<T, float>)
          return s.set_float(key, x);
        else
          return s.set_string(key, x.empty() ? std::string_view() : std::string_view(x));
      },
      v);
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters in place, so it needs a writable
    // buffer, and tmpl then holds the real path.
    std::string tmpl = ::testing::TempDir() + "store-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  // Runs after the test body, when the stores declared there have been destroyed and have let go
  // of their files.
  void TearDown() override { fs::remove_all(dir_); }
  std::string file(const std::string& name = "store.sqlite") const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_F(StoreTest, ValuesKeepTheirTypeAndBitsAcrossReopen) {
  struct Case {
    std::string key;
    Value value;
  };
  // Chosen for what a lossy path would change: the limits of the ranges, the sign of zero, the
  // payload of a NaN, and text that would break a statement if pasted into it. The keys must stay
  // distinct, since their number is compared with the number of entries below.
  const std::vector<Case> cases = {
      {"zero", int32_t{0}},
      {"negative", int32_t{-1}},
      {"int min", std::numeric_limits<int32_t>::min()},
      {"int max", std::numeric_limits<int32_t>::max()},
      {"tenth", 0.1f},
      {"negative zero", -0.0f},
      {"denormal", std::numeric_limits<float>::denorm_min()},
      {"float max", std::numeric_limits<float>::max()},
      {"infinity", -std::numeric_limits<float>::infinity()},
      {"nan with payload", std::bit_cast<float>(0x7fc12345u)},
      {"empty string", std::string()},
      {"quotes", std::string("it's \"quoted\" `here`")},
      {"sql text", std::string("'); DROP TABLE entries; --")},
      {"unicode", std::string("снайпер 狙击 🎯")},
      {"long string", std::string(100000, 'y')},
      {"", int32_t{7}},  // the empty key is a key like any other
      {"key 'with' \"quotes\"", 1.5f},
      {"ключ", std::string("значение")},
  };
  {
    // The block destroys this store before the next one opens, so the second round of checks reads
    // what was written to the file.
    PersistentStore store(file());
    for (const Case& c : cases) EXPECT_TRUE(put(store, c.key, c.value)) << c.key;
    for (const Case& c : cases) expect_holds(store, c.key, c.value);
  }
  PersistentStore store(file());
  EXPECT_TRUE(store.is_persistent());
  EXPECT_THAT(store.notices(), ::testing::IsEmpty());
  for (const Case& c : cases) expect_holds(store, c.key, c.value);

  EXPECT_FALSE(store.has("absent"));
  EXPECT_EQ(store.get_int("absent", kIntDefault), kIntDefault);
  EXPECT_EQ(store.get_float("absent", kFloatDefault), kFloatDefault);
  EXPECT_EQ(store.get_string("absent", kStringDefault), kStringDefault);
  EXPECT_EQ(store.get_string("absent"), "");

  std::vector<PersistentStore::Entry> entries = store.entries();
  ASSERT_EQ(entries.size(), cases.size());
  // std::string compares bytes as unsigned, so the empty key comes first and the Cyrillic one
  // after all the ASCII keys.
  EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.key < b.key; }));
  for (const auto& e : entries) {
    auto c = std::find_if(cases.begin(), cases.end(), [&](const Case& x) { return x.key == e.key; });
    ASSERT_NE(c, cases.end()) << e.key;
    // Comparing the variant index checks the type alone; the values were already checked by
    // expect_holds.
    EXPECT_EQ(e.value.index(), c->value.index()) << e.key;
  }
}

TEST_F(StoreTest, KeysAreCaseSensitiveAndAWriteReplacesAnyType) {
  {
    PersistentStore store(file());
    ASSERT_TRUE(store.set_float("distance", 80.4f));
    ASSERT_TRUE(store.set_int("Distance", 3));
    expect_holds(store, "distance", 80.4f);
    expect_holds(store, "Distance", int32_t{3});

    ASSERT_TRUE(store.set_string("distance", "far"));
    expect_holds(store, "distance", std::string("far"));
    ASSERT_TRUE(store.set_int("distance", 5));
  }
  PersistentStore store(file());
  expect_holds(store, "distance", int32_t{5});
  expect_holds(store, "Distance", int32_t{3});
  EXPECT_FALSE(store.has("DISTANCE"));
  // Three writes to one key and one write to the other leave two entries, so a change of type must
  // not add a second row.
  EXPECT_EQ(store.entries().size(), 2u);
}

TEST_F(StoreTest, DeleteAllRemovesEveryKeyForGood) {
  {
    PersistentStore store(file());
    store.set_int("SavedCash", 5000);
    store.set_float("hiTime", 12.5f);
    store.set_string("_timer", "Standby");
    EXPECT_TRUE(store.delete_all());
    EXPECT_FALSE(store.has("SavedCash"));
    EXPECT_THAT(store.entries(), ::testing::IsEmpty());
    // Shows that the store still takes writes after being emptied, and gives the reopened file
    // exactly one entry to find.
    store.set_int("volume", 0);
  }
  PersistentStore store(file());
  ASSERT_EQ(store.entries().size(), 1u);
  expect_holds(store, "volume", int32_t{0});
}

TEST_F(StoreTest, MemoryStoreKeepsValuesWithoutAnyFile) {
  PersistentStore a(":memory:");
  // A second store under the same name, to show that memory stores do not share their contents.
  PersistentStore b(":memory:");
  EXPECT_TRUE(a.set_int("SavedCash", 100));
  EXPECT_TRUE(a.delete_all());
  EXPECT_TRUE(a.set_string("_timer", "Standby"));
  expect_holds(a, "_timer", std::string("Standby"));
  EXPECT_FALSE(a.has("SavedCash"));
  EXPECT_FALSE(b.has("_timer"));
  EXPECT_FALSE(a.is_persistent());
  // Not being persistent was asked for here, so it brings no notice, unlike the fallback to memory
  // tested further down.
  EXPECT_THAT(a.notices(), ::testing::IsEmpty());
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(StoreTest, DamagedOrForeignFileIsMovedAsideIntactAndReplaced) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const std::vector<Case> cases = {
      {"garbage bytes",
       [](const fs::path& p) {
         std::string junk;
         for (int i = 0; i < 8192; ++i) junk += static_cast<char>(i * 31 + 7);
         write_file(p, junk);
       }},
      {"another program's database, last rows only in its -wal",
       [](const fs::path& p) {
         run_sql(
             p,
             "PRAGMA journal_mode=WAL; CREATE TABLE players(name TEXT); INSERT INTO players VALUES('ann');",
             /*keep_wal=*/true);
         // Without the -wal this case would lose its point, since the check that it moves along
         // with its database would be skipped.
         ASSERT_TRUE(fs::exists(p.string() + "-wal"));
       }},
      {"store with a corrupt page",
       [](const fs::path& p) {
         {
           PersistentStore s(p.string());
           for (int i = 0; i < 200; ++i) s.set_string("key" + std::to_string(i), std::string(100, 'v'));
         }
         std::string bytes = read_file(p);
         // 200 values of 100 characters take at least 20000 bytes, which is above the 16384 asked
         // for, so the page overwritten next is not the last one.
         ASSERT_GT(bytes.size(), 4u * 4096);
         // Overwrites bytes 8192 to 12287. The start of the file, with the SQLite header, stays
         // intact, so the damage is not visible from the header.
         std::fill(bytes.begin() + 2 * 4096, bytes.begin() + 3 * 4096, '\xab');
         write_file(p, bytes);
       }},
      {"store in rollback-journal mode with a value that does not match its type",
       [](const fs::path& p) {
         { PersistentStore(p.string()).set_int("SavedCash", 1); }
         // Leaving WAL mode removes the -wal file. A -wal found beside the moved file later can
         // then only mean that the store wrote to it before judging it.
         run_sql(p,
                 "PRAGMA journal_mode = DELETE;"
                 "INSERT INTO entries VALUES('SavedGun', 0, 99999999999)");  // not a 32-bit int
         ASSERT_FALSE(fs::exists(p.string() + "-wal"));
       }},
      {"store written by a newer version",
       [](const fs::path& p) {
         { PersistentStore(p.string()).set_int("SavedCash", 1); }
         // The rows remain readable; the version number alone has to make the store turn the file
         // down.
         run_sql(p, "PRAGMA user_version = 99");
       }},
      // A hot journal must not be rolled back into the file before it is judged.
      {"another program's database with a hot rollback journal",
       [](const fs::path& p) {
         run_sql(p,
                 "CREATE TABLE players(name TEXT);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
                 "  INSERT INTO players SELECT printf('%0100d', i) FROM n;");
         // The names consist of digits, which upper leaves alone, so it is the added 'x' that
         // makes each row change.
         leave_hot_journal(p, "UPDATE players SET name = upper(name) || 'x';");
       }},
      {"store with a corrupt page and a hot rollback journal",
       [](const fs::path& p) {
         {
           PersistentStore s(p.string());
           for (int i = 0; i < 200; ++i) s.set_string("key" + std::to_string(i), std::string(100, 'v'));
         }
         // The last pages hold a table the interrupted transaction never touched; the rollback
         // cannot mend them.
         run_sql(p,
                 "CREATE TABLE pad(x);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100)"
                 "  INSERT INTO pad SELECT printf('%0500d', i) FROM n;");
         leave_hot_journal(p, "UPDATE entries SET value = replace(value, 'v', 'w');");
         std::string bytes = read_file(p);
         // The pad rows alone come to 50000 bytes, 100 times 500 digits, which is above the 32768
         // asked for.
         ASSERT_GT(bytes.size(), 8u * 4096);
         std::fill(bytes.end() - 4096, bytes.end(), '\xab');
         write_file(p, bytes);
       }},
      {"store written by a newer version, with a hot rollback journal",
       [](const fs::path& p) {
         {
           PersistentStore s(p.string());
           for (int i = 0; i < 200; ++i) s.set_string("key" + std::to_string(i), std::string(100, 'v'));
         }
         run_sql(p, "PRAGMA user_version = 99");
         leave_hot_journal(p, "UPDATE entries SET value = replace(value, 'v', 'w');");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // c refers to an element inside the vector, so the pointer difference is its index. A folder
    // for each case keeps the files moved aside by one case out of the search made for the next.
    const fs::path sub = dir_ / std::to_string(&c - cases.data());
    fs::create_directory(sub);
    const fs::path p = sub / "store.sqlite";
    c.make(p);
    // The copies have to be taken before the store opens, because opening is what moves the files.
    const std::string original = read_file(p);
    auto companion = [&](const char* suffix) {
      // nullopt stands for a file that does not exist, which keeps it apart from one that exists
      // but is empty.
      return fs::exists(p.string() + suffix) ? std::optional(read_file(p.string() + suffix)) : std::nullopt;
    };
    const std::optional<std::string> original_wal = companion("-wal"),
                                     original_journal = companion("-journal");

    {
      PersistentStore store(p.string());
      fs::path aside;
      for (const auto& f : fs::directory_iterator(sub)) {
        std::string name = f.path().filename().string();
        // The companion files share the prefix of the file moved aside, so they are ruled out by
        // their endings and only the database itself remains.
        if (name.starts_with("store.sqlite.damaged-") && !name.ends_with("-wal") && !name.ends_with("-shm") &&
            !name.ends_with("-journal"))
          aside = f.path();
      }
      ASSERT_FALSE(aside.empty());
      // Has to be an ASSERT, since the next lines index the first notice.
      ASSERT_EQ(store.notices().size(), 1u);
      EXPECT_THAT(store.notices()[0], HasSubstr(p.string()));
      EXPECT_THAT(store.notices()[0], HasSubstr(aside.string()));
      // Compared as a whole: a byte dump of a database says nothing useful.
      EXPECT_TRUE(read_file(aside) == original) << "the file moved aside was changed";
      // Rows may exist in the -wal alone, so moving the database without it would lose data
      // although the main file is unchanged.
      if (original_wal) {
        EXPECT_TRUE(read_file(aside.string() + "-wal") == *original_wal)
            << "its -wal was changed or left behind";
      } else {
        EXPECT_FALSE(fs::exists(aside.string() + "-wal")) << "it was written to before being moved aside";
      }
      // SQLite finds a journal by the database's name with -journal added. It therefore has to
      // move under the new name, and one left behind would lie beside the fresh store as if it
      // belonged to it.
      if (original_journal) {
        EXPECT_TRUE(fs::exists(aside.string() + "-journal") &&
                    read_file(aside.string() + "-journal") == *original_journal)
            << "its journal was rolled back, changed or left behind";
      }

      EXPECT_TRUE(store.is_persistent());
      EXPECT_THAT(store.entries(), ::testing::IsEmpty());
      EXPECT_TRUE(store.set_int("SavedCash", 42));
    }
    // A second opening without notices shows that the replacement is itself accepted as a sound
    // store and is not set aside in turn.
    PersistentStore reopened(p.string());
    EXPECT_THAT(reopened.notices(), ::testing::IsEmpty());
    expect_holds(reopened, "SavedCash", int32_t{42});
  }
}

TEST_F(StoreTest, SoundStoreWithAHotJournalIsRolledBackToItsLastCommit) {
  const fs::path p = file();
  {
    PersistentStore s(p.string());
    for (int i = 0; i < 200; ++i) s.set_string("key" + std::to_string(i), std::string(100, 'v'));
  }
  // This file is a valid store, so the journal is to be used rather than preserved: rolling it
  // back undoes both the replaced letters and the deleted rows.
  leave_hot_journal(
      p, "UPDATE entries SET value = replace(value, 'v', 'w'); DELETE FROM entries WHERE key < 'key5';");
  PersistentStore store(p.string());
  EXPECT_THAT(store.notices(), ::testing::IsEmpty());
  EXPECT_TRUE(store.is_persistent());
  // The count checks that the delete was undone. key7 sorts after 'key5', so the delete never
  // covered it, and its letters check that the update was undone as well.
  EXPECT_EQ(store.entries().size(), 200u);
  expect_holds(store, "key7", std::string(100, 'v'));
  EXPECT_FALSE(fs::exists(p.string() + "-journal"));
  for (const auto& f : fs::directory_iterator(dir_))
    EXPECT_FALSE(f.path().filename().string().starts_with("store.sqlite.damaged-")) << f.path();
}

TEST_F(StoreTest, UnusableLocationFallsBackToMemory) {
  write_file(dir_ / "plain-file", "not a folder");
  fs::create_directory(dir_ / "a-folder");
  // Two ways to fail: in the first path a plain file stands where a folder is needed, and in the
  // second the path itself is a folder and cannot be opened as a database.
  for (const std::string& p : {file("plain-file/sniper/store.sqlite"), file("a-folder")}) {
    SCOPED_TRACE(p);
    PersistentStore store(p);
    EXPECT_FALSE(store.is_persistent());
    ASSERT_EQ(store.notices().size(), 1u);
    EXPECT_THAT(store.notices()[0], HasSubstr(p));
    EXPECT_THAT(store.notices()[0], HasSubstr("memory"));
    EXPECT_TRUE(store.set_int("SavedCash", 7));
    EXPECT_EQ(store.get_int("SavedCash"), 7);
  }
  // Neither was taken for a damaged file.
  EXPECT_EQ(read_file(dir_ / "plain-file"), "not a folder");
  EXPECT_TRUE(fs::is_directory(dir_ / "a-folder"));
  // Still exactly the two entries made above, so nothing was renamed, copied aside or newly
  // created.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

/// Caps the size of files this process may write (as a full disk would), for one scope.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // The default action of SIGXFSZ ends the process, so the signal has to be ignored before the
    // cap takes effect.
    old_handler_ = signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead
    // Starts from the current limits so that only the soft one is lowered. An unprivileged process
    // could not raise a lowered hard limit again.
    rlimit capped = saved_;
    capped.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &capped);
  }
  ~FileSizeLimit() {
    // The limit goes back up before the signal handler returns, so there is no moment at which an
    // oversized write could end the process.
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t old_handler_;
};

TEST_F(StoreTest, FailedWriteKeepsTheValueInMemoryAndSaysWhy) {
  PersistentStore store(file());
  ASSERT_TRUE(store.set_int("before", 1));
  const std::string big(1 << 20, 'x');  // far more pages than the cap lets the -wal grow by
  {
    // The cap holds for every file the process writes, so the block is kept to the single call
    // that should fail.
    FileSizeLimit cap(64 * 1024);
    EXPECT_FALSE(store.set_string("big", big));
  }
  EXPECT_EQ(store.get_string("big"), big);
  ASSERT_EQ(store.notices().size(), 1u);
  EXPECT_THAT(store.notices()[0], HasSubstr("\"big\""));
  EXPECT_THAT(store.notices()[0], HasSubstr(file()));
  EXPECT_TRUE(store.set_int("after", 2));  // the store recovers once space is back

  // Opened while the first store is still alive, so it sees what was committed to the file and
  // nothing of the other's memory.
  PersistentStore reopened(file());
  EXPECT_FALSE(reopened.has("big"));
  expect_holds(reopened, "before", int32_t{1});
  expect_holds(reopened, "after", int32_t{2});
}

TEST_F(StoreTest, SetAllCommitsEveryWriteOrNone) {
  {
    PersistentStore store(file());
    const PersistentStore::Write together[] = {
        {"cash", int32_t{50}}, {"flag", int32_t{1}}, {"name", std::string("x")}};
    EXPECT_TRUE(store.set_all(together));
  }
  PersistentStore store(file());
  expect_holds(store, "cash", int32_t{50});
  expect_holds(store, "flag", int32_t{1});
  expect_holds(store, "name", std::string("x"));
  // A batch whose last write cannot be committed leaves the file without the first one too.
  const std::string big(1 << 20, 'x');
  // cash comes first so that it is already part of the batch when big, 1 MiB against a cap of 64
  // KiB, makes it fail.
  const PersistentStore::Write batch[] = {{"cash", int32_t{0}}, {"big", big}};
  {
    FileSizeLimit cap(64 * 1024);
    EXPECT_FALSE(store.set_all(batch));
  }
  expect_holds(store, "cash", int32_t{0});  // kept in memory for this run
  EXPECT_FALSE(store.notices().empty());
  EXPECT_TRUE(store.set_int("after", 2));  // no transaction is left open
  PersistentStore reopened(file());
  // The successful write of after commits only itself: cash reads 0 in the running store, but the
  // file keeps the 50 from the earlier batch.
  expect_holds(reopened, "cash", int32_t{50});
  EXPECT_FALSE(reopened.has("big"));
  expect_holds(reopened, "after", int32_t{2});
}

// The key and value a burst writes for index i: the three types in turn. (Built with append:
// g++ 12 at -O3 warns falsely on "k" + std::to_string(i).)
std::string burst_key(int32_t i) { return std::string("k").append(std::to_string(i)); }
// The value follows from the index alone, so the parent can rebuild what to expect from an
// acknowledged index: 3 gives the int 21, 4 gives 4.25f and 5 gives "v5".
Value burst_value(int32_t i) {
  switch (i % 3) {
    case 0:
      return i * 7;
    case 1:
      return static_cast<float>(i) + 0.25f;
    default:
      return std::string("v").append(std::to_string(i));
  }
}

TEST_F(StoreTest, KilledWriterLosesNoAcknowledgedWrite) {
  constexpr int kAcksBeforeKill = 300;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // No store is open at this point, because a SQLite connection must not be carried across a fork.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    PersistentStore store(file());
    for (int32_t i = 0;; ++i) {
      // The index is sent only after put has returned true, so each one that arrives stands for an
      // acknowledged write. _exit leaves without running the exit handlers and buffers inherited
      // from the test process.
      if (!put(store, burst_key(i), burst_value(i))) _exit(2);
      if (write(fds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(3);
    }
  }
  // The parent's copy of the write end has to be closed, or read would never report the end of the
  // pipe after the child is gone and the loop would hang.
  close(fds[1]);
  std::vector<int32_t> acked;
  int32_t i = 0;
  size_t got = 0;
  // A read may deliver only part of an int. If 3 bytes arrive and then 1, the first pass leaves
  // got at 3 and the second completes the index.
  for (ssize_t n; (n = read(fds[0], reinterpret_cast<char*>(&i) + got, sizeof i - got)) > 0;) {
    got += static_cast<size_t>(n);
    if (got < sizeof i) continue;
    acked.push_back(i);
    got = 0;
    // The loop goes on after the kill to drain indices still in the pipe, so acked may grow past
    // 300. Testing for equality sends the signal just once.
    if (acked.size() == kAcksBeforeKill) kill(child, SIGKILL);
  }
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A normal exit with 2 or 3 would mean that a put or a pipe write failed, and then no killed
  // writer would have been tested.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "the writer stopped by itself: " << status;
  ASSERT_GE(acked.size(), static_cast<size_t>(kAcksBeforeKill));

  PersistentStore store(file());
  // A writer killed midway must not make its file count as damaged.
  EXPECT_THAT(store.notices(), ::testing::IsEmpty());
  for (int32_t k : acked) expect_holds(store, burst_key(k), burst_value(k));
}

/// Sets or unsets an environment variable for one scope.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    // The old value is copied because the pointer from getenv may no longer be valid once the
    // variable is changed.
    if (const char* old = std::getenv(name)) saved_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  // A variable that was not set before is removed again rather than left behind empty.
  ~EnvVar() { saved_ ? setenv(name_, saved_->c_str(), 1) : unsetenv(name_); }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  // Only the pointer is kept, so the name has to outlive this object, as the string literals used
  // here do.
  const char* name_;
  std::optional<std::string> saved_;
};

TEST_F(StoreTest, DefaultPathFollowsTheDataFolderRules) {
  struct Case {
    const char* xdg;
    const char* expected;
  };
  const Case cases[] = {
      {"/data/home", "/data/home/sniper/store.sqlite"},
      {nullptr, "/home/ann/.local/share/sniper/store.sqlite"},
      {"", "/home/ann/.local/share/sniper/store.sqlite"},
      {"relative/dir", "/home/ann/.local/share/sniper/store.sqlite"},  // relative ones are ignored
  };
  EnvVar home("HOME", "/home/ann");
  for (const Case& c : cases) {
    // Lives for one pass of the loop, so the earlier value is back before the next case sets its
    // own.
    EnvVar xdg("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(PersistentStore::default_path(), c.expected) << (c.xdg ? c.xdg : "unset");
  }

  // Neither of these folders exists yet, so the store has to create the whole chain before it can
  // open its file.
  const std::string data = file("deep/data");
  EnvVar xdg("XDG_DATA_HOME", data.c_str());
  PersistentStore store;
  EXPECT_EQ(store.path(), data + "/sniper/store.sqlite");
  EXPECT_TRUE(store.set_int("volume", 0));
  EXPECT_TRUE(store.is_persistent());
  EXPECT_TRUE(fs::exists(store.path()));
}

}  // namespace
}  // namespace sg
