// Every shipped scene's frames as a phone would run them, the scene list read from the game folder's
// build list when the program runs:
//   Idle/NAME      the scene opened as `sniper run --scene NAME` opens it, settled (forty seconds, then
//                  a second without allocation), then 300 steady frames, one an iteration;
//   Timeline/NAME  the scene played by the input timeline named after it (game/input/), from its first
//                  frame to two seconds past its last event (the whole run is one iteration).
// Each reports its frames' median and worst processor time, the split of a frame (components and
// routines, physics, drawing: means, in µs), and what the frames allocated, counted at the C library's
// level (tests/support/allocation_counter.hpp, so the physics engine's and SQLite's allocations count).
// It also gives the scene's objects, its mesh renderers and the draw items of the last frame.
// A steady idle frame allocates nothing: more than the few frames an event may take (a level's time
// running out) is an error naming the scene and the count, which fails scripts/bench.sh. So is a timeline run
// whose every frame of its last second allocates. The baseline, in another unit, is the frame of a game with
// the same services and no scene.
//   shipped_scenes_bench --benchmark_repetitions=11 --benchmark_enable_random_interleaving=true
//     --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <string>

#include "platform/presentation/render.hpp"
#include "support/allocation_counter.hpp"
#include "support/bare_frame.hpp"
#include "support/shipped_scene_runs.hpp"

namespace sg {
namespace {

const std::filesystem::path kGame = SG_SOURCE_DIR "/game";
constexpr int kIdleFrames = testkit::kSteadyFrames;

double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// What the measured frames of one run took and allocated. Its lists have their room before the
// first frame, so measuring allocates nothing.
class FrameRecord {
 public:
  FrameRecord(Game& game, size_t frames) : game_(game) {
    times_.reserve(frames);
    game_.measure_frames(&split_);
    start_ = alloc_count::Snapshot{};
  }
  ~FrameRecord() { game_.measure_frames(nullptr); }

  /// Steps one frame and notes its time and whether it allocated.
  void step() {
    size_t before = alloc_count::allocations.load(std::memory_order_relaxed);
    double t0 = thread_seconds();
    game_.step(testkit::kSceneFrame);
    times_.push_back(thread_seconds() - t0);
    if (alloc_count::allocations.load(std::memory_order_relaxed) != before) ++alloc_frames_;
  }
  /// Frames that allocated since the record began.
  size_t allocating_frames() const { return alloc_frames_; }
  /// Allocations since the record began.
  alloc_count::Snapshot allocated() const { return start_.since(); }

  void report(benchmark::State& state) {
    alloc_count::Snapshot a = allocated();  // read before the counters are set: setting one allocates
    if (times_.empty()) return;
    auto n = static_cast<double>(times_.size());
    std::vector<double> sorted = times_;
    std::sort(sorted.begin(), sorted.end());
    state.counters["median_us"] = sorted[sorted.size() / 2] * 1e6;
    state.counters["worst_us"] = sorted.back() * 1e6;
    state.counters["components_us"] = split_.components / n * 1e6;
    state.counters["physics_us"] = split_.physics / n * 1e6;
    state.counters["drawing_us"] = (split_.drawing) / n * 1e6;
    state.counters["other_us"] = (split_.input + split_.rest) / n * 1e6;
    state.counters["allocs"] = static_cast<double>(a.allocations) / n;
    state.counters["bytes"] = static_cast<double>(a.bytes) / n;
    state.counters["alloc_frames"] = static_cast<double>(alloc_frames_);
    state.counters["objects"] = static_cast<double>(game_.object_count());
    state.counters["drawn"] = static_cast<double>(presentation_of(game_).items().size());
    state.counters["renderers"] = static_cast<double>(presentation_of(game_).mesh_renderers().size());
  }

 private:
  Game& game_;
  std::vector<double> times_;
  Game::FrameSplit split_;
  alloc_count::Snapshot start_;
  size_t alloc_frames_ = 0;
};

void idle(benchmark::State& state, const std::string& scene) {
  std::string error;
  auto g = testkit::open_shipped_scene(kGame, scene, nullptr, error);
  if (!g) return state.SkipWithError((scene + ": " + error).c_str());
  testkit::settle(*g, [] { return alloc_count::allocations.load(); });
  FrameRecord record(*g, kIdleFrames);
  for (auto _ : state) record.step();
  alloc_count::Snapshot a = record.allocated();
  size_t allocating = record.allocating_frames();
  record.report(state);
  if (allocating > testkit::kEventFrames)
    state.SkipWithError((scene + ": " + std::to_string(a.allocations) + " allocations (" +
                         std::to_string(a.bytes) + " bytes) in " + std::to_string(allocating) + " of " +
                         std::to_string(kIdleFrames) + " steady frames")
                            .c_str());
}

void timeline(benchmark::State& state, const std::string& scene, const std::filesystem::path& file) {
  std::string error;
  auto input = testkit::read_timeline(file, error);
  if (!input) return state.SkipWithError((scene + ": " + error).c_str());
  int allocating_tail = 0;  // frames of the run's last second that allocated
  for (auto _ : state) {
    state.PauseTiming();
    auto g = testkit::open_shipped_scene(kGame, scene, nullptr, error);
    if (!g) return state.SkipWithError((scene + ": " + error).c_str());
    InputTimeline play = *input;  // fed as `attach` feeds it, kept here to tell when it is over
    g->input_source = [&play](Game& game) { play.apply(game); };
    FrameRecord record(*g, testkit::kMaxTimelineFrames);
    state.ResumeTiming();
    int tail = 0, frames = 0;
    allocating_tail = 0;
    while (tail < testkit::kTimelineTailFrames && frames < testkit::kMaxTimelineFrames) {
      size_t before = alloc_count::allocations.load();
      record.step();
      ++frames;
      if (!play.finished()) continue;
      if (++tail > testkit::kTimelineTailFrames - testkit::kSteadyTailFrames)
        allocating_tail += alloc_count::allocations.load() != before;
    }
    state.PauseTiming();
    record.report(state);
    g.reset();
    state.ResumeTiming();
  }
  // Things still happen after the last event (a pooled effect goes back, a soldier comes again), but
  // what stays open at the end (a screen, a menu) must not allocate every frame.
  if (allocating_tail == testkit::kSteadyTailFrames)
    state.SkipWithError((scene + " with " + file.filename().string() + ": every frame of the last " +
                         std::to_string(testkit::kSteadyTailFrames) + " allocated")
                            .c_str());
}

void register_scenes() {
  for (const std::string& scene : testkit::shipped_scenes(kGame)) {
    benchmark::RegisterBenchmark(("Idle/" + scene).c_str(), [scene](benchmark::State& s) { idle(s, scene); })
        ->Iterations(kIdleFrames)
        ->Unit(benchmark::kMicrosecond);
    if (auto file = testkit::timeline_of(kGame, scene))
      benchmark::RegisterBenchmark(("Timeline/" + scene).c_str(),
                                   [scene, file = *file](benchmark::State& s) { timeline(s, scene, file); })
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("Idle/NoScene",
                               [](benchmark::State& s) { bench::bare_frames(s, kIdleFrames); })
      ->Iterations(kIdleFrames)
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace
}  // namespace sg

int main(int argc, char** argv) {
  sg::register_scenes();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
