// The games-services client: sign-in, achievements and leaderboards, with a local backend that is
// real: what the player earns is kept in its own SQLite file beside the store (an unlocked
// achievement stays unlocked; a leaderboard keeps its best entries with their dates), and the
// achievement and leaderboard screens are drawn by the game and closed with Escape.
//
// One shared service per game (`games_services_of`). Results reach their callbacks on the game's
// thread at the start of the next frame, as an online service's would. Calls made before the
// player is signed in fail (their callbacks get false), as the online service's do.
//
// Components name achievements and leaderboards by role (game/games_services.json gives the
// identifiers; a panel's configured identifier, when set, wins). Progress never goes back, and a
// repeated report writes nothing (some triggers report every frame); an increment adds steps up to
// the total, and a percent reported on an incremental achievement sets the steps it stands for. A
// score that does not make a board's kept entries is not written. Unknown identifiers fail with a
// "GamesServices: ..." line, and every call that changes something writes one (the headless run
// prints them).
//
// The file, games_services.sqlite beside the store (in memory when the store is), has the store's
// settings (WAL, synchronous NORMAL, prepared statements, bound parameters); a damaged or foreign one
// is judged without being changed, moved aside as it was (platform/store/file_aside.hpp) and
// reported, and an empty one takes its place. A row that does not fit (no id, no board, a percent
// outside 0-100) is skipped with a line. A lock is not damage: a file another program holds (a
// backup, a sync tool, the sqlite3 shell) stays where it is, what the run earns is kept in memory,
// and the file is tried again every two seconds until it is written. A read-only file is read and
// said to be read-only; what the run earns is kept for the run only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/handle.hpp"
#include "platform/base/listeners.hpp"
#include "platform/runtime/fwd.hpp"
#include "platform/runtime/system.hpp"

namespace sg {

class SqliteStatement;

/// An achievement the game knows (from game data).
struct AchievementInfo {
  std::string role;  ///< what the game calls it ("Welcome", "Precision", ...)
  std::string id;    ///< the service's identifier
  std::string title, description;
  int steps = 0;  ///< > 0: incremental, unlocked after this many steps
};
/// A leaderboard the game knows.
struct LeaderboardInfo {
  std::string role;  ///< "score" or "distance"
  std::string id;
  std::string title;
};

/// Where an achievement stands for the player.
struct AchievementProgress {
  double percent = 0;
  int steps = 0;
  int64_t unlocked_at = 0;  ///< seconds since 1970 (UTC); 0 while locked
  bool unlocked() const { return unlocked_at != 0; }
};
/// One kept entry of a leaderboard.
struct ScoreEntry {
  int64_t value = 0;
  int64_t date = 0;  ///< seconds since 1970 (UTC)
};

using ResultCallback = std::function<void(bool)>;

/// What became of the player's sign-in: told to every panel, whichever of them (or none) asked.
enum class SignInEvent { SignedIn, Failed, SignedOut };

class GamesServices : public System {
 public:
  /// Entries each leaderboard keeps.
  static constexpr size_t kKeptScores = 10;

  /// A backend on the SQLite file at `path` (":memory:" keeps nothing across runs).
  GamesServices(Game& game, std::string path);
  ~GamesServices() override;

  // ----- The catalogue (game data)
  /// Reads achievements and leaderboards from a JSON file: "achievements", each {"role", "id",
  /// "title", "description", "steps"}, and "leaderboards", each {"role", "id", "title"}. False, and
  /// a log line saying what and where, when it is bad; a bad file loads nothing.
  bool load_catalogue(const std::filesystem::path& file);
  void add_achievement(AchievementInfo a) { achievements_.push_back(std::move(a)); }
  void add_leaderboard(LeaderboardInfo b) { leaderboards_.push_back(std::move(b)); }
  const std::vector<AchievementInfo>& achievements() const { return achievements_; }
  const std::vector<LeaderboardInfo>& leaderboards() const { return leaderboards_; }
  /// The identifier of the achievement or leaderboard with this role, or "".
  std::string achievement_id(std::string_view role) const;
  std::string leaderboard_id(std::string_view role) const;

