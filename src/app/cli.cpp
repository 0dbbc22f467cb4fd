#include "app/cli.hpp"

#include <CLI/CLI.hpp>
#include <cmath>
#include <iostream>

#include "app/desktop.hpp"
#include "app/shot_report.hpp"
#include "platform/runtime/game.hpp"
#include "app/input_timeline.hpp"
#include "app/os_services.hpp"
#include "platform/kits/clock/network_clock.hpp"
#include "platform/kits/games/games_services.hpp"
#include "platform/presentation/object_needs.hpp"
#include "platform/presentation/presentation.hpp"
#include "app/state_dump.hpp"

namespace sg {

namespace {

/// Exit codes beside 0: content that does not load, and options that make no sense.
constexpr int kExitBadContent = 1;
constexpr int kExitBadOption = 2;
constexpr float kDefaultDt = 1.0f / 60.0f;  // seconds per frame
constexpr float kMaxDt = 1.0f;              // seconds; longer frames are a typo
constexpr double kDefaultPlaySeconds = 20;  // headless play when no window can open
constexpr uint64_t kDefaultRunFrames = 60;
constexpr int kClockReplayFrames = 6;       // a tenth of a second at 60 frames a second
constexpr const char* kMarksman = "input/marksman.json";  // the headless round's script, in the game folder

struct RunOptions {
  std::string game = "game";
  std::string scene;
  uint64_t frames = kDefaultRunFrames;
  double seconds = -1;
  float dt = kDefaultDt;
  uint64_t seed = 1;
  std::string store = ":memory:";
  std::string input;
  std::string dump;
  std::string clock;             // the network clock's address ("" = the manifest's)
  bool services_offline = false;  // the games services report no connection
};

struct PlayOptions {
  std::string game = "game";
  bool headless = false;
  uint64_t frames = 0;
  double seconds = kDefaultPlaySeconds;
  uint64_t seed = 1;
  std::string store;  // "" = the player's data folder
  std::string screenshot;
  bool seconds_given = false;  // --seconds also bounds a windowed session
  std::string input;           // "" = the game's scripted marksman (input/marksman.json), when it has one
  std::string clock;
  bool services_offline = false;
};

/// Points the network clock and the games services where the command line says; false (with a
/// message) for a clock address that is not http or https.
bool apply_service_options(Game& g, const std::string& clock, bool offline, std::ostream& err) {
  if (!clock.empty() && !network_clock_of(g).set_address(clock)) {
    err << "error: --clock takes an http:// or https:// address, not \"" << clock << "\"\n";
    return false;
  }
  if (offline) games_services_of(g).set_reachable(false);
  return true;
}

/// Prints the log lines written since `from` and returns the new count.
size_t print_new_lines(Game& g, size_t from, std::ostream& out) {
  const auto& lines = g.log().lines();
  for (size_t i = from; i < lines.size(); ++i) out << lines[i] << '\n';
  return lines.size();
}

bool check_game_dir(const std::string& dir, std::ostream& err) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return true;
  err << "error: no game folder at " << dir << " (give --game DIR)\n";
  return false;
}

/// Makes a game for `dir` and opens `scene` (the manifest's start scene when empty). On failure
/// prints why and returns null.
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
  if (!game->open_scene(scene)) {
    for (auto& line : game->log().lines()) err << line << '\n';
    err << "error: scene \"" << scene << "\" was not loaded\n";
    return nullptr;
  }
  return game;
}

int run_command(const RunOptions& o, std::ostream& out, std::ostream& err) {
  if (!(o.dt > 0 && o.dt <= kMaxDt)) {
    err << "error: --dt must be more than 0 and at most " << kMaxDt << " seconds\n";
    return kExitBadOption;
  }
  if (!check_game_dir(o.game, err)) return kExitBadOption;
  std::optional<InputTimeline> timeline;
  if (!o.input.empty()) {
    std::string error;
    timeline = InputTimeline::load(o.input, error);
    if (!timeline) {
      err << error << '\n';
      return kExitBadContent;
    }
  }
  Game::Options opt;
  opt.game_dir = o.game;
  opt.seed = o.seed;
  opt.store_path = o.store;
  auto game = start_game(opt, o.scene, err);
  if (!game) return kExitBadContent;
  if (!apply_service_options(*game, o.clock, o.services_offline, err)) return kExitBadOption;
  // Same seed, same run: the clock's answer comes a fixed number of frames after its request.
  network_clock_of(*game).limits().replay_frames = kClockReplayFrames;
  if (timeline) timeline->attach(*game);
  uint64_t frames = o.seconds >= 0 ? static_cast<uint64_t>(std::llround(o.seconds / o.dt)) : o.frames;
  size_t printed = print_new_lines(*game, 0, out);
  ShotReport report(*game, out);
  for (uint64_t i = 0; i < frames && !game->quit_requested(); ++i) {
    game->step(o.dt);
    printed = print_new_lines(*game, printed, out);
  }
  if (!o.dump.empty()) {
    std::string error;
    if (!write_state_dump(*game, o.dump, error)) {
      err << error << '\n';
      return kExitBadContent;
    }
  }
  return 0;
}

