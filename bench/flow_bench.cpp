// The level managers against reading the tag counts alone, in the same run.
//
// Goal: a frame's checks of an outcome manager over 1,000 tagged objects cost at most 2x counting the
// objects of its three tags.
#include <benchmark/benchmark.h>

#include "flow/level_outcome.hpp"
#include "platform/runtime/game.hpp"

namespace {

using GameManager_2 = sg::OutcomeManager<"GameManager_2">;

constexpr float kFrame = 1.0f / 60;
constexpr int kTagged = 1000;

/// A level with one player, one object to keep and the rest to destroy, and a manager.
struct Level {
  sg::Game game;
  GameManager_2* manager = nullptr;
  Level() {
    for (int i = 0; i < kTagged; ++i) {
      sg::SceneObject& o = game.create_object("Tagged");
      o.set_tag(i == 0 ? "Player" : i == 1 ? "Game_Over" : "Game_Win");
    }
    manager = &game.create_object("Manager").add<GameManager_2>();
    game.step(kFrame);  // the manager's first frame
  }
};

void TagCountsAlone(benchmark::State& state) {
  Level l;
  for (auto _ : state) {
    size_t n = l.game.count_with_tag("Player") + l.game.count_with_tag("Game_Over") +
               l.game.count_with_tag("Game_Win");
    benchmark::DoNotOptimize(n);
  }
}

void ManagerChecks(benchmark::State& state) {
  Level l;
  for (auto _ : state) {
    l.manager->on_frame();
    benchmark::ClobberMemory();
  }
}

BENCHMARK(TagCountsAlone);
BENCHMARK(ManagerChecks);

}  // namespace

BENCHMARK_MAIN();
