// Loading the game's biggest level (game/scenes/BigScene.json) behind a loading scene, in real time
// as the window does: the whole load from the request to the level standing, and the longest frame
// of the loading scene meanwhile (the goal is at most 33 ms), against building the same level at
// once in one frame (what a load on the frame's thread would cost that frame). Counters:
//   longest_ms     the longest frame while the level loads, the frame it replaces the loading scene included
//   before_ms      the longest frame before that last one (reading, making objects, setting values)
//   switch_ms      the frame in which the level replaces the loading scene
//   *_cpu_ms       the same in processor time of the frame's thread (wall time on a busy machine
//                  also counts other programs' turns)
//   frames         frames from the request to the level standing (each frame starts 1/60 s after the
//                  last, as at the display's refresh, so frames / 60 is the load's time in seconds)
//   level_first_ms the level's own first frame, after the switch (its components' first frames)
// BM_LeaveLevel goes the other way: the level stands, a small scene is loaded in the background, and
// the frame in which the level goes (leave_ms) is the longest of its frames (longest_ms).
// Figures: loading_bench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//   --benchmark_report_aggregates_only=true (read the _median rows).
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/presentation/presentation.hpp"
#include "platform/runtime/game.hpp"

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr const char* kLevel = "BigScene";
constexpr int kMaxFrames = 3600;  // a minute: a load that takes longer is reported as an error

std::unique_ptr<sg::Game> make_game() {
  sg::Game::Options o;
  o.game_dir = std::filesystem::path(SG_SOURCE_DIR) / "game";
  auto g = std::make_unique<sg::Game>(o);
  sg::install_presentation(*g);  // as the runner and the window do
  g->set_load_pacing(sg::LoadPacing::RealTime);
  return g;
}

using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}
/// The processor time this thread has used, in milliseconds: on a busy machine a frame's wall time
/// also counts the time other programs had the processor.
double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

/// What the frames of one background load took, from the request to the new scene standing.
struct LoadFrames {
  bool done = false;
  int frames = 0;
  double worst = 0, worst_before = 0, last = 0;  // wall ms; `last` is the frame of the switch
  double worst_cpu = 0, last_cpu = 0;            // the frame thread's processor ms
  double next = 0;                               // wall ms of the new scene's first frame
};

LoadFrames measure_load(sg::Game& g, const char* scene) {
  LoadFrames f;
  auto load = g.load_scene_async(scene);
  auto frame = [&g](double& wall, double& cpu) {
    auto t = Clock::now();
    const double c = thread_cpu_ms();
    g.step(kFrame);
    wall = ms_since(t), cpu = thread_cpu_ms() - c;
    // As in the window, the next frame starts at the next display refresh.
    std::this_thread::sleep_until(t + std::chrono::microseconds(16667));
  };
  while (!load->done && !load->failed && f.frames < kMaxFrames) {
    frame(f.last, f.last_cpu);
    if (!load->done) f.worst_before = std::max(f.worst_before, f.last);
    f.worst = std::max(f.worst, f.last);
    f.worst_cpu = std::max(f.worst_cpu, f.last_cpu);
    ++f.frames;
  }
  f.done = load->done;
  double cpu = 0;
  if (f.done) frame(f.next, cpu);
  return f;
}

void BM_BackgroundLoad(benchmark::State& state) {
  double longest = 0, before = 0, last = 0, frames = 0, longest_cpu = 0, last_cpu = 0, next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto g = make_game();
    if (!g->open_scene("Menu")) {
      state.SkipWithError("the loading scene (Menu) did not open");
      break;
    }
    g->step(kFrame);
    state.ResumeTiming();
    const LoadFrames f = measure_load(*g, kLevel);
    if (!f.done) {
      state.SkipWithError("the level did not load");
      break;
    }
    benchmark::DoNotOptimize(g->object_count());
    state.PauseTiming();
    longest += f.worst, before += f.worst_before, last += f.last, frames += f.frames;
    longest_cpu += f.worst_cpu, last_cpu += f.last_cpu, next += f.next;
    g.reset();
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["longest_ms"] = longest / runs;
  state.counters["before_ms"] = before / runs;
  state.counters["switch_ms"] = last / runs;
  state.counters["frames"] = frames / runs;
  state.counters["longest_cpu_ms"] = longest_cpu / runs;
  state.counters["switch_cpu_ms"] = last_cpu / runs;
  state.counters["level_first_ms"] = next / runs;
}
BENCHMARK(BM_BackgroundLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LeaveLevel(benchmark::State& state) {
  double longest = 0, leave = 0, longest_cpu = 0, leave_cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto g = make_game();
    if (!g->open_scene(kLevel)) {
      state.SkipWithError("the level did not open");
      break;
    }
    for (int i = 0; i < 3; ++i) g->step(kFrame);  // its first frames are behind it
    state.ResumeTiming();
    const LoadFrames f = measure_load(*g, "Menu");
    if (!f.done) {
      state.SkipWithError("the small scene did not load");
      break;
    }
    benchmark::DoNotOptimize(g->object_count());
    state.PauseTiming();
    longest += f.worst, leave += f.last, longest_cpu += f.worst_cpu, leave_cpu += f.last_cpu;
    g.reset();
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["longest_ms"] = longest / runs;
  state.counters["leave_ms"] = leave / runs;
  state.counters["longest_cpu_ms"] = longest_cpu / runs;
  state.counters["leave_cpu_ms"] = leave_cpu / runs;
}
BENCHMARK(BM_LeaveLevel)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The baseline: the same level read and built at once, in one frame.
void BM_LoadAtOnce(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto g = make_game();
    state.ResumeTiming();
    if (!g->open_scene(kLevel)) {
      state.SkipWithError("the level did not open");
      break;
    }
    benchmark::DoNotOptimize(g->object_count());
    state.PauseTiming();
    g.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
