// Spawning and destroying a 10-object template, and the size of a bare object, with the bytes
// allocated counted by a replaced global operator new.
#include <benchmark/benchmark.h>

#include "platform/runtime/game.hpp"
#include "support/counting_new.hpp"

namespace {

constexpr float kFrame = 1 / 60.0f;  // s

struct Part : sg::Component {
  float health = 100;
  void on_frame() { health -= 0.0f; }
};

sg::Template ten_objects() {
  sg::Template t;
  t.root.name = "Enemy";
  t.root.with<Part>();
  for (int i = 0; i < 9; ++i) t.root.child("Part" + std::to_string(i)).with<Part>();
  return t;
}

void BM_SpawnAndDestroyTenObjects(benchmark::State& state) {
  sg::Game g;
  sg::Template t = ten_objects();
  g.destroy(g.spawn(t, {}, {}));  // warm the game's lists
  g.step(kFrame);
  size_t bytes = 0, allocs = 0;
  for (auto _ : state) {
    size_t b0 = counting_new::bytes.load(), a0 = counting_new::allocations.load();
    sg::SceneObject& o = g.spawn(t, {1, 2, 3}, sg::Quat::identity());
    g.destroy(o);
    g.step(kFrame);
    bytes += counting_new::bytes.load() - b0;
    allocs += counting_new::allocations.load() - a0;
  }
  state.counters["bytes"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SpawnAndDestroyTenObjects);

// The baseline for the spawn: a frame with nothing in it.
void BM_EmptyFrame(benchmark::State& state) {
  sg::Game g;
  for (auto _ : state) g.step(kFrame);
}
BENCHMARK(BM_EmptyFrame);

// What one object with a transform and no components costs: its size (it sits in the game's object
// memory, `sizeof` bytes with no header; chunks of that memory are reused from earlier games), and
// the further heap bytes it keeps (its share of the game's lists, its handle anchor).
void BM_BareObject(benchmark::State& state) {
  constexpr int kObjects = 10'000;
  size_t kept = 0;
  for (auto _ : state) {
    sg::Game g;
    ptrdiff_t before = counting_new::live.load();
    for (int i = 0; i < kObjects; ++i) g.create_object("Object");
    kept += static_cast<size_t>(counting_new::live.load() - before);
  }
  double per_object = static_cast<double>(kept) / static_cast<double>(state.iterations()) / kObjects;
  state.counters["sizeof"] = static_cast<double>(sizeof(sg::SceneObject));
  state.counters["heap_bytes"] = per_object;
}
BENCHMARK(BM_BareObject)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
