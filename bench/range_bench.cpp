// A steady frame of the game's Range scene, as the headless runner steps it, with the heap
// allocations it makes counted by a replaced global operator new: a steady frame allocates nothing,
// and the benchmark reports an error (which fails scripts/bench.sh) when one does.
// The baseline is the frame of a game with the same services and no scene.
#include <benchmark/benchmark.h>

#include "platform/presentation/presentation.hpp"
#include "platform/runtime/game.hpp"
#include "support/counting_new.hpp"

namespace sg {
namespace {

constexpr float kFrame = 1 / 60.0f;  // s
constexpr int kSettleFrames = 600;   // ten seconds: the range's first moments are over

std::unique_ptr<Game> range() {
  Game::Options o;
  o.game_dir = SG_SOURCE_DIR "/game";
  auto g = std::make_unique<Game>(o);
  install_presentation(*g);
  if (!g->open_scene("Range")) return nullptr;
  for (int i = 0; i < kSettleFrames; ++i) g->step(kFrame);
  return g;
}

// Steps the game and counts what its frames allocate; any allocation fails the benchmark.
void count_allocations(benchmark::State& state, Game& g) {
  size_t before = counting_new::allocations.load(), bytes = counting_new::bytes.load();
  for (auto _ : state) g.step(kFrame);
  // Both read before the counters are set: setting one allocates.
  size_t allocations = counting_new::allocations.load() - before;
  bytes = counting_new::bytes.load() - bytes;
  double frames = static_cast<double>(state.iterations());
  state.counters["allocs"] = static_cast<double>(allocations) / frames;
  state.counters["bytes"] = static_cast<double>(bytes) / frames;
  if (allocations > 0) state.SkipWithError("a steady frame allocated");
}

void BM_RangeFrame(benchmark::State& state) {
  auto g = range();
  if (!g) return state.SkipWithError("the Range scene did not load");
  count_allocations(state, *g);
  state.counters["objects"] = static_cast<double>(g->object_count());
}
BENCHMARK(BM_RangeFrame)->Unit(benchmark::kMicrosecond);

void BM_EmptyFrame(benchmark::State& state) {
  Game g;
  install_presentation(g);
  for (int i = 0; i < kSettleFrames; ++i) g.step(kFrame);
  count_allocations(state, g);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sg

BENCHMARK_MAIN();
