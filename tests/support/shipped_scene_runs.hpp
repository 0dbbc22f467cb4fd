// The shipped scenes as a headless run plays them: the build list read from the game folder when
// the program runs (a scene added to the manifest is measured and checked without a change here),
// each opened as `sniper run --scene NAME` opens it, idle or with the input timeline named after it.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli_shared.hpp"
#include "app/input_timeline.hpp"
#include "platform/kits/clock/network_clock.hpp"
#include "platform/runtime/game.hpp"

namespace sg::testkit {

constexpr float kSceneFrame = 1 / 60.0f;  // s, the runner's default frame
/// Frames a scene runs before its frames count as steady: forty seconds, so its openings (fades, a
/// loading scene's level, the network clock's answer, the outpost's spawner filling up to its
/// most soldiers at one every 3 s) are over.
constexpr int kSettleFrames = 2400;
/// Frames after a timeline's last event before the run ends.
constexpr int kTimelineTailFrames = 120;
/// After the settling frames, frames in a row that must allocate nothing before the steady frames
/// are counted (an event that falls just then, a countdown running out, is let pass), and the most
/// frames waited for them.
constexpr int kQuietFrames = 60;
constexpr int kMostQuietWait = 1200;
/// Steady frames that may allocate, for an event that falls among them (a level's countdown running
/// out, the level lost): more than these is a scene that allocates as it goes, every frame or every
/// second.
constexpr int kEventFrames = 3;
/// Steady frames counted in a scene: five seconds.
constexpr int kSteadyFrames = 300;
/// The last frames of a timeline run, none of which may allocate all through: a second.
constexpr int kSteadyTailFrames = 60;
/// The longest a timeline run may last (the longest shipped timeline runs about 46 s).
constexpr int kMaxTimelineFrames = 60 * 120;
constexpr int kClockReplayFrames = 6;  // as `sniper run`: the clock answers a fixed number of frames late

/// The scenes of the game folder's build list, in its order (empty when it has no sound manifest).
inline std::vector<std::string> shipped_scenes(const std::filesystem::path& game_dir) {
  auto manifest = load_manifest(game_dir);
  return manifest ? manifest.value->scenes : std::vector<std::string>{};
}

/// A name as timeline files and scenes are compared: lower case, without underscores.
inline std::string plain_name(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != '_') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

/// The input timeline that plays `scene`: the file of game/input/ named after it, case and
/// underscores aside (gyro_look.json plays GyroLook), or its name and a suffix after an underscore
/// (range_gyro.json plays Range); the first in name order when several are.
inline std::optional<std::filesystem::path> timeline_of(const std::filesystem::path& game_dir,
                                                        const std::string& scene) {
  auto lower = [](std::string_view t) {
    std::string out(t);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(game_dir / "input", ec)) {
    if (e.path().extension() != ".json") continue;
    std::string stem = e.path().stem().string();
    if (plain_name(stem) == plain_name(scene) || lower(stem).starts_with(lower(scene) + "_"))
      found.push_back(e.path());
  }
  if (found.empty()) return std::nullopt;
  return *std::min_element(found.begin(), found.end());
}

/// A game on `game_dir` with `scene` open as the headless runner opens it (its timeline attached
/// when one is given); null with `error` saying why.
inline std::unique_ptr<Game> open_shipped_scene(const std::filesystem::path& game_dir,
                                                const std::string& scene, const InputTimeline* timeline,
                                                std::string& error) {
  Game::Options o;
  o.game_dir = game_dir;
  std::ostringstream err;
  auto game = cli::start_game(o, scene, err);
  if (!game) {
    error = err.str();
    return nullptr;
  }
  network_clock_of(*game).limits().replay_frames = kClockReplayFrames;
  if (timeline) timeline->attach(*game);
  return game;
}

/// Steps `game` until its frames are steady: the settling frames, then until `kQuietFrames` in a row
/// made no allocation (`allocations()` reads the program's count), at most `kMostQuietWait` more.
template <class Count>
void settle(Game& game, Count allocations) {
  for (int i = 0; i < kSettleFrames; ++i) game.step(kSceneFrame);
  for (int quiet = 0, waited = 0; quiet < kQuietFrames && waited < kMostQuietWait; ++waited) {
    size_t before = allocations();
    game.step(kSceneFrame);
    quiet = allocations() == before ? quiet + 1 : 0;
  }
}

/// Loads a timeline file; nothing with `error` when it is not sound.
inline std::optional<InputTimeline> read_timeline(const std::filesystem::path& file, std::string& error) {
  return InputTimeline::load(file, error);
}

}  // namespace sg::testkit
