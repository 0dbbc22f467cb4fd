#include "app/cli.hpp"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

#include "app/bullet_time_report.hpp"
#include "app/clock_server.hpp"
#include "app/damage_report.hpp"
#include "app/desktop.hpp"
#include "app/flow_report.hpp"
#include "app/input_timeline.hpp"
#include "app/os_services.hpp"
#include "app/run_record.hpp"
#include "app/shot_report.hpp"
#include "app/state_dump.hpp"
#include "app/target_report.hpp"
#include "platform/kits/clock/network_clock.hpp"
#include "platform/kits/games/games_services.hpp"
#include "platform/presentation/object_needs.hpp"
#include "platform/presentation/presentation.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {

/// Exit codes beside 0: content that does not load, and options that make no sense.
constexpr int kExitBadContent = 1;
constexpr int kExitBadOption = 2;
constexpr float kDefaultDt = 1.0f / 60.0f;  // seconds per frame
constexpr float kMaxDt = 1.0f;              // seconds; longer frames are a typo
constexpr double kDefaultPlaySeconds = 30;  // headless play when no window can open
constexpr uint64_t kDefaultRunFrames = 60;
/// The window's side, pixels: smaller cannot show the controls, larger is a typo.
constexpr uint64_t kMinWindowSide = 160, kMaxWindowSide = 16384;
constexpr int kClockReplayFrames = 6;  // a tenth of a second at 60 frames a second
/// The longest run, frames: about 46 hours of play at 60 frames a second. A longer one is a typo
/// (`--frames -1`, `--seconds 1e300`) that would otherwise run for days.
constexpr uint64_t kMaxFrames = 10'000'000;
/// The headless round's script (in the game folder) when none is given: the menu's walks the scene
/// chain from the menu through two levels and back; any other scene's is the marksman's.
constexpr const char* kMarksman = "input/marksman.json";
constexpr std::pair<const char*, const char*> kHeadlessRounds[] = {{"Menu", "input/chain.json"}};

std::filesystem::path headless_round(const std::string& game_dir, const std::string& scene) {
  for (const auto& [name, script] : kHeadlessRounds)
    if (scene == name) return std::filesystem::path(game_dir) / script;
  return std::filesystem::path(game_dir) / kMarksman;
}

// Run lengths and seeds are read as text and checked here, so that "-1" or "1e300" is refused with
// the limit rather than wrapped round or run for days.
struct RunOptions {
  std::string game = "game";
  std::string scene;
  std::string frames, seconds, seed;  // "" = not given
  float dt = kDefaultDt;
  std::string store = ":memory:";
  bool store_given = false;
  std::string input;
  bool show_input = false;
  std::string dump;
  std::string dump_at;  // "F1,F2,...": frames to picture as well
  RecordOptions record;
  std::optional<std::string> clock;  // the network clock's address (none: the manifest's)
  bool services_offline = false;     // the games services report no connection
};

struct PlayOptions {
  std::string game = "game";
  bool headless = false;
  std::string frames, seconds, seed;  // "" = not given
  std::string store;                  // "" = the player's data folder
  bool store_given = false;
  std::string screenshot;
  std::string window;  // "WxH" = the window's size in pixels ("" = 1280x720)
  std::string input;   // "" = headless, the scene's scripted round (input/chain.json for the menu, else
                       // input/marksman.json), when the game has it
  std::optional<std::string> clock;  // the network clock's address (none: the manifest's)
  bool services_offline = false;     // the games services report no connection
  std::string scene;                 // "" = the manifest's start scene
};

