// Spawning and destroying a 10-object template, and the size of a bare object, with the bytes
// allocated counted by a replaced global operator new.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/runtime/game.hpp"

namespace {
std::atomic<size_t> g_bytes{0};
std::atomic<size_t> g_allocs{0};
std::atomic<ptrdiff_t> g_live{0};  // bytes held now, as the allocator counts them
}  // namespace

void* operator new(std::size_t n) {
  g_bytes.fetch_add(n, std::memory_order_relaxed);
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) {
    g_live.fetch_add(static_cast<ptrdiff_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
  }
  throw std::bad_alloc();
}
namespace {
void release(void* p) {
  if (!p) return;
  g_live.fetch_sub(static_cast<ptrdiff_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}
}  // namespace
// The replaced operator new takes its memory from malloc, so free is the matching release; the
// compiler cannot see that replacement and warns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
#pragma GCC diagnostic pop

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
    size_t b0 = g_bytes.load(), a0 = g_allocs.load();
    sg::SceneObject& o = g.spawn(t, {1, 2, 3}, sg::Quat::identity());
    g.destroy(o);
    g.step(kFrame);
    bytes += g_bytes.load() - b0;
    allocs += g_allocs.load() - a0;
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
    ptrdiff_t before = g_live.load();
    for (int i = 0; i < kObjects; ++i) g.create_object("Object");
    kept += static_cast<size_t>(g_live.load() - before);
  }
  double per_object = static_cast<double>(kept) / static_cast<double>(state.iterations()) / kObjects;
  state.counters["sizeof"] = static_cast<double>(sizeof(sg::SceneObject));
  state.counters["heap_bytes"] = per_object;
}
BENCHMARK(BM_BareObject)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
