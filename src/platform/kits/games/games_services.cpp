#include "platform/kits/games/games_services.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/data/json.hpp"
#include "platform/input/key_names.hpp"
#include "platform/kits/games/games_screen.hpp"
#include "platform/runtime/game.hpp"
#include "platform/store/file_aside.hpp"
#include "platform/store/sqlite_statement.hpp"
#include "platform/store/store.hpp"

namespace sg {
namespace {

/// How long a write waits for another connection holding the file's lock (ms), as the store's do:
/// a frame stalls while it waits. After that the write is kept in memory and tried again later.
constexpr int kWriteBusyMs = 500;
/// How often a file in use by another program is tried again (real seconds).
constexpr double kRetrySeconds = 2;

/// Marks a file as ours ("SGSS"), so no other database is taken for one.
constexpr int32_t kApplicationId = 0x53475353;
constexpr int kSchemaVersion = 1;
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS achievements(id TEXT PRIMARY KEY NOT NULL, percent REAL NOT NULL, "
    "steps INTEGER NOT NULL, unlocked_at INTEGER NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS scores(board TEXT NOT NULL, value INTEGER NOT NULL, date INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS scores_by_board ON scores(board, value DESC);";
constexpr const char* kUpsertAchievement =
    "INSERT INTO achievements(id, percent, steps, unlocked_at) VALUES(?1, ?2, ?3, ?4) ON CONFLICT(id) DO "
    "UPDATE SET percent = excluded.percent, steps = excluded.steps, unlocked_at = excluded.unlocked_at";
constexpr const char* kInsertScore = "INSERT INTO scores(board, value, date) VALUES(?1, ?2, ?3)";
/// Entries beyond the kept ones go when the file is opened (a report only ever adds one row), and
/// so do entries an earlier build kept that are no record: a repeat of a kept value (the first one
/// stays) and values of 0 or less.
std::string trim_scores_sql() {
  return "DELETE FROM scores WHERE value <= 0 OR rowid NOT IN (SELECT min(rowid) FROM scores GROUP BY "
         "board, value);"
         "DELETE FROM scores WHERE rowid IN (SELECT rowid FROM (SELECT rowid, row_number() OVER "
         "(PARTITION BY board ORDER BY value DESC, date ASC) AS n FROM scores) WHERE n > " +
         std::to_string(GamesServices::kKeptScores) + ")";
}

int64_t now_utc() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Drops needless zeros for the log: 50.0 becomes "50" and 33.333333 becomes "33.3333".
std::string percent_text(double p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", p);
  return buf;
}

/// Runs `sql` and puts the first column of its first row in `text` (left as it was when there is no
/// row); the SQLite result code.
int query_one(sqlite3* h, const char* sql, std::string& text) {
  SqliteStatement s(h, sql);
  int rc = s.prepare_code();
  if (rc == SQLITE_OK && (rc = s.step()) == SQLITE_ROW) {
    text = s.column_string(0);
    rc = SQLITE_OK;
  } else if (rc == SQLITE_DONE) {
    rc = SQLITE_OK;
  }
  return rc;
}

/// Whether a result says another connection holds the file's lock (not that the file is wrong).
bool is_lock(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

/// Why the file read through `h` is not an achievements file of this game (or a fresh one), or
/// nullopt. Not `strict`, a check that fails for a reason other than the content (a read error)
/// judges nothing; a lock held by another connection never judges (it sets `locked`).
std::optional<std::string> damage_of(sqlite3* h, bool strict, bool* locked = nullptr) {
  std::string check, app, version, objects;
  int rc = query_one(h, "PRAGMA quick_check", check);
  if (is_lock(rc)) {
    if (locked) *locked = true;
    return std::nullopt;
  }
  bool content = (rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT;
  if (rc != SQLITE_OK && !strict && !content) return std::nullopt;
  if (rc != SQLITE_OK || check != "ok")
    return "integrity check failed: " + (rc != SQLITE_OK ? std::string(sqlite3_errmsg(h)) : check);
  query_one(h, "PRAGMA application_id", app);
  query_one(h, "PRAGMA user_version", version);
  query_one(h, "SELECT count(*) FROM sqlite_master", objects);
  bool fresh = app == "0" && version == "0" && objects == "0";
  if (!fresh && (app != std::to_string(kApplicationId) || version != std::to_string(kSchemaVersion)))
    return "it is not an achievements file of this game";
  return std::nullopt;
}

/// What became of opening the file.
enum class Opened { Ok, Locked, Damaged, Unusable };

/// An achievement row read back: nullopt (and `why`) when it does not fit the table's meaning.
std::optional<std::pair<std::string, AchievementProgress>> achievement_row(const SqliteStatement& q,
                                                                           std::string& why) {
  std::string id = q.column_type(0) == SQLITE_TEXT ? q.column_string(0) : "";
  double percent = q.column_double(1);
  if (id.empty())
    why = "an achievement row without an id";
  else if (q.column_type(1) == SQLITE_NULL || !std::isfinite(percent) || percent < 0 || percent > 100)
    why = "achievement \"" + id.substr(0, 64) + "\" has no percent from 0 to 100";
  else if (q.column_type(2) != SQLITE_INTEGER || q.column_int64(2) < 0 || q.column_int64(2) > 1000000)
    why = "achievement \"" + id.substr(0, 64) + "\" has no whole number of steps";
  else if (q.column_type(3) != SQLITE_INTEGER || q.column_int64(3) < 0)
    why = "achievement \"" + id.substr(0, 64) + "\" has no unlock date";
  if (!why.empty()) return std::nullopt;
  return std::pair{std::move(id), AchievementProgress{percent, q.column_int(2), q.column_int64(3)}};
}

/// A score row read back (board, entry), or nullopt and `why`.
std::optional<std::pair<std::string, ScoreEntry>> score_row(const SqliteStatement& q, std::string& why) {
  std::string board = q.column_type(0) == SQLITE_TEXT ? q.column_string(0) : "";
  if (board.empty())
    why = "a score row without a board";
  else if (q.column_type(1) != SQLITE_INTEGER || q.column_type(2) != SQLITE_INTEGER)
    why = "a score of \"" + board.substr(0, 64) + "\" without a whole value and date";
  if (!why.empty()) return std::nullopt;
  return std::pair{std::move(board), ScoreEntry{q.column_int64(1), q.column_int64(2)}};
}

}  // namespace

/// The backend's file. Prepared statements are kept; every write is committed before it returns.
struct GamesServices::Db {
  sqlite3* h = nullptr;
  SqliteStatement upsert;
  SqliteStatement insert;
  bool persistent = false;
  bool readable = false;  // checked and readable, but not to be written (read-only, or in use)

  ~Db() {
    upsert.finalize();
    insert.finalize();
    sqlite3_close_v2(h);
  }
  /// Opens and checks the file, waiting up to `busy_ms` for another connection's lock; `why` says
  /// what went wrong. Nothing is written while another connection holds the file (it is Locked).
  Opened open(const std::string& path, int busy_ms, std::string& why) {
    const bool memory = path == ":memory:";
    if (sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      why = h ? sqlite3_errmsg(h) : "cannot open";
      return Opened::Unusable;
    }
    sqlite3_extended_result_codes(h, 1);
    sqlite3_busy_timeout(h, busy_ms);
    sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    bool locked = false;
    if (std::optional<std::string> damage = damage_of(h, /*strict=*/true, &locked)) {
      why = *damage;
      return Opened::Damaged;
    }
    if (sqlite3_db_readonly(h, "main") == 1) {
      why = "the file is read-only";
      readable = !locked;  // what it holds can still be read
      return Opened::Unusable;
    }
    // A statement that fails: on a lock the file is left for later, on anything else it is damaged.
    auto failed = [&](int rc) {
      why = sqlite3_errmsg(h);
      bool lock = is_lock(rc) || locked;
      readable = lock && !locked;  // it was read and checked before a write met the lock
      return lock ? Opened::Locked : Opened::Damaged;
    };
    if (locked) return failed(SQLITE_BUSY);
    if (!memory) {
      std::string mode;
      int rc = query_one(h, "PRAGMA journal_mode = WAL", mode);
      if (is_lock(rc)) return failed(rc);
      if (rc != SQLITE_OK || mode != "wal") {
        why = rc != SQLITE_OK ? std::string(sqlite3_errmsg(h))
                              : "the file system does not support write-ahead logging";
        return Opened::Unusable;
      }
    }
    // The same settings as the store: a commit is in the -wal file when the call returns.
    std::string ignored;
    query_one(h, "PRAGMA synchronous = NORMAL", ignored);
    const std::string setup = std::string("BEGIN IMMEDIATE;") + kSchema +
                              "PRAGMA application_id = " + std::to_string(kApplicationId) +
                              ";PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";" +
                              trim_scores_sql() + ";COMMIT";
    if (int rc = sqlite3_exec(h, setup.c_str(), nullptr, nullptr, nullptr); rc != SQLITE_OK) {
      Opened result = failed(rc);
      sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
      return result;
    }
    upsert = SqliteStatement(h, kUpsertAchievement, /*persistent=*/true);
    if (upsert) insert = SqliteStatement(h, kInsertScore, /*persistent=*/true);
    if (!upsert || !insert) return failed(upsert ? insert.prepare_code() : upsert.prepare_code());
    sqlite3_busy_timeout(h, kWriteBusyMs);
    sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    persistent = !memory;
    return Opened::Ok;
  }
};

GamesServices::GamesServices(Game& game, std::string path) : game_(game), path_(std::move(path)) {
  if (path_ != ":memory:") {
    open_file(kWriteBusyMs);
    if (db_) return;
  }
  auto db = std::make_unique<Db>();
  std::string why;
  if (db->open(":memory:", 0, why) == Opened::Ok) db_ = std::move(db);
}

void GamesServices::open_file(int busy_ms) {
  std::string why;
  bool locked = false;
  // Judged before any writable open, which would change a damaged file (roll back its journal).
  std::optional<std::string> damage = find_damage(
      path_, [&](sqlite3* h) { return damage_of(h, /*strict=*/false, &locked); }, busy_ms);
  auto db = std::make_unique<Db>();
  Opened opened = damage ? Opened::Damaged : locked ? Opened::Locked : db->open(path_, busy_ms, why);
  if (damage) why = *damage;
  if (locked && !damage) why = "database is locked";
  if (opened == Opened::Damaged) {
    db.reset();  // closed before its files are renamed
    std::string aside_why;
    if (auto aside = move_aside(path_, aside_why)) {
      note("GamesServices: " + path_ + " is damaged or not an achievements file (" + why + "); moved it to " +
           *aside + " and started empty");
      db = std::make_unique<Db>();
      opened = db->open(path_, busy_ms, why);
    } else {
      why += "; cannot move it aside: " + aside_why;
      opened = Opened::Unusable;
    }
  }
  if (opened == Opened::Locked) {
    // Another program (a backup, a sync tool, the sqlite3 shell) holds the file: it is left where it
    // is, and what is earned meanwhile is kept in memory and written once the file is free.
    if (!waiting_) {
      note("GamesServices: " + path_ + " is in use by another program (" + why +
           "); what is earned is kept in memory and written when it is free");
      if (db->readable) show_only(db);
    }
    waiting_ = true;
    return;
  }
  if (opened != Opened::Ok) {
    note("GamesServices: cannot use " + path_ + " (" + why + "); achievements are kept for this run only");
    waiting_ = false;
    if (opened == Opened::Unusable && db->readable) show_only(db);
    return;
  }
  db_ = std::move(db);  // the run's in-memory file, if any, goes
  read_file();
  if (waiting_) {
    waiting_ = false;
    unsaved_ = true;  // what this run earned goes into the file now
    note("GamesServices: " + path_ + " is free again");
  }
}

void GamesServices::show_only(std::unique_ptr<Db>& file) {
  std::swap(db_, file);  // read what the player earned, then let the file go
  read_file();
  std::swap(db_, file);
}

void GamesServices::read_file() {
  // What the player has earned, merged with what this run holds (a run that waited for the file):
  // progress only goes forward, and a board keeps its best distinct entries.
  std::string why;
  SqliteStatement achievements(db_->h, "SELECT id, percent, steps, unlocked_at FROM achievements");
  while (achievements && achievements.step() == SQLITE_ROW) {
    auto row = achievement_row(achievements, why);
    if (!row) {
      note("GamesServices: skipped a row of " + path_ + " that does not fit: " + std::exchange(why, ""));
      continue;
    }
    AchievementProgress mine = progress(row->first), theirs = row->second;
    mine.percent = std::max(mine.percent, theirs.percent);
    mine.steps = std::max(mine.steps, theirs.steps);
    if (theirs.unlocked() && (!mine.unlocked() || theirs.unlocked_at < mine.unlocked_at))
      mine.unlocked_at = theirs.unlocked_at;
    remember(row->first, mine);
  }
  SqliteStatement scores(db_->h, "SELECT board, value, date FROM scores ORDER BY board, value DESC, date");
  while (scores && scores.step() == SQLITE_ROW) {
    auto row = score_row(scores, why);
    if (!row) {
      note("GamesServices: skipped a row of " + path_ + " that does not fit: " + std::exchange(why, ""));
      continue;
    }
    keep_score(row->first, row->second);
  }
}

GamesServices::~GamesServices() = default;

bool GamesServices::is_persistent() const { return db_ && db_->persistent; }

void GamesServices::note(std::string line) { game_.log().log(std::move(line)); }

bool GamesServices::load_catalogue(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) > (1u << 20)) {
    note("GamesServices: " + file.string() + " is missing or not a file of at most 1 MiB");
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string why;
  std::optional<Value> j = parse_json(text.str(), file.string(), why);
  if (!j) {
    note("GamesServices: " + why);  // the reader's error names the file, line and column
    return false;
  }
  auto string_of = [](const Value& o, const char* key) {
    const Value* v = o.find(key);
    return v && v->is_string() ? v->text : std::string();
  };
  std::vector<AchievementInfo> achievements;
  std::vector<LeaderboardInfo> boards;
  if (!j->is_map()) why = "expected an object with \"achievements\" and \"leaderboards\"";
  if (why.empty()) {
    for (const auto& [list, is_board] : {std::pair{"achievements", false}, std::pair{"leaderboards", true}}) {
      const Value* entries = j->find(list);
      if (!entries || !entries->is_list()) {
        why = std::string("\"") + list + "\": expected a list";
        break;
      }
      for (size_t i = 0; i < entries->items.size() && why.empty(); ++i) {
        const Value& e = entries->items[i];
        std::string where = std::string("\"") + list + "\" entry " + std::to_string(i + 1);
        if (!e.is_map() || string_of(e, "role").empty() || string_of(e, "id").empty()) {
          why = where + ": expected an object with a \"role\" and an \"id\"";
        } else if (is_board) {
          boards.push_back({string_of(e, "role"), string_of(e, "id"), string_of(e, "title")});
        } else {
          AchievementInfo a{string_of(e, "role"), string_of(e, "id"), string_of(e, "title"),
                            string_of(e, "description"), 0};
          if (const Value* st = e.find("steps")) {
            if (!st->is_number() || !st->integral || st->number < 0 || st->number > 1000000)
              why = where + ": \"steps\" must be a whole number from 0 to 1000000";
            else
              a.steps = static_cast<int>(st->number);
          }
          achievements.push_back(std::move(a));
        }
      }
      if (!why.empty()) break;
    }
  }
  if (!why.empty()) {
    note("GamesServices: " + file.string() + ": " + why);
    return false;
  }
  for (auto& a : achievements) add_achievement(std::move(a));
  for (auto& b : boards) add_leaderboard(std::move(b));
  return true;
}

// The lookups by role and by id are linear and return the first match; an unknown role gives an
// empty string.
std::string GamesServices::achievement_id(std::string_view role) const {
  for (const auto& a : achievements_)
    if (a.role == role) return a.id;
  return "";
}
std::string GamesServices::leaderboard_id(std::string_view role) const {
  for (const auto& b : leaderboards_)
    if (b.role == role) return b.id;
  return "";
}
const AchievementInfo* GamesServices::find_achievement(std::string_view id) const {
  for (const auto& a : achievements_)
    if (a.id == id) return &a;
  return nullptr;
}
const LeaderboardInfo* GamesServices::find_leaderboard(std::string_view id) const {
  for (const auto& b : leaderboards_)
    if (b.id == id) return &b;
  return nullptr;
}

void GamesServices::answer(ResultCallback done, bool ok) {
  // Without a callback nothing is queued, and the outcome is dropped.
  if (done) due_.emplace_back(std::move(done), ok);
}

void GamesServices::input_received() {
  retry_file();
  // The back key closes an open screen and is used up by it, as a phone's own screen would take it:
  // what the game does on the back key (quit from the menu, pause) does not happen as well.
  static const Name back(kBackKey);
  if (!screen_.empty() && game_.input().key_down(back)) {
    close_screen();
    game_.input().take_key_down(back);
  }
  // Sign-ins are answered a frame later, by whether the service can be reached then.
  if (!signing_in_.empty()) {
    bool ok = signed_in_ || reachable_;
    if (!signed_in_) note(std::string("GamesServices: sign in -> ") + (ok ? "signed in" : "no connection"));
    signed_in_ = ok;
    for (auto& done : std::exchange(signing_in_, {})) answer(std::move(done), ok);
    sign_in_events(ok ? SignInEvent::SignedIn : SignInEvent::Failed);
  }
  if (due_.empty()) return;
  auto due = std::exchange(due_, {});  // a callback that calls again answers next frame
  for (auto& [cb, ok] : due) cb(ok);
}

void GamesServices::authenticate(ResultCallback done) {
  // Answered on the next frame, also when already signed in, so the panels hear every answer.
  signing_in_.push_back(done ? std::move(done) : [](bool) {});
}

void GamesServices::sign_out() {
  bool was = signed_in_;
  signed_in_ = false;
  close_screen();
  if (!was) return;
  note("GamesServices: signed out");
  sign_in_events(SignInEvent::SignedOut);
}

// Returns a copy, which callers change and hand to save(). An id with nothing recorded gives a
// default entry.
AchievementProgress GamesServices::progress(std::string_view id) const {
  for (const auto& [key, p] : progress_)
    if (key == id) return p;
  return {};
}

std::vector<ScoreEntry> GamesServices::scores(std::string_view board) const {
  for (const auto& [key, list] : boards_)
    if (key == board) return list;
  return {};
}

void GamesServices::remember(const std::string& id, const AchievementProgress& p) {
  auto it = std::find_if(progress_.begin(), progress_.end(), [&](const auto& e) { return e.first == id; });
  if (it == progress_.end())
    progress_.emplace_back(id, p);
  else
    it->second = p;
  ++revision_;
}

bool GamesServices::keep_score(const std::string& board, ScoreEntry e) {
  auto it = std::find_if(boards_.begin(), boards_.end(), [&](const auto& b) { return b.first == board; });
  if (it == boards_.end()) it = boards_.insert(boards_.end(), {board, {}});
  auto& list = it->second;
  // Only a new record that makes the kept list is kept: the record posted again (every opening of
  // the leaderboards posts the stored best) or a fresh store's 0 adds no entry.
  bool kept = std::any_of(list.begin(), list.end(), [&](const ScoreEntry& k) { return k.value == e.value; });
  if (e.value <= 0 || kept || (list.size() >= kKeptScores && e.value <= list.back().value)) return false;
  auto at = std::upper_bound(list.begin(), list.end(), e,
                             [](const ScoreEntry& x, const ScoreEntry& y) { return x.value > y.value; });
  list.insert(at, e);
  if (list.size() > kKeptScores) list.pop_back();
  ++revision_;
  return true;
}

bool GamesServices::write(SqliteStatement& s, const std::string& what) {
  int rc = s.run();
  if (rc == SQLITE_DONE) return true;
  if (is_lock(rc)) {
    if (!unsaved_)
      note("GamesServices: " + path_ +
           " is in use by another program; what is earned is kept in "
           "memory and written when it is free");
    unsaved_ = true;
  } else {
    note("GamesServices: could not save " + what + " (" + sqlite3_errmsg(db_->h) + ")");
  }
  return false;
}

bool GamesServices::writes_now() const { return db_ && !waiting_ && !unsaved_; }

void GamesServices::save(const std::string& id, const AchievementProgress& p) {
  remember(id, p);
  if (!writes_now()) return;  // kept in memory; the next flush writes it
  SqliteStatement& s = db_->upsert;
  s.bind_text(1, id);
  s.bind(2, p.percent);
  s.bind(3, p.steps);
  s.bind(4, p.unlocked_at);
  write(s, "\"" + id + "\"");
}

void GamesServices::flush() {
  // Everything this run holds, over what the file holds now (another writer may have added to it),
  // in one transaction that waits for no one: a file still in use is tried again later.
  sqlite3* h = db_->h;
  sqlite3_busy_timeout(h, 0);
  bool ok = sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (ok) {
    read_file();
    for (const auto& [id, p] : progress_) {
      SqliteStatement& s = db_->upsert;
      s.bind_text(1, id);
      s.bind(2, p.percent);
      s.bind(3, p.steps);
      s.bind(4, p.unlocked_at);
      ok = ok && s.run() == SQLITE_DONE;
    }
    ok = ok && sqlite3_exec(h, "DELETE FROM scores", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const auto& [board, list] : boards_)
      for (const ScoreEntry& e : list) {
        SqliteStatement& s = db_->insert;
        s.bind_text(1, board);
        s.bind(2, e.value);
        s.bind(3, e.date);
        ok = ok && s.run() == SQLITE_DONE;
      }
    ok = ok && sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  sqlite3_busy_timeout(h, kWriteBusyMs);
  if (!ok) return;
  unsaved_ = false;
  note("GamesServices: wrote what was kept in memory to " + path_);
}

void GamesServices::retry_file() {
  if (!waiting_ && !unsaved_) return;
  double now = game_.time().real_time;
  if (now < next_retry_) return;
  next_retry_ = now + kRetrySeconds;
  if (waiting_) open_file(/*busy_ms=*/0);
  if (unsaved_ && db_ && db_->persistent) flush();
}

void GamesServices::report_progress(std::string_view id, double percent, ResultCallback done) {
  const AchievementInfo* a = find_achievement(id);
  // A NaN would pass through the clamp below, so values that are not finite are refused here. Only
  // an unknown id is logged, cut to 64 characters.
  if (!signed_in_ || !a || !std::isfinite(percent)) {
    if (!a) note("GamesServices: unknown achievement \"" + std::string(id.substr(0, 64)) + "\"");
    answer(std::move(done), false);
    return;
  }
  AchievementProgress p = progress(id);
  // Progress never goes back, and an unlocked achievement stays unlocked: a repeated report (some
  // triggers report every frame) changes nothing and writes nothing.
  double clamped = std::clamp(percent, 0.0, 100.0);
  if (!p.unlocked() && clamped > p.percent) {
    p.percent = clamped;
    // Steps follow the percentage, rounded down, and do not shrink: 50% of 25 steps is 12.5 and
    // gives 12. A report of 150 is clamped to 100 and unlocks.
    if (a->steps > 0) p.steps = std::max(p.steps, static_cast<int>(std::floor(clamped / 100.0 * a->steps)));
    if (clamped >= 100) p.unlocked_at = now_utc();
    save(a->id, p);
    note("GamesServices: " + a->id + " at " + percent_text(p.percent) + "%" +
         (p.unlocked() ? ", unlocked" : ""));
  }
  // A report that changes nothing still succeeds.
  answer(std::move(done), true);
}

void GamesServices::increment(std::string_view id, int steps, ResultCallback done) {
  const AchievementInfo* a = find_achievement(id);
  if (!signed_in_ || !a || a->steps <= 0 || steps <= 0) {
    if (!a)
      note("GamesServices: unknown achievement \"" + std::string(id.substr(0, 64)) + "\"");
    else if (a->steps <= 0)
      note("GamesServices: " + a->id + " is not incremental");
    answer(std::move(done), false);
    return;
  }
  AchievementProgress p = progress(id);
  if (!p.unlocked()) {
    // The sum is made in 64 bits, so a huge increment cannot overflow before it is capped. With 3
    // of 10 steps done, adding 2 gives 5 and 50%; adding 20 gives 10 and unlocks. The percentage
    // keeps its old value if an earlier report_progress() set it higher.
    p.steps = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(p.steps) + steps, a->steps));
    p.percent = std::max(p.percent, 100.0 * p.steps / a->steps);
    if (p.steps >= a->steps) p.unlocked_at = now_utc();
    save(a->id, p);
    note("GamesServices: " + a->id + " at " + std::to_string(p.steps) + "/" + std::to_string(a->steps) +
         " steps" + (p.unlocked() ? ", unlocked" : ""));
  }
  answer(std::move(done), true);
}

void GamesServices::report_score(int64_t score, std::string_view board, ResultCallback done) {
  const LeaderboardInfo* b = find_leaderboard(board);
  if (!signed_in_ || !b) {
    if (!b) note("GamesServices: unknown leaderboard \"" + std::string(board.substr(0, 64)) + "\"");
    answer(std::move(done), false);
    return;
  }
  note("GamesServices: " + b->id + " posted " + std::to_string(score));
  ScoreEntry e{score, now_utc()};
  if (keep_score(b->id, e) && writes_now()) {
    SqliteStatement& s = db_->insert;
    s.bind_text(1, b->id);
    s.bind(2, e.value);
    s.bind(3, e.date);
    write(s, "a score");
  }
  answer(std::move(done), true);
}

void GamesServices::open_screen(std::string which) {
  if (!signed_in_) {
    note("GamesServices: the " + which + " screen needs a signed-in player");
    return;
  }
  // Closing first leaves at most one overlay. It must precede the assignment below, because it
  // clears the screen name.
  close_screen();
  screen_ = std::move(which);
  SceneObject& o = game_.create_object("GamesServicesScreen");
  // The overlay has to survive scene loads because screen_ does; otherwise the service would
  // report an open screen with nothing drawn.
  game_.keep_across_loads(o);
  o.add<GamesScreen>().services = this;
  overlay_ = o;
  note("GamesServices: shows the " + screen_ + " screen");
}

void GamesServices::show_achievements() { open_screen("achievements"); }
void GamesServices::show_leaderboards() { open_screen("leaderboards"); }

// May be called with nothing open, as sign_out() and open_screen() do; it then neither logs nor
// destroys anything.
void GamesServices::close_screen() {
  if (!screen_.empty()) note("GamesServices: closed the " + screen_ + " screen");
  if (overlay_) game_.destroy(*overlay_);
  overlay_ = nullptr;
  screen_.clear();
}

GamesServices& games_services_of(Game& game) {
  if (auto* s = game.service<GamesServices>()) return *s;
  std::string path = ":memory:";
  // The file sits beside the game's store: "save/store.sqlite" leads to
  // "save/games_services.sqlite". A store that is not persistent gets an in-memory database here
  // too.
  if (game.store().is_persistent())
    path = (std::filesystem::path(game.store().path()).parent_path() / "games_services.sqlite").string();
  auto& s = game.set_service(std::make_shared<GamesServices>(game, path));
  game.add_system(&s);
  const Manifest& m = game.manifest();
  if (!m.dir.empty()) {
    // The catalogue is optional, so its absence is passed over silently, while load_catalogue()
    // would log it. Without known ids, however, reports are answered false.
    std::error_code ec;
    if (std::filesystem::exists(m.dir / "games_services.json", ec))
      s.load_catalogue(m.dir / "games_services.json");
  }
  if (m.setting("games_services") == "offline") s.set_reachable(false);
  return s;
}

}  // namespace sg
