/*
 * Exercises achievements, leaderboards and their screens against real SQLite files, with a fresh
 * ServicesFolder for each test. Calling start() on the same folder again plays the part of a
 * restart, so whatever the new game shows must have come from the file. Several tests first put a
 * damaged, foreign, locked or read-only file in place, then start a game and look at the log, the
 * folder and the service's answers. Reports count only after sign_in, and their callbacks run in a
 * later step, not inside the call.
 */
#include "platform/kits/games/games_services.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/kits/games/games_screen.hpp"
#include "platform/presentation/gui.hpp"
#include "support/frames.hpp"
#include "support/services_game.hpp"
#include "support/sqlite_files.hpp"

namespace sg {
namespace {

using sg::testkit::kFrame;
using testkit::ServicesFolder;
using testkit::sign_in;

/// Runs `sql` on the SQLite file at `p` through a connection of its own, as another program would.
void run_sql(const std::filesystem::path& p, const char* sql) {
  sqlite3* db = nullptr;
  // A failed ASSERT returns from this helper only, so the calling test would go on.
  ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  // sqlite3_free accepts null, which is what err stays when the statement succeeds.
  sqlite3_free(err);
  sqlite3_close(db);
}

TEST(GamesServices, AnUnlockedAchievementStaysUnlockedAcrossRestarts) {
  ServicesFolder folder;
  int64_t unlocked_at = 0;
  {
    // The inner block destroys this game before the next one opens the same file.
    auto game = folder.start();
    sign_in(*game);
    GamesServices& s = games_services_of(*game);
    s.report_progress("ach_precision", 50);
    s.report_progress("ach_precision", 30);  // progress never goes back
    EXPECT_DOUBLE_EQ(s.progress("ach_precision").percent, 50);
    EXPECT_FALSE(s.progress("ach_precision").unlocked());
    s.report_progress("ach_precision", 100);
    // Kept for comparison after the restart: reporting 100 again must not move the time of the
    // first unlock.
    unlocked_at = s.progress("ach_precision").unlocked_at;
    EXPECT_GT(unlocked_at, 0);
  }
  auto game = folder.start();
  sign_in(*game);
  GamesServices& s = games_services_of(*game);
  EXPECT_TRUE(s.is_persistent());
  EXPECT_EQ(s.progress("ach_precision").unlocked_at, unlocked_at);
  s.report_progress("ach_precision", 100);  // repeated every frame by some triggers: harmless
  s.report_progress("ach_precision", 10);
  EXPECT_EQ(s.progress("ach_precision").unlocked_at, unlocked_at);
  EXPECT_DOUBLE_EQ(s.progress("ach_precision").percent, 100);
}

TEST(GamesServices, IncrementsAddUpAcrossRestartsUntilTheyUnlock) {
  ServicesFolder folder;
  // Each run adds 5 steps to what the file already holds, so three runs make 15; with 100 steps in
  // total that is also 15 percent.
  for (int run = 0; run < 3; ++run) {
    auto game = folder.start();
    sign_in(*game);
    games_services_of(*game).increment("ach_sniper", 5);
  }
  auto game = folder.start();
  sign_in(*game);
  GamesServices& s = games_services_of(*game);
  EXPECT_EQ(s.progress("ach_sniper").steps, 15);
  EXPECT_DOUBLE_EQ(s.progress("ach_sniper").percent, 15);
  // 5 percent of 100 steps would be 5 steps, fewer than the 15 already made.
  s.report_progress("ach_sniper", 5);  // lower than the steps made: nothing changes
  EXPECT_EQ(s.progress("ach_sniper").steps, 15);
  // 15 + 1000 goes past the total, so the count stops at 100 and the achievement unlocks.
  s.increment("ach_sniper", 1000);
  EXPECT_EQ(s.progress("ach_sniper").steps, 100);
  EXPECT_TRUE(s.progress("ach_sniper").unlocked());

  std::vector<bool> results;
  s.increment("ach_welcome", 5, [&](bool ok) { results.push_back(ok); });  // not incremental
  s.increment("no_such_thing", 5, [&](bool ok) { results.push_back(ok); });
  // The callbacks run in this step; both refused calls still get an answer, and it is false.
  game->step(kFrame);
  EXPECT_EQ(results, (std::vector<bool>{false, false}));
}

TEST(GamesServices, ALeaderboardKeepsItsBestEntries) {
  ServicesFolder folder;
  {
    auto game = folder.start();
    sign_in(*game);
    GamesServices& s = games_services_of(*game);
    // Thirteen different values for a board that keeps ten: 3, 2 and 1 drop out. 5000000000 does
    // not fit in 32 bits, so it would come back wrong if a score were narrowed anywhere on its way
    // to the file and back.
    for (int64_t v : {40LL, 5LL, 120LL, 7LL, 90LL, 3LL, 60LL, 11LL, 300LL, 2LL, 75LL, 1LL, 5000000000LL})
      s.report_score(v, "lb_score");
    s.report_score(1, "lb_score");     // lower than all ten kept: not kept
    s.report_score(300, "lb_score");   // the same record again: no second row
    s.report_score(0, "lb_distance");  // no record: no row
  }
  // Rows an earlier build kept that are no record (repeats, zeros) go when the file is opened.
  run_sql(folder.services_file(),
          "INSERT INTO scores VALUES('lb_score', 300, 9), ('lb_score', 0, 9), "
          "('lb_distance', 0, 9), ('lb_distance', 0, 9)");
  // No sign_in this time: the kept scores can be read while signed out.
  auto game = folder.start();
  GamesServices& s = games_services_of(*game);
  std::vector<int64_t> kept;
  for (const ScoreEntry& e : s.scores("lb_score")) {
    kept.push_back(e.value);
    EXPECT_GT(e.date, 0);
  }
  // Highest first. The added second 300 and the zero are gone, and the ten real records are
  // untouched.
  EXPECT_EQ(kept, (std::vector<int64_t>{5000000000LL, 300, 120, 90, 75, 60, 40, 11, 7, 5}));
  EXPECT_TRUE(s.scores("lb_distance").empty());
}

TEST(GamesServices, CallsWhileSignedOutOrUnreachableFailOnTheNextFrame) {
  ServicesFolder folder;
  auto game = folder.start();
  GamesServices& s = games_services_of(*game);
  std::vector<std::string> results;
  // Builds a callback that records its label with the outcome, so one list shows both which calls
  // were answered and in what order.
  auto note = [&](const char* what) {
    return [&results, what](bool ok) { results.push_back(std::string(what) + (ok ? " ok" : " failed")); };
  };
  s.report_progress("ach_welcome", 100, note("report"));
  s.report_score(10, "lb_score", note("score"));
  // Set after the two reports, which already fail because nobody is signed in; only the sign-in
  // below fails for being unreachable.
  s.set_reachable(false);
  s.authenticate(note("sign in"));
  EXPECT_TRUE(results.empty());  // answers come with the next frame
  game->step(kFrame);
  // The answers arrive in the order the calls were made.
  EXPECT_EQ(results, (std::vector<std::string>{"report failed", "score failed", "sign in failed"}));
  EXPECT_FALSE(s.signed_in());
  EXPECT_FALSE(s.progress("ach_welcome").unlocked());
  EXPECT_TRUE(s.scores("lb_score").empty());

  s.set_reachable(true);
  s.authenticate(note("sign in"));
  game->step(kFrame);
  EXPECT_EQ(results.back(), "sign in ok");
  s.report_progress("ach_welcome", 100, note("report"));
  game->step(kFrame);
  EXPECT_EQ(results.back(), "report ok");
  EXPECT_TRUE(s.progress("ach_welcome").unlocked());
  s.sign_out();
  EXPECT_FALSE(s.signed_in());
}

TEST(GamesServices, ADamagedFileIsKeptAsideAndReported) {
  ServicesFolder folder;
  const std::string garbage = "this is not a database, just some bytes the disk made up";
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // the game opens it.
  std::ofstream(folder.services_file(), std::ios::binary) << garbage;
  auto game = folder.start();
  GamesServices& s = games_services_of(*game);
  EXPECT_TRUE(s.is_persistent());
  bool reported = false;
  for (const auto& line : game->log().lines())
    reported = reported || line.find("is damaged") != std::string::npos;
  EXPECT_TRUE(reported);
  int asides = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.dir)) {
    // rfind with position 0 matches only at the start of the name, so it works as a starts-with
    // test; the part after the prefix varies and is not checked.
    if (entry.path().filename().string().rfind("games_services.sqlite.damaged-", 0) != 0) continue;
    ++asides;
    std::ifstream in(entry.path(), std::ios::binary);
    // The file set aside must still hold the exact bytes, so that whatever was in it can be looked
    // at later.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
  }
  EXPECT_EQ(asides, 1);
  // A new file has taken the place of the damaged one, and the service works on it as usual.
  sign_in(*game);
  s.report_progress("ach_club3", 100);
  EXPECT_TRUE(s.progress("ach_club3").unlocked());
}