/// A whole number from 0 to `max` given to `option` ("" leaves `out` as it is); false with a message
/// naming the limit.
bool read_whole(const std::string& text, const char* option, uint64_t max, const char* unit, uint64_t& out,
                std::ostream& err) {
  if (text.empty()) return true;
  uint64_t v = 0;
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

/// The frames a run of `frames_text` or `seconds_text` at `dt` lasts (`fallback` when neither is
/// given); false with a message when it is not a number or longer than `kMaxFrames`.
bool run_length(const std::string& frames_text, const std::string& seconds_text, double dt, uint64_t fallback,
                uint64_t& frames, std::ostream& err) {
  frames = fallback;
  if (!read_whole(frames_text, "--frames", kMaxFrames, " of frames", frames, err)) return false;
  if (seconds_text.empty()) return true;
  double s = 0;
  const char* begin = seconds_text.data();
  auto [end, ec] = std::from_chars(begin, begin + seconds_text.size(), s);
  if (ec != std::errc() || end != begin + seconds_text.size() || !std::isfinite(s) || s < 0) {
    err << "error: --seconds " << seconds_text << ": expected a number of seconds from 0\n";
    return false;
  }
  double n = std::round(s / dt);
  if (!(n <= static_cast<double>(kMaxFrames))) {
    err << "error: --seconds " << seconds_text << " at --dt " << dt << " makes " << n
        << " frames; a run has at most " << kMaxFrames << " frames (" << static_cast<double>(kMaxFrames) * dt
        << " s at this dt)\n";
    return false;
  }
  frames = static_cast<uint64_t>(n);
  return true;
}

/// The frames of `--dump-at F1,F2,...`, sorted, each from 0 (as loaded) to the run's `frames`.
bool dump_frames(const std::string& text, uint64_t frames, std::vector<uint64_t>& out, std::ostream& err) {
  out.clear();
  if (text.empty()) return true;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    uint64_t f = 0;
    if (item.empty() || !read_whole(item, "--dump-at", kMaxFrames, " of a frame", f, err)) {
      if (item.empty()) err << "error: --dump-at " << text << ": expected frames F1,F2,... (whole numbers)\n";
      return false;
    }
    if (f > frames) {
      err << "error: --dump-at " << f << ": the run has " << frames << " frames, so frames 0 to " << frames
          << " can be pictured\n";
      return false;
    }
    out.push_back(f);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return true;
}

/// Refuses `--store ''`: an empty path would quietly mean the player's own store.
bool check_store(const std::string& store, bool given, std::ostream& err) {
  if (!given || !store.empty()) return true;
  err << "error: --store needs a file path or :memory: (an empty path would be the player's own store; "
         "leave the option out for that)\n";
  return false;
}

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

/// Points the network clock and the games services where the command line says; false (with a
/// message) for a clock address that is not http or https.
bool apply_service_options(Game& g, const std::optional<std::string>& clock, bool offline,
                           std::ostream& err) {
  if (clock && !network_clock_of(g).set_address(*clock)) {
    err << "error: --clock takes an http:// or https:// address, not \"" << *clock << "\""
        << (clock->empty() ? " (leave the option out for the manifest's)" : "") << "\n";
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
  uint64_t frames = 0, seed = 1;
  if (!run_length(o.frames, o.seconds, o.dt, kDefaultRunFrames, frames, err) ||
      !read_whole(o.seed, "--seed", std::numeric_limits<uint64_t>::max(), "", seed, err) ||
      !check_store(o.store, o.store_given, err))
    return kExitBadOption;
  RecordOptions record = o.record;
  if (!dump_frames(o.dump_at, frames, record.frames, err)) return kExitBadOption;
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
  opt.seed = seed;
  opt.store_path = o.store;
  auto game = start_game(opt, o.scene, err);
  if (!game) return kExitBadContent;
  if (!apply_service_options(*game, o.clock, o.services_offline, err)) return kExitBadOption;
  // Same seed, same run: the clock's answer comes a fixed number of frames after its request.
  network_clock_of(*game).limits().replay_frames = kClockReplayFrames;
  if (timeline) timeline->attach(*game, o.show_input ? &out : nullptr);
  std::optional<RunRecorder> recorder;
  if (!o.dump.empty()) recorder.emplace(*game, record);
  size_t printed = print_new_lines(*game, 0, out);
  ShotReport report(*game, out);
  BulletTimeReport staging(*game, out);
  TargetReport targets(*game, out);
  DamageReport damage(*game, out);
  FlowReport flow(*game, out);
  for (uint64_t i = 0; i < frames && !game->quit_requested() && out; ++i) {
    game->step(o.dt);
    printed = print_new_lines(*game, printed, out);
    flow.frame_done();
    if (recorder) recorder->frame_done();
  }
  if (recorder) {
    std::string error;
    if (!write_dump(recorder->finish(), o.dump, error)) {
      err << error << '\n';
      return kExitBadContent;
    }
  }
  return 0;
}

int play_command(const PlayOptions& o, std::ostream& out, std::ostream& err) {
  uint64_t frames = 0, seed = 1;
  DesktopOptions d;
  if (!run_length(o.frames, o.seconds, kDefaultDt, 0, frames, err) ||
      !read_whole(o.seed, "--seed", std::numeric_limits<uint64_t>::max(), "", seed, err) ||
      !check_store(o.store, o.store_given, err) || !read_window_size(o.window, d.width, d.height, err))
    return kExitBadOption;
  if (!check_game_dir(o.game, err)) return kExitBadOption;
  bool windowed = !o.headless && desktop_available();
  if (!windowed && !o.screenshot.empty()) err << "note: no window here, so no screenshot\n";
  if (!windowed && !o.window.empty()) err << "note: no window here, so --window is not used\n";
  Game::Options opt;
  opt.game_dir = o.game;
  opt.seed = seed;
  opt.store_path = o.store;
  // The game's own scripted round plays on a fresh store: on the player's it would start from his
  // progress (another walk than the script was written for) and leave its own progress and spending
  // in his saved game.
  const bool own_round = !windowed && o.input.empty();
  if (own_round && !o.store_given) opt.store_path = ":memory:";
  auto game = start_game(opt, o.scene, err);
  if (!game) return kExitBadContent;
  if (!apply_service_options(*game, o.clock, o.services_offline, err)) return kExitBadOption;
  // A script plays the round: the given timeline (in a window too), else, headless, the scene's own.
  std::filesystem::path script = o.input;
  std::error_code ec;
  if (own_round) {
    std::filesystem::path round = headless_round(o.game, game->scene_name());
    if (std::filesystem::exists(round, ec)) script = round;
  }
  if (!script.empty()) {
    std::string error;
    auto timeline = InputTimeline::load(script, error);
    if (!timeline) {
      err << error << '\n';
      return kExitBadContent;
    }
    timeline->attach(*game);
    out << "script: " << script.string() << '\n';
  }
  if (own_round && !o.store_given)
    out << "store: in memory (the saved game is left alone; --store FILE plays on one)\n";
  size_t printed = print_new_lines(*game, 0, out);
  // The window prints what the headless round prints: the debug log and every shot, hit and state.
  ShotReport report(*game, out);
  BulletTimeReport staging(*game, out);
  TargetReport targets(*game, out);
  DamageReport damage(*game, out);
  FlowReport flow(*game, out);
  int rc = 0;
  if (windowed) {
    d.screenshot = o.screenshot;
    d.frames = static_cast<int>(frames);  // 0: until the window closes (--seconds bounds it too)
    d.after_step = [&] {
      printed = print_new_lines(*game, printed, out);
      flow.frame_done();
      return true;
    };
    game->set_os_services(std::make_unique<DesktopOs>());
    game->set_load_pacing(LoadPacing::RealTime);  // the loading scene keeps its frame rate
    rc = run_desktop(*game, d);
  } else {
    if (o.frames.empty() && o.seconds.empty())
      frames = static_cast<uint64_t>(std::llround(kDefaultPlaySeconds / kDefaultDt));
    for (uint64_t i = 0; i < frames && !game->quit_requested() && out; ++i) {
      game->step(kDefaultDt);
      printed = print_new_lines(*game, printed, out);
      flow.frame_done();
    }
  }
  char summary[256];
  std::snprintf(summary, sizeof summary,
                "played \"%s\" %s: %llu frames, %.2f s of game time, %zu objects, %zu log lines, %d "
                "shots, %d hits",
                game->scene_name().c_str(), windowed ? "in a window" : "headless",
                static_cast<unsigned long long>(game->time().frame_count), game->time().time,
                game->object_count(), game->log().lines().size(), report.shots(), report.hits());
  out << summary << '\n';
  return rc;
}

/// Every .json entry under `dir` but folders as a resource name (relative path without ".json"),
/// sorted. A pipe or device under a scene's name is listed too, so its reading says what it is.
std::vector<std::string> resource_names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return names;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code kind;
    if (it->is_directory(kind) || it->path().extension() != ".json") continue;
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
  // An asset file that is there but cannot be read (a broken animation set, sound or mesh) shows
  // as the probe loads it; each is reported once, however many scenes use it.
  std::set<std::string> asset_faults;
  auto check_needs = [&](const std::filesystem::path& file, const auto& build) {
    Game::Options probe_opt = opt;
    probe_opt.store_path = ":memory:";
    Game probe(probe_opt);
    install_presentation(probe);
    for (SceneObject* root : build(probe)) {
      for (const std::string& e : unmet_needs(*root)) report(file.string() + ": " + e);
      for (const std::string& e : unlisted_scenes(*root, m)) report(file.string() + ": " + e);
    }
    for (const std::string& line : probe.log().lines())
      if (line.rfind("Asset ", 0) == 0 && asset_faults.insert(line).second) report(line);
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
    check_needs(game_dir / "templates" / (t + ".json"),
                [&](Game& probe) { return std::vector<SceneObject*>{&probe.spawn(*found, {}, {})}; });
  }
  if (errors) {
    err << "check: " << errors << " error(s)\n";
    return kExitBadContent;
  }
  out << "check: " << scenes.size() << " scene(s) and " << templates.size() << " template(s), no errors\n";
  return 0;
}

/// The first option given an empty value ("--dump ''" or "--dump="), which would quietly mean its
/// default (no dump, the start scene, no timeline); "" when there is none. --store and --clock
/// say more about theirs where they are read.
std::string option_given_nothing(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() < 3 || a.compare(0, 2, "--") != 0) continue;
    size_t eq = a.find('=');
    std::string name = a.substr(0, eq);
    if (name == "--store" || name == "--clock") continue;
    if (eq != std::string::npos ? eq + 1 == a.size() : i + 1 < args.size() && args[i + 1].empty())
      return name;
  }
  return "";
}

}  // namespace

