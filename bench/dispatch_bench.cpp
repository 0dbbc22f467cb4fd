// Every-frame dispatch against a bare loop of virtual calls over the same objects.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/runtime/game.hpp"

namespace {

constexpr int kCount = 10'000;
constexpr int kKinds = 4;            // classes of hooked component, dealt out in turn
constexpr float kFrame = 1 / 60.0f;  // s

// The baseline calls a virtual function on the very components the frame dispatches to, so both
// walk the same memory and meet the same sequence of classes. With four overrides the compiler
// cannot turn the call into a direct one (with a single override in this unit it did, and the
// "virtual" loop measured an inlined increment); the loop's call is `call *` through the table.
struct VirtualTick {
  virtual ~VirtualTick() = default;
  virtual void tick() = 0;
};

template <int K>
struct Ticker : sg::Component, VirtualTick {
  int ticks = 0;
  void on_frame() { ticks += K; }
  void tick() override { ticks += K; }
};
struct Idle : sg::Component {
  int value = 0;
};

void fill(sg::Game& g, bool hooked) {
  for (int i = 0; i < kCount; ++i) {
    sg::SceneObject& o = g.create_object("O");
    if (!hooked) {
      o.add<Idle>();
      continue;
    }
    switch (i % kKinds) {
      case 0:
        o.add<Ticker<1>>();
        break;
      case 1:
        o.add<Ticker<2>>();
        break;
      case 2:
        o.add<Ticker<3>>();
        break;
      default:
        o.add<Ticker<4>>();
        break;
    }
  }
  g.step(kFrame);  // first frames out of the way
}

std::vector<VirtualTick*> tickers(sg::Game& g) {
  std::vector<VirtualTick*> list;
  g.visit([&](sg::SceneObject& o) {
    if (auto* t = o.get<Ticker<1>>()) list.push_back(t);
    if (auto* t = o.get<Ticker<2>>()) list.push_back(t);
    if (auto* t = o.get<Ticker<3>>()) list.push_back(t);
    if (auto* t = o.get<Ticker<4>>()) list.push_back(t);
  });
  return list;
}

/// The sum of every ticker's count: each call adds its class's number, so a loop that skipped or
/// merged calls would not reach the expected total.
long total(sg::Game& g) {
  long sum = 0;
  g.visit([&](sg::SceneObject& o) {
    if (auto* t = o.get<Ticker<1>>()) sum += t->ticks;
    if (auto* t = o.get<Ticker<2>>()) sum += t->ticks;
    if (auto* t = o.get<Ticker<3>>()) sum += t->ticks;
    if (auto* t = o.get<Ticker<4>>()) sum += t->ticks;
  });
  return sum;
}

/// What one pass over every ticker adds to the total.
constexpr long kPerPass = static_cast<long>(kCount / kKinds) * (1 + 2 + 3 + 4);

void check_calls(benchmark::State& state, sg::Game& g, long passes) {
  if (total(g) != passes * kPerPass) state.SkipWithError("a call was not made");
}

void BM_BareVirtualLoop(benchmark::State& state) {
  sg::Game g;
  fill(g, true);
  std::vector<VirtualTick*> list = tickers(g);
  long before = total(g);
  for (auto _ : state) {
    for (VirtualTick* v : list) v->tick();
    benchmark::ClobberMemory();
  }
  if (total(g) - before != static_cast<long>(state.iterations()) * kPerPass)
    state.SkipWithError("a virtual call was not made");
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_BareVirtualLoop);

// A whole frame: the every-frame pass over 10,000 hooked components plus the frame's fixed costs.
void BM_FrameWithHookedComponents(benchmark::State& state) {
  sg::Game g;
  fill(g, true);
  for (auto _ : state) g.step(kFrame);
  check_calls(state, g, static_cast<long>(state.iterations()) + 1);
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
