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

/// Why the file read through `h` is not an achievements file of this game (or a fresh one), or
/// nullopt. Not `strict`, a check that fails for a reason other than the content (a lock, a read
/// error) judges nothing.
std::optional<std::string> damage_of(sqlite3* h, bool strict) {
  std::string check, app, version, objects;
  int rc = query_one(h, "PRAGMA quick_check", check);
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

}  // namespace

/// The backend's file. Prepared statements are kept; every write is committed before it returns.
struct GamesServices::Db {
  sqlite3* h = nullptr;
  SqliteStatement upsert;
  SqliteStatement insert;
  bool persistent = false;

  ~Db() {
    upsert.finalize();
    insert.finalize();
    sqlite3_close_v2(h);
  }
  /// Opens and checks the file; "" when it is fine, else why not. `damaged` says whether the
  /// content is wrong (as opposed to the file being out of reach).
  std::string open(const std::string& path, bool& damaged) {
    damaged = false;
    if (sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
      return h ? sqlite3_errmsg(h) : "cannot open";
    sqlite3_busy_timeout(h, 500);
    sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    auto one = [&](const char* sql, std::string& text) { return query_one(h, sql, text); };
    if (std::optional<std::string> damage = damage_of(h, /*strict=*/true)) {
      damaged = true;
      return *damage;
    }
    if (path != ":memory:") {
      std::string mode;
      one("PRAGMA journal_mode = WAL", mode);
      if (mode != "wal") return "the file system does not support write-ahead logging";
    }
    // The same settings as the store: a commit is in the -wal file when the call returns.
    std::string ignored;
    one("PRAGMA synchronous = NORMAL", ignored);
    if (sqlite3_exec(h, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(h, ("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str(), nullptr,
                     nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(h, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str(), nullptr, nullptr,
                     nullptr) != SQLITE_OK ||
        sqlite3_exec(h, trim_scores_sql().c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      damaged = true;
      return sqlite3_errmsg(h);
    }
    upsert = SqliteStatement(h, kUpsertAchievement, /*persistent=*/true);
    if (upsert) insert = SqliteStatement(h, kInsertScore, /*persistent=*/true);
    if (!upsert || !insert) {
      damaged = true;
      return sqlite3_errmsg(h);
    }
    sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return "";
  }
};

GamesServices::GamesServices(Game& game, std::string path) : game_(game) {
  auto open = [&](const std::string& p, bool& damaged) {
    auto db = std::make_unique<Db>();
    std::string why = db->open(p, damaged);
    if (why.empty()) {
      db->persistent = p != ":memory:";
      db_ = std::move(db);
    }
    return why;
  };
  bool damaged = false;
  std::string why;
  // Judged before any writable open, which would change a damaged file (roll back its journal).
  if (path != ":memory:") {
    if (auto damage = find_damage(path, [](sqlite3* h) { return damage_of(h, /*strict=*/false); }))
      why = *damage, damaged = true;
  }
  if (why.empty()) why = open(path, damaged);
  if (!why.empty() && damaged && path != ":memory:") {
    std::string aside_why;
    if (auto aside = move_aside(path, aside_why)) {
      note("GamesServices: " + path + " is damaged or not an achievements file (" + why + "); moved it to " +
           *aside + " and started empty");
      why = open(path, damaged);
    } else {
      why += "; cannot move it aside: " + aside_why;
    }
  }
  if (!why.empty()) {
    note("GamesServices: cannot use " + path + " (" + why + "); achievements are kept for this run only");
    open(":memory:", damaged);
  }
  if (!db_) return;
  // Read what the player has earned.
  SqliteStatement achievements(db_->h, "SELECT id, percent, steps, unlocked_at FROM achievements");
  while (achievements && achievements.step() == SQLITE_ROW) {
    AchievementProgress p;
    p.percent = achievements.column_double(1);
    p.steps = achievements.column_int(2);
    p.unlocked_at = achievements.column_int64(3);
    progress_.emplace_back(achievements.column_string(0), p);
  }
  SqliteStatement scores(db_->h, "SELECT board, value, date FROM scores ORDER BY board, value DESC, date");
  while (scores && scores.step() == SQLITE_ROW) {
    std::string board = scores.column_string(0);
    if (boards_.empty() || boards_.back().first != board)
      boards_.emplace_back(board, std::vector<ScoreEntry>{});
    boards_.back().second.push_back({scores.column_int64(1), scores.column_int64(2)});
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
  if (done) due_.emplace_back(std::move(done), ok);
}

void GamesServices::input_received() {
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

void GamesServices::save(const std::string& id, const AchievementProgress& p) {
  auto it = std::find_if(progress_.begin(), progress_.end(), [&](const auto& e) { return e.first == id; });
  if (it == progress_.end())
    progress_.emplace_back(id, p);
  else
    it->second = p;
  if (!db_) return;
  SqliteStatement& s = db_->upsert;
  s.bind_text(1, id);
  s.bind(2, p.percent);
  s.bind(3, p.steps);
  s.bind(4, p.unlocked_at);
  if (s.run() != SQLITE_DONE)
    note("GamesServices: could not save \"" + id + "\" (" + sqlite3_errmsg(db_->h) + ")");
}

void GamesServices::report_progress(std::string_view id, double percent, ResultCallback done) {
  const AchievementInfo* a = find_achievement(id);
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
    if (a->steps > 0) p.steps = std::max(p.steps, static_cast<int>(std::floor(clamped / 100.0 * a->steps)));
    if (clamped >= 100) p.unlocked_at = now_utc();
    save(a->id, p);
    note("GamesServices: " + a->id + " at " + percent_text(p.percent) + "%" +
         (p.unlocked() ? ", unlocked" : ""));
  }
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
  auto it = std::find_if(boards_.begin(), boards_.end(), [&](const auto& e) { return e.first == b->id; });
  if (it == boards_.end()) it = boards_.insert(boards_.end(), {b->id, {}});
  auto& list = it->second;
  note("GamesServices: " + b->id + " posted " + std::to_string(score));
  // Only a new record that makes the kept list is written: the record posted again (every opening
  // of the leaderboards posts the stored best) or a fresh store's 0 adds no entry.
  bool kept = std::any_of(list.begin(), list.end(), [&](const ScoreEntry& e) { return e.value == score; });
  if (score > 0 && !kept && (list.size() < kKeptScores || score > list.back().value)) {
    ScoreEntry e{score, now_utc()};
    auto at = std::upper_bound(list.begin(), list.end(), e,
                               [](const ScoreEntry& x, const ScoreEntry& y) { return x.value > y.value; });
    list.insert(at, e);
    if (list.size() > kKeptScores) list.pop_back();
    if (db_) {
      SqliteStatement& s = db_->insert;
      s.bind_text(1, b->id);
      s.bind(2, e.value);
      s.bind(3, e.date);
      if (s.run() != SQLITE_DONE)
        note("GamesServices: could not save a score (" + std::string(sqlite3_errmsg(db_->h)) + ")");
    }
  }
  answer(std::move(done), true);
}

void GamesServices::open_screen(std::string which) {
  if (!signed_in_) {
    note("GamesServices: the " + which + " screen needs a signed-in player");
    return;
  }
  close_screen();
  screen_ = std::move(which);
  SceneObject& o = game_.create_object("GamesServicesScreen");
  game_.keep_across_loads(o);
  o.add<GamesScreen>().services = this;
  overlay_ = o;
  note("GamesServices: shows the " + screen_ + " screen");
}

void GamesServices::show_achievements() { open_screen("achievements"); }
void GamesServices::show_leaderboards() { open_screen("leaderboards"); }

void GamesServices::close_screen() {
  if (!screen_.empty()) note("GamesServices: closed the " + screen_ + " screen");
  if (overlay_) game_.destroy(*overlay_);
  overlay_ = nullptr;
  screen_.clear();
}

GamesServices& games_services_of(Game& game) {
  if (auto* s = game.service<GamesServices>()) return *s;
  std::string path = ":memory:";
  if (game.store().is_persistent())
    path = (std::filesystem::path(game.store().path()).parent_path() / "games_services.sqlite").string();
  auto& s = game.set_service(std::make_shared<GamesServices>(game, path));
  game.add_system(&s);
  const Manifest& m = game.manifest();
  if (!m.dir.empty()) {
    std::error_code ec;
    if (std::filesystem::exists(m.dir / "games_services.json", ec))
      s.load_catalogue(m.dir / "games_services.json");
  }
  if (m.setting("games_services") == "offline") s.set_reachable(false);
  return s;
}

}  // namespace sg