TEST(GamesServices, AForeignFileWithAHotJournalGoesAsideAsItWas) {
  ServicesFolder folder;
  const std::filesystem::path p = folder.services_file();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
  // 400 rows of 100 characters make about 40 KB, so the table spreads over many database pages and
  // the update below has plenty to journal.
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE players(name TEXT);"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
                         "  INSERT INTO players SELECT printf('%0100d', i) FROM n;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  // A hot journal is what an unfinished transaction leaves behind. SQLite rolls it back when the
  // database is next read, which changes the file and removes the journal, so the game has to
  // recognise a foreign file without reading it in the ordinary way.
  testkit::leave_hot_journal(p, "UPDATE players SET name = upper(name) || 'x';");
  // Taken before the game starts, as the state that both files must still have once they are set
  // aside.
  const std::string file = testkit::file_bytes(p), journal = testkit::file_bytes(p.string() + "-journal");

  auto game = folder.start();
  EXPECT_TRUE(games_services_of(*game).is_persistent());
  int asides = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.dir)) {
    const std::string name = entry.path().filename().string();
    // The journal set aside carries the same prefix; it is skipped here so the pair counts once,
    // and is compared below through its database's name.
    if (name.rfind("games_services.sqlite.damaged-", 0) != 0 || name.ends_with("-journal")) continue;
    ++asides;
    // Compared inside EXPECT_TRUE so that a failure does not print whole binary files.
    EXPECT_TRUE(testkit::file_bytes(entry.path()) == file) << "the file was changed before it went aside";
    EXPECT_TRUE(testkit::file_bytes(entry.path().string() + "-journal") == journal)
        << "its journal was rolled back or left behind";
  }
  EXPECT_EQ(asides, 1);
}

