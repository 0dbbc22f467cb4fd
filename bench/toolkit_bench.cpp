// A frame of a game with 1,000 timed switches waiting on their timers against the bare frame of a game
// with none (in a unit of its own): waiting routines cost a frame nothing until they are due.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/presentation/presentation.hpp"
#include "platform/runtime/game.hpp"
#include "support/bare_frame.hpp"
#include "toolkit/timed_switches.hpp"

namespace {

constexpr float kFrame = 1 / 60.0f;  // s
constexpr int kSwitches = 1'000;
constexpr int kFrames = 20'000;  // iterations of each case
constexpr int kSettle = 600;     // frames before measuring, as the bare frame settles

using Enable_ObjectByTime = sg::TimedSwitch<"Enable_ObjectByTime">;

void BM_BareFrame(benchmark::State& state) { sg::bench::bare_frames(state, kFrames); }
BENCHMARK(BM_BareFrame)->Iterations(kFrames);

// Each switch waits a day of game time to show an object of its own.
void BM_FrameWithWaitingSwitches(benchmark::State& state) {
  sg::Game g;
  sg::install_presentation(g);
  for (int i = 0; i < kSwitches; ++i) {
    sg::SceneObject& shown = g.create_object("Shown" + std::to_string(i));
    shown.set_active(false);
    sg::SceneObject& o = g.create_object("Switch" + std::to_string(i));
    o.set_active(false);
    Enable_ObjectByTime& s = o.add<Enable_ObjectByTime>();
    s.lifeTime = 86'400;
    s.ItemToDisable = &shown;
    o.set_active(true);
  }
  for (int i = 0; i < kSettle; ++i) g.step(kFrame);
  std::vector<double> times;
  times.reserve(kFrames);
  for (auto _ : state) {
    timespec a{}, b{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
    g.step(kFrame);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
    times.push_back(static_cast<double>(b.tv_sec - a.tv_sec) +
                    static_cast<double>(b.tv_nsec - a.tv_nsec) * 1e-9);
  }
  if (g.routines().count() != static_cast<size_t>(kSwitches))
    state.SkipWithError("the switches are not all waiting");
  std::sort(times.begin(), times.end());
  state.counters["median_us"] = times[times.size() / 2] * 1e6;
  state.counters["worst_us"] = times.back() * 1e6;
}
BENCHMARK(BM_FrameWithWaitingSwitches)->Iterations(kFrames);

}  // namespace

BENCHMARK_MAIN();
