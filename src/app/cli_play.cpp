// `play`: the game in a window when one can open, else headless, a script playing the round.

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <utility>

#include "app/cli_shared.hpp"
#include "app/desktop.hpp"
#include "app/os_services.hpp"

namespace sg::cli {

namespace {

constexpr double kDefaultPlaySeconds = 30;  // headless play when no window can open
/// The window's side, pixels: smaller cannot show the controls, larger is a typo.
constexpr uint64_t kMinWindowSide = 160, kMaxWindowSide = 16384;
/// The headless round's script (in the game folder) when none is given: the menu's walks the scene
/// chain from the menu through two levels and back; any other scene's is the marksman's.
constexpr const char* kMarksman = "input/marksman.json";
constexpr std::pair<const char*, const char*> kHeadlessRounds[] = {{"Menu", "input/chain.json"}};

std::filesystem::path headless_round(const std::string& game_dir, const std::string& scene) {
  for (const auto& [name, script] : kHeadlessRounds)
    if (scene == name) return std::filesystem::path(game_dir) / script;
  return std::filesystem::path(game_dir) / kMarksman;
}

struct PlayOptions {
  SessionOptions session;  // store "" = the player's data folder
  bool headless = false;
  std::string screenshot;
  std::string window;  // "WxH" = the window's size in pixels ("" = 1280x720)
};

/// The window size of `--window WxH` ("" leaves `width` and `height` as they are); false with a
/// message naming the limits.
bool read_window_size(const std::string& text, int& width, int& height, std::ostream& err) {
  if (text.empty()) return true;
  size_t x = text.find('x');
  uint64_t w = 0, h = 0;
  std::ostringstream quiet;
  if (x == std::string::npos || !read_whole(text.substr(0, x), "--window", kMaxWindowSide, "", w, quiet) ||
      !read_whole(text.substr(x + 1), "--window", kMaxWindowSide, "", h, quiet) || w < kMinWindowSide ||
      h < kMinWindowSide) {
    err << "error: --window " << text << ": expected WIDTHxHEIGHT in pixels, each from " << kMinWindowSide
        << " to " << kMaxWindowSide << " (e.g. 800x600)\n";
    return false;
  }
  width = static_cast<int>(w), height = static_cast<int>(h);
  return true;
}

int play_command(const PlayOptions& o, std::ostream& out, std::ostream& err) {
  const SessionOptions& s = o.session;
  uint64_t frames = 0, seed = 1;
  DesktopOptions d;
  if (!read_session(s, kDefaultDt, 0, frames, seed, err) ||
      !read_window_size(o.window, d.width, d.height, err))
    return kExitBadOption;
  if (!check_game_dir(s.game, err)) return kExitBadOption;
  bool windowed = !o.headless && desktop_available();
  if (!windowed && !o.screenshot.empty()) err << "note: no window here, so no screenshot\n";
  if (!windowed && !o.window.empty()) err << "note: no window here, so --window is not used\n";
  Game::Options opt = game_options(s, seed);
  // The game's own scripted round plays on a fresh store: on the player's it would start from his
  // progress (another walk than the script was written for) and leave its own progress and spending
  // in his saved game.
  const bool own_round = !windowed && s.input.empty();
  if (own_round && !s.store_given()) opt.store_path = ":memory:";
  auto game = start_game(opt, s.scene, err);
  if (!game) return kExitBadContent;
  if (!apply_service_options(*game, s, err)) return kExitBadOption;
  // A script plays the round: the given timeline (in a window too), else, headless, the scene's own.
  std::filesystem::path script = s.input;
  std::error_code ec;
  if (own_round) {
    std::filesystem::path round = headless_round(s.game, game->scene_name());
    if (std::filesystem::exists(round, ec)) script = round;
  }
  std::optional<InputTimeline> timeline;
  if (!load_timeline(script, timeline, err)) return kExitBadContent;
  if (timeline) {
    timeline->attach(*game);
    out << "script: " << script.string() << '\n';
  }
  if (own_round && !s.store_given())
    out << "store: in memory (the saved game is left alone; --store FILE plays on one)\n";
  // The window prints what the headless round prints: the debug log and every shot, hit and state.
  RunOutput output(*game, out);
  int rc = 0;
  if (windowed) {
    d.screenshot = o.screenshot;
    d.frames = static_cast<int>(frames);  // 0: until the window closes (--seconds bounds it too)
    d.after_step = [&] {
      output.frame_done();
      return true;
    };
    game->set_os_services(std::make_unique<DesktopOs>());
    game->set_load_pacing(LoadPacing::RealTime);  // the loading scene keeps its frame rate
    rc = run_desktop(*game, d);
  } else {
    if (s.frames.empty() && s.seconds.empty())
      frames = static_cast<uint64_t>(std::llround(kDefaultPlaySeconds / kDefaultDt));
    output.run_headless(frames, kDefaultDt);
  }
  char summary[256];
  std::snprintf(summary, sizeof summary,
                "played \"%s\" %s: %llu frames, %.2f s of game time, %zu objects, %zu log lines, %d "
                "shots, %d hits",
                game->scene_name().c_str(), windowed ? "in a window" : "headless",
                static_cast<unsigned long long>(game->time().frame_count), game->time().time,
                game->object_count(), game->log().lines().size(), output.shots().shots(),
                output.shots().hits());
  out << summary << '\n';
  return rc;
}

void add_play_options(CLI::App& cmd, PlayOptions& o) {
  SessionOptions& s = o.session;
  s.add_game(cmd, "Game folder");
  cmd.add_flag("--headless", o.headless, "Never open a window");
  s.add_length(cmd, "Stop after this many frames",
               "Seconds to play (headless default 30; bounds a window too)");
  s.add_seed(cmd);
  s.add_store(cmd, "Persistent store file, or :memory: (default: the player's data folder)");
  cmd.add_option("--screenshot", o.screenshot, "Save the window to this PNG at the end");
  cmd.add_option("--window", o.window, "Window size in pixels, WIDTHxHEIGHT (default 1280x720)");
  s.add_input(cmd,
              "Input timeline (default headless: the scene's round, input/chain.json for the menu, "
              "else input/marksman.json, on a store in memory unless --store is given)");
  s.add_scene(cmd, "Scene to start in (default: the manifest's start scene)");
  s.add_services(cmd);
}

}  // namespace

Command add_play_command(CLI::App& app) {
  return make_command(app.add_subcommand("play", "Play the game: in a window when possible, else headless"),
                      add_play_options, play_command);
}

}  // namespace sg::cli
