// Every-frame dispatch against a bare loop of virtual calls over the same objects.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/runtime/game.hpp"

namespace {

constexpr int kCount = 10'000;
constexpr float kFrame = 1 / 60.0f;  // s

// The baseline calls a virtual function on the very components the frame dispatches to, so both
// walk the same memory.
struct VirtualTick {
  virtual ~VirtualTick() = default;
  virtual void tick() = 0;
};

struct Ticker : sg::Component, VirtualTick {
  int ticks = 0;
  void on_frame() { ++ticks; }
  void tick() override { ++ticks; }
};
struct Idle : sg::Component {
  int value = 0;
};

void fill(sg::Game& g, bool hooked) {
  for (int i = 0; i < kCount; ++i) {
    sg::SceneObject& o = g.create_object("O");
    if (hooked) {
      o.add<Ticker>();
    } else {
      o.add<Idle>();
    }
  }
  g.step(kFrame);  // first frames out of the way
}

void BM_BareVirtualLoop(benchmark::State& state) {
  sg::Game g;
  fill(g, true);
  std::vector<VirtualTick*> list;
  g.visit([&](sg::SceneObject& o) { list.push_back(o.get<Ticker>()); });
  for (auto _ : state) {
    for (VirtualTick* v : list) v->tick();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_BareVirtualLoop);

// A whole frame: the every-frame pass over 10,000 hooked components plus the frame's fixed costs.
void BM_FrameWithHookedComponents(benchmark::State& state) {
  sg::Game g;
  fill(g, true);
  for (auto _ : state) g.step(kFrame);
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_FrameWithHookedComponents);

// Components without the hook cost a frame nothing: compare with an empty game.
void BM_FrameWithIdleComponents(benchmark::State& state) {
  sg::Game g;
  fill(g, false);
  for (auto _ : state) g.step(kFrame);
}
BENCHMARK(BM_FrameWithIdleComponents);

void BM_FrameEmptyGame(benchmark::State& state) {
  sg::Game g;
  for (auto _ : state) g.step(kFrame);
}
BENCHMARK(BM_FrameEmptyGame);

}  // namespace

BENCHMARK_MAIN();
