// 1,000 bullets in flight: the frame's bullet work against the cost of their 1,000 ray casts alone.
// The bullet work is the frame with bullets less the same frame without them. All run over the
// same field of static boxes with the same rays (each bullet's position, forward axis and frame
// length); the bullets never hit, so every frame is a full flight step. The same bullets casting
// nothing show the part of their work that is not the rays.
#include <benchmark/benchmark.h>

#include "core/bullet.hpp"
#include "platform/physics/physics.hpp"
#include "platform/runtime/game.hpp"

namespace sg {
namespace {

using BulletScript1 = Bullet<"BulletScript1">;

constexpr int kBullets = 1000;
constexpr int kBoxes = 1000;
constexpr float kFrame = 1 / 60.0f;
constexpr float kSpeed = 6;           // units per second: 0.1 units per frame
constexpr int kFramesPerReset = 256;  // then the bullets go back to where they started
constexpr float kField = 200;         // side of the square the bullets and boxes share, units

struct Field {
  Game game;
  std::vector<BulletScript1*> bullets;
  std::vector<Vec3> starts;

  explicit Field(bool with_bullets = true, bool rays = true) {
    Random& rnd = game.random();
    Template box;
    box.root.with<BoxCollider>([](BoxCollider& b) { b.size = {2, 2, 2}; });
    // Boxes stand above the bullets' plane: the broad phase sees them along every ray, no ray hits.
    for (int i = 0; i < kBoxes; ++i)
      game.spawn(box, {rnd.range(0.0f, kField), rnd.range(1.05f, 4.0f), rnd.range(0.0f, kField)}, {});
    Template t;
    t.root.with<BulletScript1>([rays](BulletScript1& b) {
      b.layerMask.bits = rays ? kAllLayers : 0;
      b.speed = kSpeed;
      b.maxLifeTime = 1e9f;
    });
    for (int i = 0; i < kBullets && with_bullets; ++i) {
      Vec3 p{rnd.range(0.0f, kField), 0, rnd.range(0.0f, kField - 30)};
      SceneObject& o = game.spawn(t, p, {});
      bullets.push_back(o.get<BulletScript1>());
      starts.push_back(p);
    }
    game.step(kFrame);
  }
  void reset() {
    for (size_t i = 0; i < bullets.size(); ++i) bullets[i]->transform().set_position(starts[i]);
  }
};

// Steps the field's frames, the bullets sent back to their starts every kFramesPerReset frames.
void fly(benchmark::State& state, Field& f) {
  int n = 0;
  for (auto _ : state) {
    f.game.step(kFrame);
    if (++n % kFramesPerReset == 0) {
      state.PauseTiming();
      f.reset();
      state.ResumeTiming();
    }
  }
}

void BM_BulletFrame(benchmark::State& state) {
  Field f;
  fly(state, f);
  for (auto* b : f.bullets)
    if (b->hit) state.SkipWithError("a bullet hit something; the field is not clear");
  state.SetItemsProcessed(state.iterations() * kBullets);
}

// The same frame with no bullet: what the frame costs anyway (physics step of the field, clocks).
void BM_FrameWithoutBullets(benchmark::State& state) {
  Field f(false);
  for (auto _ : state) f.game.step(kFrame);
}

// The baseline: the same 1,000 rays, ready in arrays (origin, direction, length), cast against the
// same field. Each frame's origins move on as the bullets do, so both cast the same rays; the
// bullets' frame pays for everything else (dispatch, reading and writing transforms, the clock).
void BM_RayCastsAlone(benchmark::State& state) {
  Field f;
  Physics& physics = physics_of(f.game);
  const float length = kSpeed * kFrame;
  std::vector<Vec3> starts, dirs;
  for (BulletScript1* b : f.bullets) {
    starts.push_back(b->transform().position());
    dirs.push_back(b->transform().forward());
  }
  int frame = 0;
  size_t hits = 0;
  for (auto _ : state) {
    const float travelled = length * static_cast<float>(frame);
    for (size_t i = 0; i < starts.size(); ++i) {
      auto h = physics.raycast(starts[i] + dirs[i] * travelled, dirs[i], length, kAllLayers);
      hits += h.has_value();
    }
    if (++frame == kFramesPerReset) frame = 0;
  }
  if (hits) state.SkipWithError("a ray hit something; the field is not clear");
  state.SetItemsProcessed(state.iterations() * kBullets);
}

// The same bullets with an empty layer mask: they fly and cast nothing. Less the frame without
// bullets, it is the bullets' own work, the part the frame pays beyond the rays.
void BM_BulletFrameNoRays(benchmark::State& state) {
  Field f(true, false);
  fly(state, f);
}
BENCHMARK(BM_BulletFrameNoRays)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithoutBullets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RayCastsAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sg

BENCHMARK_MAIN();