int play_command(const PlayOptions& o, std::ostream& out, std::ostream& err) {
  if (!check_game_dir(o.game, err)) return kExitBadOption;
  Game::Options opt;
  opt.game_dir = o.game;
  opt.seed = o.seed;
  opt.store_path = o.store;
  auto game = start_game(opt, "", err);
  if (!game) return kExitBadContent;
  if (!apply_service_options(*game, o.clock, o.services_offline, err)) return kExitBadOption;
  bool windowed = !o.headless && desktop_available();
  if (!windowed && !o.screenshot.empty()) err << "note: no window here, so no screenshot\n";
  // A scripted marksman plays the round: the given timeline (in a window too), else, headless, the
  // game's own.
  std::filesystem::path script = o.input;
  std::error_code ec;
  if (script.empty() && !windowed && std::filesystem::exists(std::filesystem::path(o.game) / kMarksman, ec))
    script = std::filesystem::path(o.game) / kMarksman;
  if (!script.empty()) {
    std::string error;
    auto timeline = InputTimeline::load(script, error);
    if (!timeline) {
      err << error << '\n';
      return kExitBadContent;
    }
    timeline->attach(*game);
    out << "marksman: " << script.string() << '\n';
  }
  size_t printed = print_new_lines(*game, 0, out);
  // The window prints what the headless round prints: the debug log and every shot, hit and state.
  ShotReport report(*game, out);
  int rc = 0;
  if (windowed) {
    DesktopOptions d;
    d.screenshot = o.screenshot;
    d.frames = static_cast<int>(o.frames);
    if (!d.frames && o.seconds_given) d.frames = static_cast<int>(std::llround(o.seconds / kDefaultDt));
    d.after_step = [&] {
      printed = print_new_lines(*game, printed, out);
      return true;
    };
    game->set_os_services(std::make_unique<DesktopOs>());
    rc = run_desktop(*game, d);
  } else {
    uint64_t frames = o.frames ? o.frames : static_cast<uint64_t>(std::llround(o.seconds / kDefaultDt));
    for (uint64_t i = 0; i < frames && !game->quit_requested(); ++i) {
      game->step(kDefaultDt);
      printed = print_new_lines(*game, printed, out);
    }
  }
  char summary[256];
  std::snprintf(summary, sizeof summary,
                "played \"%s\" %s: %llu frames, %.2f s of game time, %zu objects, %zu log lines, %d "
                "shots, %d hits",
                game->scene_name().c_str(), windowed ? "in a window" : "headless",
                static_cast<unsigned long long>(game->time().frame_count),
                game->time().time, game->object_count(), game->log().lines().size(), report.shots(),
                report.hits());
  out << summary << '\n';
  return rc;
}

/// Every .json file under `dir` as a resource name (relative path without ".json"), sorted.
std::vector<std::string> resource_names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return names;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file() || it->path().extension() != ".json") continue;
    std::string rel = it->path().lexically_relative(dir).replace_extension().generic_string();
    names.push_back(rel);
  }
  std::sort(names.begin(), names.end());
  return names;
}

int check_command(const std::string& dir, std::ostream& out, std::ostream& err) {
  if (!check_game_dir(dir, err)) return kExitBadOption;
  std::filesystem::path game_dir = dir;
  size_t errors = 0;
  auto report = [&](const std::string& e) {
    err << e << '\n';
    ++errors;
  };
  auto manifest = load_manifest(game_dir);
  if (!manifest) {
    for (auto& e : manifest.errors) report(e);
    err << "check: " << errors << " error(s)\n";
    return kExitBadContent;
  }
  std::error_code ec;
  const Manifest& m = *manifest.value;
  if (!std::filesystem::exists(game_dir / "manifest.json", ec))
    report((game_dir / "manifest.json").string() + ": missing");
  auto scenes = resource_names(game_dir / "scenes");
  for (const std::string& s : m.scenes)
    if (std::find(scenes.begin(), scenes.end(), s) == scenes.end())
      report((game_dir / "manifest.json").string() + ": scene \"" + s +
             "\" of the build list has no file scenes/" + s + ".json");
  if (m.start.empty()) report((game_dir / "manifest.json").string() + ": no \"start\" scene");

  Game::Options opt;
  opt.game_dir = game_dir;
  Game game(opt);
  SceneReadOptions read;
  read.templates = [&game](std::string_view n, std::string& e) { return game.find_template(n, e); };
  read.game_dir = game_dir;
  read.layer_names = &game.manifest().layer_names;
  // What components need of their objects (the clips of the clip player beside a rifle, ...) shows
  // once a sound scene or template is built: each is built, not run, in a game of its own.
  auto check_needs = [&](const std::filesystem::path& file, const auto& build) {
    Game::Options probe_opt = opt;
    probe_opt.store_path = ":memory:";
    Game probe(probe_opt);
    install_presentation(probe);
    for (SceneObject* root : build(probe))
      for (const std::string& e : unmet_needs(*root)) report(file.string() + ": " + e);
  };
  for (const std::string& s : scenes) {
    if (!valid_resource_name(s)) {
      report((game_dir / "scenes" / s).string() + ".json: not a valid scene name");
      continue;
    }
    auto r = load_scene_file(game_dir / "scenes" / (s + ".json"), read);
    for (auto& e : r.errors) report(e);
    if (r && !m.scenes.empty() && m.index_of(s) < 0)
      err << "note: scene \"" << s << "\" is not in the build list\n";
    if (r)
      check_needs(game_dir / "scenes" / (s + ".json"), [&](Game& probe) {
        probe.activate_scene(r.value);
        return probe.roots();
      });
  }
  auto templates = resource_names(game_dir / "templates");
  for (const std::string& t : templates) {
    std::string e;
    TemplateRef found = game.find_template(t, e);
    if (!found) {
      report(e.empty() ? "template \"" + t + "\" could not be loaded" : e);
      continue;
    }
    check_needs(game_dir / "templates" / (t + ".json"), [&](Game& probe) {
      return std::vector<SceneObject*>{&probe.spawn(*found, {}, {})};
    });
  }
  if (errors) {
    err << "check: " << errors << " error(s)\n";
    return kExitBadContent;
  }
  out << "check: " << scenes.size() << " scene(s) and " << templates.size() << " template(s), no errors\n";
  return 0;
}

}  // namespace

