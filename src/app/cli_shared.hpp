// What the command line's commands share: exit codes, the reading of run lengths, seeds and stores,
// the options `run` and `play` both take, starting a game, and what a run prints as it goes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "app/bullet_time_report.hpp"
#include "app/damage_report.hpp"
#include "app/economy_report.hpp"
#include "app/flow_report.hpp"
#include "app/input_timeline.hpp"
#include "app/score_report.hpp"
#include "app/shot_report.hpp"
#include "app/target_report.hpp"
#include "app/toolkit_report.hpp"
#include "platform/runtime/game.hpp"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace sg::cli {

/// Exit codes beside 0: content that does not load, and options that make no sense.
constexpr int kExitBadContent = 1;
constexpr int kExitBadOption = 2;
constexpr float kDefaultDt = 1.0f / 60.0f;  // seconds per frame
/// The longest run, frames: about 46 hours of play at 60 frames a second. A longer one is a typo
/// (`--frames -1`, `--seconds 1e300`) that would otherwise run for days.
constexpr uint64_t kMaxFrames = 10'000'000;

/// A subcommand as added to the command line: its parser, and what it does once that has read it.
struct Command {
  CLI::App* parser = nullptr;
  std::function<int(std::ostream& out, std::ostream& err)> run;
};

/// The command `cmd` on options of its own, kept as long as the command line: `add` adds them to
/// `cmd`, `run` runs the command on what was read.
template <class Options>
Command make_command(CLI::App* cmd, void (*add)(CLI::App&, Options&),
                     int (*run)(const Options&, std::ostream&, std::ostream&)) {
  auto o = std::make_shared<Options>();
  add(*cmd, *o);
  return {cmd, [o, run](std::ostream& out, std::ostream& err) { return run(*o, out, err); }};
}

/// The commands, one unit each, in the order `--help` lists them.
Command add_run_command(CLI::App& app);
Command add_play_command(CLI::App& app);
Command add_serve_clock_command(CLI::App& app);
Command add_check_command(CLI::App& app);
Command add_list_components_command(CLI::App& app);

/// What `run` and `play` both take. Run lengths and seeds are read as text and checked when the
/// command runs, so that "-1" or "1e300" is refused with the limit rather than wrapped round or run
/// for days. Each `add_*` adds one option to a command; a command adds them in the order its help
/// lists them, with its own help text where the two commands mean it differently.
struct SessionOptions {
  std::string game = "game";
  std::string scene;                  // "" = the manifest's start scene
  std::string frames, seconds, seed;  // "" = not given
  std::string store;
  std::string input;                 // "" = no timeline (`play` headless: the scene's round)
  std::optional<std::string> clock;  // the network clock's address (none: the manifest's)
  bool services_offline = false;     // the games services report no connection

  CLI::Option* add_game(CLI::App& cmd, const std::string& help);
  CLI::Option* add_scene(CLI::App& cmd, const std::string& help);
  /// `--frames` and `--seconds`, which exclude each other.
  void add_length(CLI::App& cmd, const std::string& frames_help, const std::string& seconds_help);
  CLI::Option* add_seed(CLI::App& cmd);
  CLI::Option* add_store(CLI::App& cmd, const std::string& help);
  CLI::Option* add_input(CLI::App& cmd, const std::string& help);
  /// `--clock` and `--services-offline`.
  void add_services(CLI::App& cmd);

  /// Whether `--store` was given (known once the command line is read).
  bool store_given() const;

 private:
  CLI::Option* store_option_ = nullptr;
};

/// A whole number from 0 to `max` given to `option` ("" leaves `out` as it is); false with a message
/// naming the limit.
bool read_whole(const std::string& text, const char* option, uint64_t max, const char* unit, uint64_t& out,
                std::ostream& err);

/// The frames the session lasts at `dt` (`fallback` when no length is given) and its seed, with its
/// store checked; false with a message on the first that is wrong.
bool read_session(const SessionOptions& o, double dt, uint64_t fallback, uint64_t& frames, uint64_t& seed,
                  std::ostream& err);

bool check_game_dir(const std::string& dir, std::ostream& err);

/// The game of the session's folder, seed and store.
Game::Options game_options(const SessionOptions& o, uint64_t seed);

/// Makes a game for `dir` and opens `scene` (the manifest's start scene when empty). On failure
/// prints why and returns null.
std::unique_ptr<Game> start_game(const Game::Options& opt, std::string scene, std::ostream& err);

/// Points the network clock and the games services where the command line says; false (with a
/// message) for a clock address that is not http or https.
bool apply_service_options(Game& g, const SessionOptions& o, std::ostream& err);

/// Loads the timeline at `file` into `out` (nothing for ""); false with its error printed.
bool load_timeline(const std::filesystem::path& file, std::optional<InputTimeline>& out, std::ostream& err);

/// What a run prints as it goes, headless or in a window: the debug log's lines, and the reports of
/// every shot and hit, staged shot, target, damage, state of the flow, toolkit component and side scene,
/// and score change. One
/// list, so that `run` and `play` print the same.
class RunOutput {
 public:
  /// Prints the log lines so far and starts the reports.
  RunOutput(Game& game, std::ostream& out);

  /// After each step: the log's new lines, then the flow's state.
  void frame_done();
  /// Steps the game `frames` times by `dt` (fewer when it asks to quit or the output fails), calling
  /// `after` after each frame's report.
  void run_headless(uint64_t frames, float dt, const std::function<void()>& after = {});

  const ShotReport& shots() const { return shots_; }

 private:
  Game& game_;
  std::ostream& out_;
  size_t printed_;
  ShotReport shots_;
  BulletTimeReport staging_;
  TargetReport targets_;
  DamageReport damage_;
  FlowReport flow_;
  ToolkitReport toolkit_;
  EconomyReport economy_;
  ScoreReport score_;
};

}  // namespace sg::cli
