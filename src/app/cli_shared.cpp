/*
 * Turns the text of the command line into a checked session, starts a game from it and prints what
 * happens while it runs. A command registers its options through SessionOptions, and once they are
 * parsed read_session checks length, seed and store; game_options and start_game then build the
 * game, and apply_service_options adjusts its services. RunOutput comes last, since its
 * constructor prints the log that loading left behind. The checks print their own message to `err`
 * and return false or null, so a caller has only to choose an exit code.
 */
#include "app/cli_shared.hpp"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <iostream>
#include <limits>

#include "app/os_services.hpp"
#include "platform/kits/clock/network_clock.hpp"
#include "platform/kits/games/games_services.hpp"
#include "platform/presentation/presentation.hpp"

namespace sg::cli {

namespace {

/// The frames a run of `frames_text` or `seconds_text` at `dt` lasts (`fallback` when neither is
/// given); false with a message when it is not a number or longer than `kMaxFrames`.
bool run_length(const std::string& frames_text, const std::string& seconds_text, double dt, uint64_t fallback,
                uint64_t& frames, std::ostream& err) {
  frames = fallback;
  if (!read_whole(frames_text, "--frames", kMaxFrames, " of frames", frames, err)) return false;
  if (seconds_text.empty()) return true;
  double s = 0;
  const char* begin = seconds_text.data();
  // from_chars reads "inf" and "nan" as numbers, hence the isfinite test, and stops quietly at the
  // x in "10x", hence the test of `end`. "1e300" passes here and is refused by the frame limit
  // below.
  auto [end, ec] = std::from_chars(begin, begin + seconds_text.size(), s);
  if (ec != std::errc() || end != begin + seconds_text.size() || !std::isfinite(s) || s < 0) {
    err << "error: --seconds " << seconds_text << ": expected a number of seconds from 0\n";
    return false;
  }
  // Rounded, since a float dt is not exact: 1/60 is held slightly too large, so 1 second gives
  // about 59.999997, which a plain cast would cut to 59 frames.
  double n = std::round(s / dt);
  // Compared as doubles before the cast, because converting a double too large for uint64_t is
  // undefined. The negated form also turns away NaN.
  if (!(n <= static_cast<double>(kMaxFrames))) {
    err << "error: --seconds " << seconds_text << " at --dt " << dt << " makes " << n
        << " frames; a run has at most " << kMaxFrames << " frames (" << static_cast<double>(kMaxFrames) * dt
        << " s at this dt)\n";
    return false;
  }
  frames = static_cast<uint64_t>(n);
  return true;
}

/// Refuses `--store ''`: an empty path would quietly mean the player's own store.
bool check_store(const std::string& store, bool given, std::ostream& err) {
  if (!given || !store.empty()) return true;
  err << "error: --store needs a file path or :memory: (an empty path would be the player's own store; "
         "leave the option out for that)\n";
  return false;
}

/// Prints the log lines written since `from` and returns the new count.
size_t print_new_lines(Game& g, size_t from, std::ostream& out) {
  const auto& lines = g.log().lines();
  for (size_t i = from; i < lines.size(); ++i) out << lines[i] << '\n';
  return lines.size();
}

}  // namespace

CLI::Option* SessionOptions::add_game(CLI::App& cmd, const std::string& help) {
  return cmd.add_option("--game", game, help)->capture_default_str();
}

CLI::Option* SessionOptions::add_scene(CLI::App& cmd, const std::string& help) {
  return cmd.add_option("--scene", scene, help);
}

void SessionOptions::add_length(CLI::App& cmd, const std::string& frames_help,
                                const std::string& seconds_help) {
  auto* f = cmd.add_option("--frames", frames, frames_help);
  auto* s = cmd.add_option("--seconds", seconds, seconds_help);
  // One call is enough, as CLI11 records the exclusion on both options. run_length relies on it:
  // given both, it would let the seconds win.
  f->excludes(s);
}

CLI::Option* SessionOptions::add_seed(CLI::App& cmd) {
  return cmd.add_option("--seed", seed, "Random generator seed (default 1)");
}

CLI::Option* SessionOptions::add_store(CLI::App& cmd, const std::string& help) {
  // Kept for store_given, because the text alone cannot tell `--store ''` from no `--store` at
  // all.
  store_option_ = cmd.add_option("--store", store, help);
  return store_option_;
}

CLI::Option* SessionOptions::add_input(CLI::App& cmd, const std::string& help) {
  return cmd.add_option("--input", input, help);
}

void SessionOptions::add_services(CLI::App& cmd) {
  cmd.add_option("--clock", clock, "The network clock's address (http or https; default: the manifest's)");
  cmd.add_flag("--services-offline", services_offline, "The games services report no connection");
}

bool SessionOptions::store_given() const { return store_option_ && store_option_->count() > 0; }

bool read_whole(const std::string& text, const char* option, uint64_t max, const char* unit, uint64_t& out,
                std::ostream& err) {
  // Empty counts as not given and `out` keeps the caller's default, so a caller to whom empty is
  // wrong tests for it first, as dump_frames does.
  if (text.empty()) return true;
  uint64_t v = 0;
  // For an unsigned type from_chars takes no minus sign, so "-1" fails instead of wrapping round;
  // a number beyond 64 bits sets `ec`, and "12x" leaves `end` short of the text's end.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  bool digits = !text.empty() && text[0] >= '0' && text[0] <= '9';
  if (!digits || ec != std::errc() || end != text.data() + text.size() || v > max) {
    err << "error: " << option << " " << text << ": expected a whole number" << unit << " from 0 to " << max
        << '\n';
    return false;
  }
  out = v;
  return true;
}

bool read_session(const SessionOptions& o, double dt, uint64_t fallback, uint64_t& frames, uint64_t& seed,
                  std::ostream& err) {
  return run_length(o.frames, o.seconds, dt, fallback, frames, err) &&
         read_whole(o.seed, "--seed", std::numeric_limits<uint64_t>::max(), "", seed, err) &&
         check_store(o.store, o.store_given(), err);
}

bool check_game_dir(const std::string& dir, std::ostream& err) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return true;
  err << "error: no game folder at " << dir << " (give --game DIR)\n";
  return false;
}