TEST(GamesServices, TheScreensListWhatThePlayerHasAndCloseWithEscape) {
  ServicesFolder folder;
  auto game = folder.start();
  GamesServices& s = games_services_of(*game);
  s.show_achievements();  // signed out: no screen
  // An empty name means that no screen is open.
  EXPECT_EQ(s.screen(), "");
  sign_in(*game);
  s.report_progress("ach_welcome", 100);
  s.increment("ach_sniper", 5);
  s.report_score(1234, "lb_distance");

  s.show_achievements();
  game->step(kFrame);
  EXPECT_EQ(s.screen(), "achievements");
  auto* screen = game->find("GamesServicesScreen")->get<GamesScreen>();
  ASSERT_NE(screen, nullptr);
  std::vector<std::string> rows = screen->rows();
  ASSERT_EQ(rows.size(), 9u);
  // Only the beginning is compared, because the date of the unlock follows; 20 is the start of its
  // year.
  EXPECT_EQ(rows[0].rfind("Welcome - Sign in on your first start - unlocked 20", 0), 0u) << rows[0];
  EXPECT_EQ(rows[8], "Sniper - Every level you start brings it closer; the campaign's end completes it - 5/100");
  bool titled = false;
  for (const GuiDraw& d : gui_of(*game).draw_list()) titled = titled || d.text == "Achievements";
  EXPECT_TRUE(titled);

  s.show_leaderboards();
  game->step(kFrame);
  // Looked up again rather than reusing the old pointer, since showing the other list may have
  // replaced the object.
  screen = game->find("GamesServicesScreen")->get<GamesScreen>();
  rows = screen->rows();
  // Each of the two boards gives a heading and then its entries, or one placeholder row when it
  // has none: 2 + 2 = 4.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], "Best score");
  EXPECT_EQ(rows[1], "  no scores yet");
  EXPECT_EQ(rows[2], "Longest shot (m)");
  EXPECT_EQ(rows[3].rfind("  1. 1234  20", 0), 0u) << rows[3];

  // The phone's back key closes the screen and is used up by it: the game's own back-key handlers
  // (quit from the menu, pause) do not see it. With the screen closed, they see the next one.
  struct BackKeyWatcher : Component {
    int seen = 0;
    void on_frame() { seen += game().input().key_down("Escape") ? 1 : 0; }
  };
  auto& watcher = game->create_object("Watcher").add<BackKeyWatcher>();
  game->step(kFrame);
  // A tap takes two frames, press and then release. Without the release the key would still be
  // held at the next tap, and key_down would not report a new press.
  auto tap_back = [&] {
    game->input_source = [](Game& g) { g.input().press_key("Escape"); };
    game->step(kFrame);
    game->input_source = [](Game& g) { g.input().release_key("Escape"); };
    game->step(kFrame);
  };
  tap_back();
  EXPECT_EQ(s.screen(), "");
  EXPECT_EQ(game->find("GamesServicesScreen"), nullptr);
  EXPECT_EQ(watcher.seen, 0);
  tap_back();
  EXPECT_EQ(watcher.seen, 1);
}

