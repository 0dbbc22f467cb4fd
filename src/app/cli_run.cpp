// `run`: a scene headless for a number of frames, the same run for the same seed and input.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <iostream>

#include "app/cli_shared.hpp"
#include "app/run_record.hpp"
#include "app/shot_report.hpp"
#include "app/state_dump.hpp"
#include "platform/kits/clock/network_clock.hpp"
#include "platform/presentation/audio.hpp"

namespace sg::cli {

namespace {

constexpr float kMaxDt = 1.0f;  // seconds; longer frames are a typo
constexpr uint64_t kDefaultRunFrames = 60;
constexpr int kClockReplayFrames = 6;  // a tenth of a second at 60 frames a second

struct RunOptions {
  // An in-memory store replaces SessionOptions' empty default, which would mean the player's own
  // store: a run leaves saved progress alone unless `--store` names a file.
  RunOptions() { session.store = ":memory:"; }

  SessionOptions session;
  float dt = kDefaultDt;
  bool show_input = false;
  bool show_sounds = false;
  std::string dump;
  std::string dump_at;  // "F1,F2,...": frames to picture as well
  RecordOptions record;
};

/// The frames of `--dump-at F1,F2,...`, sorted, each from 0 (as loaded) to the run's `frames`.
bool dump_frames(const std::string& text, uint64_t frames, std::vector<uint64_t>& out, std::ostream& err) {
  out.clear();
  if (text.empty()) return true;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    // "5,10" gives "5" (start 0, comma at 1), then "10" (start 2, no comma, so the rest of the
    // text). A leading, doubled or trailing comma leaves an empty item, which is refused below.
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    uint64_t f = 0;
    // The empty test comes first because read_whole takes empty text as an option not given and
    // succeeds, which would turn "5," into frames 5 and 0. For a bad number it prints its own
    // message.
    if (item.empty() || !read_whole(item, "--dump-at", kMaxFrames, " of a frame", f, err)) {
      if (item.empty()) err << "error: --dump-at " << text << ": expected frames F1,F2,... (whole numbers)\n";
      return false;
    }
    // read_whole held the number to kMaxFrames, the limit of any run; this holds it to the length
    // of this one. Equality passes, since frame `frames` is the state after the last step.
    if (f > frames) {
      err << "error: --dump-at " << f << ": the run has " << frames << " frames, so frames 0 to " << frames
          << " can be pictured\n";
      return false;
    }
    out.push_back(f);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // std::unique drops only neighbouring repeats, so the sort goes first: 10,5,10 becomes 5,10,10
  // and then 5,10.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return true;
}

/// Prints each sound as it starts (after whatever else hears them, such as the dump's record).
void show_sounds(Game& game, std::ostream& out) {
  AudioSystem& audio = audio_of(game);
  // What started while the scene loaded (ambience, sources that play when enabled) sounds already.
  for (const Voice& v : audio.voices())
    if (const AudioSource* s = v.source.get())
      out << report_stamp(game) << "sound " << (s->clip ? s->clip.name : std::string("?")) << " from "
          << s->object().path() << " (since the scene loaded)\n";
  // The handler already there moves into the new one and is called first, so handlers chain
  // instead of replacing each other. `game` and `out` are held by reference and have to outlive
  // the last call.
  audio.on_play = [&game, &out, before = std::move(audio.on_play)](const PlayRecord& r) {
    if (before) before(r);
    char where[96];
    std::snprintf(where, sizeof where, "(%.2f, %.2f, %.2f)", r.position.x, r.position.y, r.position.z);
    out << report_stamp(game) << "sound " << r.clip
        << (r.source.empty() ? " at " + std::string(where) : " from " + r.source) << '\n';
  };
}

int run_command(const RunOptions& o, std::ostream& out, std::ostream& err) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused too. It comes
  // before read_session, which divides `--seconds` by this value.
  if (!(o.dt > 0 && o.dt <= kMaxDt)) {
    err << "error: --dt must be more than 0 and at most " << kMaxDt << " seconds\n";
    return kExitBadOption;
  }
  uint64_t frames = 0, seed = 1;
  if (!read_session(o.session, o.dt, kDefaultRunFrames, frames, seed, err)) return kExitBadOption;
  // A copy, because the options are const and the frames to picture can be checked only once the
  // run's length is known.
  RecordOptions record = o.record;
  if (!dump_frames(o.dump_at, frames, record.frames, err)) return kExitBadOption;
  if (!check_game_dir(o.session.game, err)) return kExitBadOption;
  std::optional<InputTimeline> timeline;
  if (!load_timeline(o.session.input, timeline, err)) return kExitBadContent;
  auto game = start_game(game_options(o.session, seed), o.session.scene, err);
  if (!game) return kExitBadContent;
  if (!apply_service_options(*game, o.session, err)) return kExitBadOption;
  // Same seed, same run: the clock's answer comes a fixed number of frames after its request.
  network_clock_of(*game).limits().replay_frames = kClockReplayFrames;
  if (timeline) timeline->attach(*game, o.show_input ? &out : nullptr);
  std::optional<RunRecorder> recorder;
  // The order from here shapes the output: the recorder is in place before show_sounds wraps
  // on_play, and RunOutput prints the loading log only after the sounds already playing.
  if (!o.dump.empty()) recorder.emplace(*game, record);
  if (o.show_sounds) show_sounds(*game, out);
  RunOutput output(*game, out);
  output.run_headless(frames, o.dt, [&] {
    if (recorder) recorder->frame_done();
  });
  if (recorder) {
    std::string error;
    if (!write_dump(recorder->finish(), o.dump, error)) {
      err << error << '\n';
      return kExitBadContent;
    }
  }
  return 0;
}

void add_run_options(CLI::App& cmd, RunOptions& o) {
  SessionOptions& s = o.session;
  s.add_game(cmd, "Game folder (manifest, scenes, templates, assets)");
  s.add_scene(cmd, "Scene to run (default: the manifest's start scene)");
  s.add_length(cmd, "Frames to run (default 60, at most 10000000)", "Seconds to run (frames = seconds / dt)");
  cmd.add_option("--dt", o.dt, "Frame length in seconds")->capture_default_str();
  s.add_seed(cmd);
  // capture_default_str puts the value held at this moment in the help, here the `:memory:` set by
  // RunOptions' constructor.
  s.add_store(cmd, "Persistent store file, or :memory:")->capture_default_str();
  s.add_input(cmd, "Input timeline (JSON) applied at given frames or times");
  cmd.add_flag("--show-input", o.show_input, "Print each timeline event as it is applied");
  cmd.add_flag("--show-sounds", o.show_sounds,
               "Print each sound as it starts (clip, and its source or place)");
  // Kept so the options below can name it: `needs` makes the parser refuse them when `--dump` is
  // absent, as there would be no file for what they record.
  auto* dump = cmd.add_option("--dump", o.dump, "Write the final state as JSON to this file");
  cmd.add_option("--dump-at", o.dump_at,
                 "Also picture the state at the end of frames F1,F2,... (0: as loaded)")
      ->needs(dump);
  cmd.add_flag("--dump-messages", o.record.messages,
               "Record every message sent (time, name, target, argument)")
      ->needs(dump);
  cmd.add_flag("--dump-sounds", o.record.sounds, "Record every sound played (clip, pitch, volume, position)")
      ->needs(dump);
  cmd.add_flag("--dump-animation", o.record.animation, "Record animator states entered and clips changed")
      ->needs(dump);
  cmd.add_flag("--dump-gui", o.record.gui, "Add the GUI draw list and UI labels to each picture")
      ->needs(dump);
  s.add_services(cmd);
}

}  // namespace

Command add_run_command(CLI::App& app) {
  return make_command(
      app.add_subcommand("run", "Run a scene headless for a number of frames (deterministic)"),
      add_run_options, run_command);
}

}  // namespace sg::cli
