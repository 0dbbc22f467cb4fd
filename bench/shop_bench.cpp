// The shop's locks against their baselines in the same run.
//
// Goal: a shop screen of 50 lock buttons, each checking its flag every frame, costs under 0.05 ms a
// frame for the locks: the frame with them less the same screen's frame without them. The bare
// baseline does the locks' work (50 store reads by key, 50 usable flags set) with nothing around it.
#include <benchmark/benchmark.h>

#include "platform/runtime/game.hpp"
#include "support/lock_buttons.hpp"

namespace {

constexpr float kFrame = 1 / 60.0f;  // s

void frames(benchmark::State& state, bool locked) {
  auto g = sg::bench::lock_button_screen(locked);
  for (auto _ : state) g->step(kFrame);
}

void BM_ShopScreen_50LockButtons(benchmark::State& state) { frames(state, true); }
void BM_ShopScreen_50ButtonsWithoutLocks(benchmark::State& state) { frames(state, false); }
void BM_BareFlagReads_50(benchmark::State& state) { sg::bench::bare_flag_reads(state); }

BENCHMARK(BM_ShopScreen_50LockButtons)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShopScreen_50ButtonsWithoutLocks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareFlagReads_50)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