/// Whether some line of the game's log holds `part`.
bool logged(Game& game, const std::string& part) {
  for (const auto& line : game.log().lines())
    if (line.find(part) != std::string::npos) return true;
  return false;
}

/// Files beside the services file that were moved aside as damaged.
int asides_in(const std::filesystem::path& dir) {
  // Each comparison adds 0 or 1. A journal set aside would count too, which suits the callers
  // here, as they expect none at all.
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    n += entry.path().filename().string().rfind("games_services.sqlite.damaged-", 0) == 0;
  return n;
}

TEST(GamesServices, AFileInUseByAnotherProgramStaysWhereItIsAndGetsWhatTheRunEarned) {
  // Another program holds the file for longer than a write waits: a writer in the middle of a
  // transaction (readers go on), or an exclusive lock (nobody else reads either).
  const struct Case {
    // Label for the trace, so a failure tells which kind of lock it happened under.
    const char* holder;
    const char* sql;
    // Whether the unlock saved earlier can still be read while the lock is held.
    bool readable;
  } cases[] = {
      {"a writer", "BEGIN IMMEDIATE; UPDATE achievements SET steps = steps", true},
      {"an exclusive lock",
       "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM achievements", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holder);
    ServicesFolder folder;
    {
      // This first run creates the file, so the other connection has tables to lock and the next
      // game has an unlock to look for.
      auto game = folder.start();
      sign_in(*game);
      games_services_of(*game).report_progress("ach_welcome", 100);
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(folder.services_file().c_str(), &other), SQLITE_OK);
    // The transaction is left open on purpose: the lock lasts until the ROLLBACK further down.
    ASSERT_EQ(sqlite3_exec(other, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
    {
      // Started while the lock is held. The file is sound, so it must be reported as in use and
      // not moved aside as damaged.
      auto game = folder.start();
      GamesServices& s = games_services_of(*game);
      EXPECT_TRUE(logged(*game, "is in use by another program"));
      EXPECT_FALSE(logged(*game, "damaged"));
      EXPECT_EQ(asides_in(folder.dir), 0);
      EXPECT_EQ(s.progress("ach_welcome").unlocked(), c.readable);  // what could be read is shown
      sign_in(*game);
      s.report_progress("ach_club3", 100);
      s.report_score(77, "lb_score");
      // A single step of 3 s of game time is long enough to bring another try at the file.
      game->step(3.0f);  // still held: tried again, still in memory
      EXPECT_FALSE(logged(*game, "is free again"));
      // The lock has to go before the next step, because that step is the one that tries the file
      // again.
      sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(other);
      game->step(3.0f);
      EXPECT_TRUE(logged(*game, "is free again")) << game->log().lines().back();
      EXPECT_TRUE(logged(*game, "wrote what was kept in memory"));
      // True in both cases now: with the file open, the unlock that an exclusive lock had hidden
      // appears beside what this run earned.
      EXPECT_TRUE(s.progress("ach_welcome").unlocked());
    }
    // A last restart shows that the file holds both parts, the earlier unlock and what was kept in
    // memory during the lock.
    auto game = folder.start();
    GamesServices& s = games_services_of(*game);
    EXPECT_TRUE(s.is_persistent());
    EXPECT_TRUE(s.progress("ach_welcome").unlocked());
    EXPECT_TRUE(s.progress("ach_club3").unlocked());
    ASSERT_EQ(s.scores("lb_score").size(), 1u);
    EXPECT_EQ(s.scores("lb_score")[0].value, 77);
    EXPECT_EQ(asides_in(folder.dir), 0);
  }
}

TEST(GamesServices, RowsThatDoNotFitAreSkippedWithALineAndTheGameStarts) {
  // A file with the game's marks whose tables let NULLs in (a rowid table's primary key does).
  ServicesFolder folder;
  run_sql(folder.services_file(),
          "PRAGMA application_id = 1397183315; PRAGMA user_version = 1;"
          "CREATE TABLE achievements(id TEXT PRIMARY KEY, percent REAL, steps INTEGER, "
          "  unlocked_at INTEGER);"
          "CREATE TABLE scores(board TEXT, value INTEGER, date INTEGER);"
          "INSERT INTO achievements VALUES(NULL, 100, 0, 1), ('ach_club5', 100, 0, 1700000000), "
          "  ('ach_club8', 1e999, 0, 0), ('ach_club10', NULL, NULL, NULL);"
          "INSERT INTO scores VALUES(NULL, 5, 1), ('lb_score', 42, 1), ('lb_score', 'x', 1);");
  auto game = folder.start();
  GamesServices& s = games_services_of(*game);
  EXPECT_TRUE(s.is_persistent());
  EXPECT_TRUE(s.progress("ach_club5").unlocked());
  // 1e999 is too large for a REAL and becomes infinity, so the row is skipped and the achievement
  // keeps its starting 0 percent.
  EXPECT_EQ(s.progress("ach_club8").percent, 0);
  ASSERT_EQ(s.scores("lb_score").size(), 1u);
  EXPECT_EQ(s.scores("lb_score")[0].value, 42);
  int skipped = 0;
  for (const auto& line : game->log().lines()) skipped += line.find("skipped a row") != std::string::npos;
  // Three achievement rows (no id, infinite percent, NULL columns) and two score rows (no board,
  // text as the value) make 5.
  EXPECT_EQ(skipped, 5);
  EXPECT_TRUE(logged(*game, "an achievement row without an id"));
  EXPECT_TRUE(logged(*game, "a score row without a board"));
  sign_in(*game);
  s.report_progress("ach_shooter", 100);  // and the game goes on writing
  // Read through other games on the same folder while the first is still open, so the unlock must
  // already be in the file.
  EXPECT_TRUE(folder.start() && games_services_of(*folder.start()).progress("ach_shooter").unlocked());
}

TEST(GamesServices, AReadOnlyFileIsReadAndSaidToBeReadOnly) {
  ServicesFolder folder;
  {
    auto game = folder.start();
    sign_in(*game);
    games_services_of(*game).report_progress("ach_welcome", 100);
  }
  const std::string file = folder.services_file().string();
  // Root writes through file modes: the immutable flag stops it too.
  const bool root = ::geteuid() == 0;
  // The comma expression changes the permissions and then yields false, so an ordinary user never
  // skips here; root skips when chattr fails, as it does on file systems without the flag.
  if (root ? std::system(("chattr +i '" + file + "' 2>/dev/null").c_str()) != 0
           : (std::filesystem::permissions(file, std::filesystem::perms::owner_read), false))
    GTEST_SKIP() << "cannot make the file read-only here";
  auto game = folder.start();
  // Cleared as soon as the game has opened the file and before any check, because an immutable
  // file cannot be deleted with its folder.
  if (root) std::system(("chattr -i '" + file + "'").c_str());
  EXPECT_TRUE(logged(*game, "(the file is read-only)")) << game->log().lines().back();
  EXPECT_FALSE(logged(*game, "write-ahead"));
  EXPECT_TRUE(games_services_of(*game).progress("ach_welcome").unlocked());
}

TEST(GamesServices, TheScreensDrawWithTheirOwnColours) {
  // A level's GUI left a black tint and black label text behind: the screen is not drawn with them.
  ServicesFolder folder;
  auto game = folder.start();
  sign_in(*game);
  Gui& gui = gui_of(*game);
  // These stand for leftovers of a level. Black on both the tint and the text styles would show up
  // in the draw list if the screen used either.
  gui.color = Color::black();
  gui.skin().label.text_color = Color::black();
  gui.skin().button.text_color = Color::black();
  GamesServices& s = games_services_of(*game);
  s.report_progress("ach_welcome", 100);
  s.show_achievements();
  game->step(kFrame);
  size_t texts = 0;
  for (const GuiDraw& d : gui.draw_list()) {
    // Only draws that carry text are checked; textures may have tints of their own.
    if (d.kind == GuiDraw::Kind::Texture) continue;
    ++texts;
    EXPECT_EQ(d.tint, Color::white()) << d.text;
    EXPECT_GT(d.style.text_color.r, 0.8f) << d.text;
  }
  EXPECT_GE(texts, 11u);                 // the title, nine rows and Close
  EXPECT_EQ(gui.color, Color::black());  // and what it found is left as it was
}

TEST(GamesServices, ABadCatalogueIsReportedAndLoadsNothing) {
  ServicesFolder folder;
  Game game;
  GamesServices& s = games_services_of(game);
  struct Case {
    const char* text;
    const char* says;
  };
  // Each case pairs a text with a part of the message it must cause. In the first, the text is 18
  // characters long and ends inside the list, so the error is at column 19, just past the end.
  const Case cases[] = {
      {"{\"achievements\": [", "bad.json:1:19: bad JSON"},  // the reader names the line and column
      {"[]", "expected an object"},
      {"{\"achievements\": [], \"leaderboards\": {}}", "\"leaderboards\": expected a list"},
      {"{\"achievements\": [{\"role\": \"Welcome\"}], \"leaderboards\": []}",
       "\"achievements\" entry 1: expected an object with a \"role\" and an \"id\""},
      {"{\"achievements\": [{\"role\": \"S\", \"id\": \"s\", \"steps\": -3}], \"leaderboards\": []}",
       "\"steps\" must be a whole number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Opening for output empties the file, so each case replaces the text of the one before.
    std::ofstream(folder.dir / "bad.json", std::ios::binary) << c.text;
    EXPECT_FALSE(s.load_catalogue(folder.dir / "bad.json"));
    EXPECT_NE(game.log().lines().back().find(c.says), std::string::npos) << game.log().lines().back();
    EXPECT_TRUE(s.achievements().empty());
  }
}

}  // namespace
}  // namespace sg