  // ----- What the game calls
  /// Makes this the service behind every call (repeating it is harmless).
  void activate() { active_ = true; }
  bool active() const { return active_; }
  /// Signs the local player in and calls back once with the result (on the next frame).
  void authenticate(ResultCallback done);
  bool signed_in() const { return signed_in_; }
  void sign_out();
  /// Each sign-in answer and each sign-out that took effect, as it happens (the sign-in panels
  /// listen, so every panel shows the one state the service has).
  Listeners<SignInEvent> sign_in_events;
  /// Reports progress (percent; 100 unlocks). Progress never goes back.
  void report_progress(std::string_view id, double percent, ResultCallback done = {});
  /// Adds steps to an incremental achievement.
  void increment(std::string_view id, int steps, ResultCallback done = {});
  /// Posts a score to a leaderboard. The board keeps its best distinct entries: a score already
  /// kept, or one of 0 or less (no record), is posted but adds no entry.
  void report_score(int64_t score, std::string_view board, ResultCallback done = {});
  /// Opens the achievement or the leaderboard screen (only while signed in).
  void show_achievements();
  void show_leaderboards();

  // ----- The backend
  /// Whether the service can be reached; false makes sign-in fail as with no connection (the
  /// manifest's "games_services" setting "offline" starts it so).
  void set_reachable(bool r) { reachable_ = r; }
  bool reachable() const { return reachable_; }
  AchievementProgress progress(std::string_view id) const;
  std::vector<ScoreEntry> scores(std::string_view board) const;
  /// The open screen: "achievements", "leaderboards" or "".
  const std::string& screen() const { return screen_; }
  /// Counts the changes to what the screens list (progress and scores): a screen builds its rows again
  /// only when this moved.
  uint64_t revision() const { return revision_; }
  void close_screen();
  /// Whether the file is kept (false for ":memory:" and when it could not be used).
  bool is_persistent() const;

  void input_received() override;

 private:
  struct Db;
  /// Opens the file (moving a damaged one aside); a file in use by another program is left where
  /// it is and tried again later (`waiting_`).
  void open_file(int busy_ms);
  /// Reads the file's rows into what this run holds (progress goes forward, boards merge); a row
  /// that does not fit is skipped with a line.
  void read_file();
  /// Reads a file that is not to be written (read-only, or in use) into memory.
  void show_only(std::unique_ptr<Db>& file);
  /// Writes everything held in memory over the file, in one transaction.
  void flush();
  /// Tries a file in use again, every few seconds, until what this run earned is in it.
  void retry_file();
  /// Whether a change is written at once (else it waits in memory for `flush`).
  bool writes_now() const;
  /// Runs a prepared write; a lock held elsewhere leaves it for `flush` (false).
  bool write(SqliteStatement& s, const std::string& what);
  void remember(const std::string& id, const AchievementProgress& p);
  /// Keeps a score on its board when it is a new record that makes the kept entries.
  bool keep_score(const std::string& board, ScoreEntry e);
  const AchievementInfo* find_achievement(std::string_view id) const;
  const LeaderboardInfo* find_leaderboard(std::string_view id) const;
  void answer(ResultCallback done, bool ok);
  void note(std::string line);
  void save(const std::string& id, const AchievementProgress& p);
  void open_screen(std::string which);

  Game& game_;
  std::string path_;
  std::unique_ptr<Db> db_;
  bool waiting_ = false;   // the file is in use by another program: not opened yet
  bool unsaved_ = false;   // changes held in memory that the file does not have yet
  double next_retry_ = 0;  // real time of the next try
  std::vector<AchievementInfo> achievements_;
  std::vector<LeaderboardInfo> leaderboards_;
  std::vector<std::pair<std::string, AchievementProgress>> progress_;
  std::vector<std::pair<std::string, std::vector<ScoreEntry>>> boards_;
  std::vector<std::pair<ResultCallback, bool>> due_;  // callbacks for the next frame
  std::vector<ResultCallback> signing_in_;            // sign-ins to answer next frame
  std::string screen_;
  Handle<SceneObject> overlay_;
  bool active_ = false, signed_in_ = false, reachable_ = true;
  uint64_t revision_ = 0;
};

/// The game's games services, installed on first use: the catalogue from game/games_services.json,
/// the file beside the store.
GamesServices& games_services_of(Game& game);

}  // namespace sg