Game::Options game_options(const SessionOptions& o, uint64_t seed) {
  Game::Options opt;
  opt.game_dir = o.game;
  opt.seed = seed;
  opt.store_path = o.store;
  return opt;
}

std::unique_ptr<Game> start_game(const Game::Options& opt, std::string scene, std::ostream& err) {
  auto manifest = load_manifest(opt.game_dir);
  if (!manifest) {
    for (auto& e : manifest.errors) err << e << '\n';
    return nullptr;
  }
  auto game = std::make_unique<Game>(opt);
  game->set_os_services(std::make_unique<HeadlessOs>(game->log()));
  install_presentation(*game);  // its input and drawing hooks run from the first frame
  if (scene.empty()) scene = game->manifest().start;
  if (scene.empty()) {
    err << "error: no scene to run: give --scene NAME or set \"start\" in "
        << (opt.game_dir / "manifest.json").string() << '\n';
    return nullptr;
  }
  // No RunOutput exists yet, so the log has not been printed and the reason for the failure would
  // be lost without this.
  if (!game->open_scene(scene)) {
    for (auto& line : game->log().lines()) err << line << '\n';
    err << "error: scene \"" << scene << "\" was not loaded\n";
    return nullptr;
  }
  return game;
}

bool apply_service_options(Game& g, const SessionOptions& o, std::ostream& err) {
  if (o.clock && !network_clock_of(g).set_address(*o.clock)) {
    err << "error: --clock takes an http:// or https:// address, not \"" << *o.clock << "\""
        << (o.clock->empty() ? " (leave the option out for the manifest's)" : "") << "\n";
    return false;
  }
  if (o.services_offline) games_services_of(g).set_reachable(false);
  return true;
}

bool load_timeline(const std::filesystem::path& file, std::optional<InputTimeline>& out, std::ostream& err) {
  if (file.empty()) return true;
  std::string error;
  out = InputTimeline::load(file, error);
  if (out) return true;
  err << error << '\n';
  return false;
}

// Members initialise in the order the class declares them, so the loading log is printed before
// the first report is constructed.
RunOutput::RunOutput(Game& game, std::ostream& out)
    : game_(game),
      out_(out),
      printed_(print_new_lines(game, 0, out)),
      shots_(game, out),
      staging_(game, out),
      targets_(game, out),
      damage_(game, out),
      flow_(game, out),
      toolkit_(game, out),
      economy_(game, out),
      score_(game, out) {}

void RunOutput::frame_done() {
  printed_ = print_new_lines(game_, printed_, out_);
  flow_.frame_done();
}

void RunOutput::run_headless(uint64_t frames, float dt, const std::function<void()>& after) {
  // Tested before each step: a frame that asks to quit still gets its report, and the stream test
  // ends a long run once its output can no longer be written. Zero frames steps nothing.
  for (uint64_t i = 0; i < frames && !game_.quit_requested() && out_; ++i) {
    game_.step(dt);
    frame_done();
    if (after) after();
  }
}

}  // namespace sg::cli
