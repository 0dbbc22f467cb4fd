// The services against their baselines in the same run.
//
// Goals: reporting an achievement or a score costs at most 1.5x a bare prepared SQLite statement
// doing the same write on a file with the same settings; a frame while a clock request is under
// way costs no more than a frame without one (the request runs on the clock's own thread).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/kits/clock/network_clock.hpp"
#include "platform/kits/games/games_services.hpp"
#include "platform/runtime/game.hpp"

namespace {

namespace fs = std::filesystem;
constexpr float kFrame = 1.0f / 60;

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "services-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~TempDir() { fs::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string file() const { return (path_ / "games_services.sqlite").string(); }

 private:
  fs::path path_;
};

/// The services on a file, signed in, with one achievement of many steps and one board.
struct Services {
  TempDir dir;
  sg::Game game;
  sg::GamesServices services{game, dir.file()};
  Services() {
    game.add_system(&services);
    services.add_achievement({"Endless", "ach_endless", "Endless", "", 1 << 30});
    services.add_leaderboard({"score", "lb_score", "Score"});
    services.authenticate({});
    game.step(kFrame);
  }
  ~Services() { game.remove_system(&services); }
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;
};

/// A bare connection to a file the services made, with the same settings and one statement.
class BareDb {
 public:
  BareDb(const std::string& file, const char* sql) {
    {
      sg::Game g;
      sg::GamesServices make(g, file);
    }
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
  sqlite3_stmt* stmt() const { return stmt_; }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

void BM_BareAchievementUpsert(benchmark::State& state) {
  TempDir dir;
  BareDb db(
      dir.file(),
      "INSERT INTO achievements(id, percent, steps, unlocked_at) VALUES(?1, ?2, ?3, 0) ON CONFLICT(id) DO "
      "UPDATE SET percent = excluded.percent, steps = excluded.steps, unlocked_at = excluded.unlocked_at");
  if (!db.stmt()) state.SkipWithError("no statement");
  int steps = 0;
  for (auto _ : state) {
    ++steps;
    sqlite3_bind_text(db.stmt(), 1, "ach_endless", -1, SQLITE_STATIC);
    sqlite3_bind_double(db.stmt(), 2, steps * 1e-6);
    sqlite3_bind_int(db.stmt(), 3, steps);
    if (sqlite3_step(db.stmt()) != SQLITE_DONE) state.SkipWithError("write failed");
    sqlite3_reset(db.stmt());
  }
}
BENCHMARK(BM_BareAchievementUpsert);

void BM_IncrementAchievement(benchmark::State& state) {
  Services s;
  for (auto _ : state) s.services.increment("ach_endless", 1);
  if (!s.services.progress("ach_endless").steps) state.SkipWithError("nothing was kept");
}
BENCHMARK(BM_IncrementAchievement);

void BM_BareScoreInsert(benchmark::State& state) {
  TempDir dir;
  BareDb db(dir.file(), "INSERT INTO scores(board, value, date) VALUES(?1, ?2, ?3)");
  if (!db.stmt()) state.SkipWithError("no statement");
  int64_t v = 0;
  for (auto _ : state) {
    sqlite3_bind_text(db.stmt(), 1, "lb_score", -1, SQLITE_STATIC);
    sqlite3_bind_int64(db.stmt(), 2, ++v);
    sqlite3_bind_int64(db.stmt(), 3, 1781524800);
    if (sqlite3_step(db.stmt()) != SQLITE_DONE) state.SkipWithError("write failed");
    sqlite3_reset(db.stmt());
  }
}
BENCHMARK(BM_BareScoreInsert);

void BM_ReportScore(benchmark::State& state) {
  Services s;
  int64_t v = 0;
  for (auto _ : state) s.services.report_score(++v, "lb_score");  // each one makes the board
}
BENCHMARK(BM_ReportScore);

/// A loopback port that takes connections and never answers: a request to it stays under way.
class SilentPort {
 public:
  SilentPort() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), len) == 0 && listen(fd_, 8) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port_ = ntohs(a.sin_port);
  }
  ~SilentPort() {
    if (fd_ >= 0) close(fd_);
  }
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  bool ok() const { return port_ != 0; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

/// Frames of a game with a hundred objects; with `asking`, a clock request stays under way.
void frames(benchmark::State& state, bool asking) {
  SilentPort port;
  sg::Game game;
  for (int i = 0; i < 100; ++i) game.create_object("Object" + std::to_string(i));
  sg::NetworkClock& clock = sg::network_clock_of(game);
  clock.set_address(port.url());
  clock.limits().total_timeout_ms = 600000;
  clock.limits().connect_timeout_ms = 600000;
  if (asking)
    clock.request();
  else {  // the worker is there too, idle: only the request under way differs
    clock.set_address("http://127.0.0.1:1/");
    clock.request();
    while (!clock.poll()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (auto _ : state) {
    game.step(kFrame);
    clock.poll();
  }
  if (asking && !clock.busy()) state.SkipWithError("the request ended during the run");
  if (!port.ok()) state.SkipWithError("no loopback port");
}
void BM_FrameWithoutClockRequest(benchmark::State& state) { frames(state, false); }
void BM_FrameWhileClockRequestIsUnderWay(benchmark::State& state) { frames(state, true); }
BENCHMARK(BM_FrameWithoutClockRequest);
BENCHMARK(BM_FrameWhileClockRequestIsUnderWay);

}  // namespace

BENCHMARK_MAIN();