int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CLI::App app{"sniper: runs, plays and checks the game"};
  app.require_subcommand(1);

  RunOptions run;
  auto* run_cmd = app.add_subcommand("run", "Run a scene headless for a number of frames (deterministic)");
  run_cmd->add_option("--game", run.game, "Game folder (manifest, scenes, templates, assets)")
      ->capture_default_str();
  run_cmd->add_option("--scene", run.scene, "Scene to run (default: the manifest's start scene)");
  auto* frames = run_cmd->add_option("--frames", run.frames, "Frames to run")->capture_default_str();
  auto* seconds = run_cmd->add_option("--seconds", run.seconds, "Seconds to run (frames = seconds / dt)")
                      ->check(CLI::NonNegativeNumber);
  frames->excludes(seconds);
  run_cmd->add_option("--dt", run.dt, "Frame length in seconds")->capture_default_str();
  run_cmd->add_option("--seed", run.seed, "Random generator seed")->capture_default_str();
  run_cmd->add_option("--store", run.store, "Persistent store file, or :memory:")->capture_default_str();
  run_cmd->add_option("--input", run.input, "Input timeline (JSON) applied at given frames or times");
  run_cmd->add_option("--dump", run.dump, "Write the final state as JSON to this file");
  run_cmd->add_option("--clock", run.clock, "The network clock's address (http or https; default: the manifest's)");
  run_cmd->add_flag("--services-offline", run.services_offline, "The games services report no connection");

  PlayOptions play;
  auto* play_cmd = app.add_subcommand("play", "Play the game: in a window when possible, else headless");
  play_cmd->add_option("--game", play.game, "Game folder")->capture_default_str();
  play_cmd->add_flag("--headless", play.headless, "Never open a window");
  auto* pframes = play_cmd->add_option("--frames", play.frames, "Stop after this many frames");
  auto* pseconds = play_cmd->add_option("--seconds", play.seconds, "Seconds to play headless")
                       ->check(CLI::NonNegativeNumber)
                       ->capture_default_str();
  pframes->excludes(pseconds);
  play_cmd->add_option("--seed", play.seed, "Random generator seed")->capture_default_str();
  play_cmd->add_option("--store", play.store,
                       "Persistent store file, or :memory: (default: the player's data folder)");
  play_cmd->add_option("--screenshot", play.screenshot, "Save the window to this PNG at the end");
  play_cmd->add_option("--input", play.input,
                       "Input timeline (default headless: the game's input/marksman.json)");
  play_cmd->add_option("--clock", play.clock, "The network clock's address (http or https; default: the manifest's)");
  play_cmd->add_flag("--services-offline", play.services_offline, "The games services report no connection");

  std::string check_dir = "game";
  auto* check_cmd = app.add_subcommand("check", "Check every scene and template of the game");
  check_cmd->add_option("--game", check_dir, "Game folder")->capture_default_str();

  auto* list_cmd =
      app.add_subcommand("list-components", "Print every registered component class, one per line");

  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e, out, err);
    return code == 0 ? 0 : kExitBadOption;
  }
  try {
    if (run_cmd->parsed()) return run_command(run, out, err);
    if (play_cmd->parsed()) {
      play.seconds_given = pseconds->count() > 0;
      return play_command(play, out, err);
    }
    if (check_cmd->parsed()) return check_command(check_dir, out, err);
    if (list_cmd->parsed()) {
      for (const ClassInfo* c : Registry::all()) out << c->name << '\n';
      return 0;
    }
  } catch (const std::exception& e) {
    err << "error: " << e.what() << '\n';
    return kExitBadContent;
  }
  return kExitBadOption;
}

int cli_main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return run_cli(args, std::cout, std::cerr);
}

}  // namespace sg