int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (std::string name = option_given_nothing(args); !name.empty()) {
    err << "error: " << name << " was given an empty value; leave the option out for its default\n";
    return kExitBadOption;
  }
  CLI::App app{"sniper: runs, plays and checks the game", "sniper"};
  app.require_subcommand(1);

  RunOptions run;
  auto* run_cmd = app.add_subcommand("run", "Run a scene headless for a number of frames (deterministic)");
  run_cmd->add_option("--game", run.game, "Game folder (manifest, scenes, templates, assets)")
      ->capture_default_str();
  run_cmd->add_option("--scene", run.scene, "Scene to run (default: the manifest's start scene)");
  auto* frames = run_cmd->add_option("--frames", run.frames, "Frames to run (default 60, at most 10000000)");
  auto* seconds = run_cmd->add_option("--seconds", run.seconds, "Seconds to run (frames = seconds / dt)");
  frames->excludes(seconds);
  run_cmd->add_option("--dt", run.dt, "Frame length in seconds")->capture_default_str();
  run_cmd->add_option("--seed", run.seed, "Random generator seed (default 1)");
  auto* store =
      run_cmd->add_option("--store", run.store, "Persistent store file, or :memory:")->capture_default_str();
  run_cmd->add_option("--input", run.input, "Input timeline (JSON) applied at given frames or times");
  run_cmd->add_flag("--show-input", run.show_input, "Print each timeline event as it is applied");
  auto* dump = run_cmd->add_option("--dump", run.dump, "Write the final state as JSON to this file");
  run_cmd
      ->add_option("--dump-at", run.dump_at,
                   "Also picture the state at the end of frames F1,F2,... (0: as loaded)")
      ->needs(dump);
  run_cmd
      ->add_flag("--dump-messages", run.record.messages,
                 "Record every message sent (time, name, target, argument)")
      ->needs(dump);
  run_cmd
      ->add_flag("--dump-sounds", run.record.sounds,
                 "Record every sound played (clip, pitch, volume, position)")
      ->needs(dump);
  run_cmd
      ->add_flag("--dump-animation", run.record.animation, "Record animator states entered and clips changed")
      ->needs(dump);
  run_cmd->add_flag("--dump-gui", run.record.gui, "Add the GUI draw list and UI labels to each picture")
      ->needs(dump);
  run_cmd->add_option("--clock", run.clock,
                      "The network clock's address (http or https; default: the manifest's)");
  run_cmd->add_flag("--services-offline", run.services_offline, "The games services report no connection");

  PlayOptions play;
  auto* play_cmd = app.add_subcommand("play", "Play the game: in a window when possible, else headless");
  play_cmd->add_option("--game", play.game, "Game folder")->capture_default_str();
  play_cmd->add_flag("--headless", play.headless, "Never open a window");
  auto* pframes = play_cmd->add_option("--frames", play.frames, "Stop after this many frames");
  auto* pseconds = play_cmd->add_option("--seconds", play.seconds,
                                        "Seconds to play (headless default 30; bounds a window too)");
  pframes->excludes(pseconds);
  play_cmd->add_option("--seed", play.seed, "Random generator seed (default 1)");
  auto* pstore = play_cmd->add_option(
      "--store", play.store, "Persistent store file, or :memory: (default: the player's data folder)");
  play_cmd->add_option("--screenshot", play.screenshot, "Save the window to this PNG at the end");
  play_cmd->add_option("--window", play.window, "Window size in pixels, WIDTHxHEIGHT (default 1280x720)");
  play_cmd->add_option("--input", play.input,
                       "Input timeline (default headless: the scene's round, input/chain.json for the menu, "
                       "else input/marksman.json, on a store in memory unless --store is given)");
  play_cmd->add_option("--scene", play.scene, "Scene to start in (default: the manifest's start scene)");
  play_cmd->add_option("--clock", play.clock,
                       "The network clock's address (http or https; default: the manifest's)");
  play_cmd->add_flag("--services-offline", play.services_offline, "The games services report no connection");

  ClockServeOptions serve;
  auto* serve_cmd = app.add_subcommand("serve-clock", "Serve the time on loopback for the network clock");
  serve_cmd->add_option("--port", serve.port, "Port on 127.0.0.1")->capture_default_str();
  serve_cmd->add_option("--at", serve.at, "Start from this ISO 8601 time with a zone (default: now)");
  serve_cmd->add_option("--speed", serve.speed, "Seconds served per real second")->capture_default_str();
  serve_cmd->add_option("--seconds", serve.seconds, "Stop after this many real seconds (default: never)");

  std::string check_dir = "game";
  auto* check_cmd = app.add_subcommand("check", "Check every scene and template of the game");
  check_cmd->add_option("--game", check_dir, "Game folder")->capture_default_str();

  auto* list_cmd =
      app.add_subcommand("list-components", "Print every registered component class, one per line");

  int code = kExitBadOption;
  bool parsed = false;
  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
    parsed = true;
  } catch (const CLI::ParseError& e) {
    // --help lands here too: its text is output like any report.
    code = app.exit(e, out, err) == 0 ? 0 : kExitBadOption;
  }
  try {
    if (!parsed) {
    } else if (run_cmd->parsed()) {
      run.store_given = store->count() > 0;
      code = run_command(run, out, err);
    } else if (play_cmd->parsed()) {
      play.store_given = pstore->count() > 0;
      code = play_command(play, out, err);
    } else if (check_cmd->parsed()) {
      code = check_command(check_dir, out, err);
    } else if (serve_cmd->parsed()) {
      code = serve_clock(serve, out, err);
    } else if (list_cmd->parsed()) {
      for (const ClassInfo* c : Registry::all()) out << c->name << '\n';
      code = 0;
    }
  } catch (const std::exception& e) {
    err << "error: " << e.what() << '\n';
    return kExitBadContent;
  }
  // A report that could not be written is lost: say so rather than exit as if it had been.
  errno = 0;
  out.flush();
  if (!out) {
    int e = errno;
    err << "error: the output could not be written"
        << (e ? std::string(": ") + std::strerror(e) : std::string()) << '\n';
    return kExitBadContent;
  }
  return code;
}

int cli_main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return run_cli(args, std::cout, std::cerr);
}

}  // namespace sg
