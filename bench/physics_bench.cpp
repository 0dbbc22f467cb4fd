// Physics speed: exact ray casts against Bullet's own ray test on the same scene, the cost of a step
// with many statics, and overlap spheres in a large scene.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "platform/physics/physics.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/physics/rigid_body.hpp"
#include "platform/runtime/game.hpp"

namespace sg {
namespace {

/// Bullet's own closest-ray test (inexact on long rays) with the same filter and hit as the game's
/// query fills: the baseline. The scenes here hold statics only, synced once when built, so a hit
/// is always a collider and no pose needs syncing.
std::optional<RaycastHit> bullet_raycast(Physics& ph, Vec3 origin, Vec3 dir, float max_distance,
                                         uint32_t layer_mask = kAllLayers) {
  Vec3 to = origin + dir.normalized() * max_distance;
  struct Callback : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    uint32_t mask = kAllLayers;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      return !is_trigger_object(o) && ((mask >> layer_of(o)) & 1u);
    }
  } cb(to_bt(origin), to_bt(to));
  cb.mask = layer_mask;
  ph.world().world.rayTest(to_bt(origin), to_bt(to), cb);
  if (!cb.hasHit()) return std::nullopt;
  RaycastHit h;
  h.point = from_bt(cb.m_hitPointWorld);
  h.normal = from_bt(cb.m_hitNormalWorld);
  h.distance = cb.m_closestHitFraction * max_distance;
  h.collider = collider_of(cb.m_collisionObject);
  if (h.collider) h.transform = &h.collider->transform();
  return h;
}

constexpr float kArea = 1500;       // side of the square the scene covers, units
constexpr float kRayLength = 1500;  // a long sniper shot, units

/// A game with `n` static colliders of mixed kinds (boxes, spheres, capsules, mesh cubes).
std::unique_ptr<Game> scene(int n, float area = kArea) {
  auto g = std::make_unique<Game>();
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> pos(-area / 2, area / 2), unit(0, 1), ang(0, 360);
  for (int i = 0; i < n; ++i) {
    Template t;
    switch (i % 4) {
      case 0:
        t.root.with<BoxCollider>([&](BoxCollider& c) {
          c.size = {1 + 4 * unit(rng), 1 + 3 * unit(rng), 0.2f + unit(rng)};
        });
        break;
      case 1:
        t.root.with<SphereCollider>([&](SphereCollider& c) { c.radius = 0.3f + 2 * unit(rng); });
        break;
      case 2:
        t.root.with<CapsuleCollider>([&](CapsuleCollider& c) { c.radius = 0.4f, c.height = 1.8f; });
        break;
      case 3:
        t.root.with<MeshCollider>([](MeshCollider& c) { c.mesh = "builtin:cube"; });
        break;
    }
    g->spawn(t, {pos(rng), 3 * unit(rng), pos(rng)}, Quat::euler(0, ang(rng), 0));
  }
  physics_of(*g).sync_transforms();
  return g;
}

struct Ray {
  Vec3 origin, dir;
};
std::vector<Ray> rays(size_t count, float area = kArea) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> pos(-area / 2, area / 2), unit(0, 1);
  std::vector<Ray> out;
  for (size_t i = 0; i < count; ++i) {
    Vec3 from{pos(rng), 1.5f, pos(rng)};
    Vec3 dir = Vec3{unit(rng) - 0.5f, (unit(rng) - 0.5f) * 0.01f, unit(rng) - 0.5f}.normalized();
    out.push_back({from, dir});
  }
  return out;
}

template <bool Exact>
void ray_bench(benchmark::State& state) {
  auto g = scene(static_cast<int>(state.range(0)));
  Physics& ph = physics_of(*g);
  auto rs = rays(4096);
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Ray& r = rs[i++ & 4095];
    auto h =
        Exact ? ph.raycast(r.origin, r.dir, kRayLength) : bullet_raycast(ph, r.origin, r.dir, kRayLength);
    hits += h.has_value();
    benchmark::DoNotOptimize(h);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

/// Exact rays (the game's query).
void BM_ExactRaycast(benchmark::State& state) { ray_bench<true>(state); }
/// Bullet's own closest-ray test on the same scene (the baseline; inexact on long rays).
void BM_BulletRaycast(benchmark::State& state) { ray_bench<false>(state); }
BENCHMARK(BM_ExactRaycast)->Arg(1000)->Arg(10000);
BENCHMARK(BM_BulletRaycast)->Arg(1000)->Arg(10000);

/// Body `i` of a benchmark's hundred: a unit box or a ball of unit diameter, 1 kg.
Template body(int i) {
  Template t;
  if (i % 2)
    t.root.with<SphereCollider>([](SphereCollider& c) { c.radius = 0.5f; });
  else
    t.root.with<BoxCollider>([](BoxCollider& c) { c.size = {1, 1, 1}; });
  t.root.with<RigidBody>([](RigidBody& b) { b.mass = 1; });
  return t;
}

/// One physics step with `range(0)` statics and 100 dynamic bodies falling and bouncing among them.
void BM_PhysicsStep(benchmark::State& state) {
  auto g = scene(static_cast<int>(state.range(0)));
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> pos(-50, 50), unit(0, 1);
  Template ground;
  ground.root.with<BoxCollider>([](BoxCollider& c) { c.size = {kArea, 1, kArea}; });
  g->spawn(ground, {0, -0.5f, 0}, {});
  for (int i = 0; i < 100; ++i) {
    g->spawn(body(i), {pos(rng), 1 + 10 * unit(rng), pos(rng)}, {});
  }
  Physics& ph = physics_of(*g);
  for (int i = 0; i < 10; ++i) ph.physics_simulate(0.02f);
  for (auto _ : state) {
    ph.physics_simulate(0.02f);
    // Keep the bodies awake and moving: a resting pile would measure nothing.
    state.PauseTiming();
    for (RigidBody* b : g->find_all_components<RigidBody>())
      if (b->transform().position().y < 1) b->set_velocity({unit(rng) - 0.5f, 8, unit(rng) - 0.5f});
    state.ResumeTiming();
  }
  state.counters["pairs"] = static_cast<double>(ph.stats().broadphase_pairs);
}
BENCHMARK(BM_PhysicsStep)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

/// One physics step with `range(0)` statics and a pile of 100 bodies (boxes and balls, 5 x 5 x 4)
/// resting on the ground inside a bin of four static walls: every body touches its neighbours,
/// and the pile touches the ground and the walls. The bodies are kept awake (a resting body falls
/// asleep after two seconds and a step would then skip it).
void BM_PhysicsStepPile(benchmark::State& state) {
  auto g = scene(static_cast<int>(state.range(0)));
  constexpr int kSide = 5, kLayers = 4;
  constexpr float kGap = 1.01f;           // units between body centres
  constexpr float kInner = kSide * kGap;  // inside width of the bin
  auto wall = [&](Vec3 at, Vec3 size) {
    Template t;
    t.root.with<BoxCollider>([&](BoxCollider& c) { c.size = size; });
    g->spawn(t, at, {});
  };
  wall({0, -0.5f, 0}, {kArea, 1, kArea});  // the ground
  for (float side : {-1.0f, 1.0f}) {
    wall({side * (kInner / 2 + 0.5f), 2, 0}, {1, 4, kInner + 2});
    wall({0, 2, side * (kInner / 2 + 0.5f)}, {kInner + 2, 4, 1});
  }
  std::vector<RigidBody*> bodies;
  for (int i = 0; i < kSide * kSide * kLayers; ++i) {
    int x = i % kSide, z = i / kSide % kSide, y = i / (kSide * kSide);
    Vec3 at{(static_cast<float>(x) - (kSide - 1) / 2.0f) * kGap, 0.5f + static_cast<float>(y) * kGap,
            (static_cast<float>(z) - (kSide - 1) / 2.0f) * kGap};
    bodies.push_back(g->spawn(body(i), at, {}).get<RigidBody>());
  }
  Physics& ph = physics_of(*g);
  for (int i = 0; i < 50; ++i) ph.physics_simulate(0.02f);  // a second to settle
  int n = 0;
  for (auto _ : state) {
    ph.physics_simulate(0.02f);
    if (++n % 50 == 0) {
      state.PauseTiming();
      for (RigidBody* b : bodies) b->set_velocity(b->velocity());  // wakes it, as it is
      state.ResumeTiming();
    }
  }
  float top = 0;
  for (RigidBody* b : bodies) top = std::max(top, b->transform().position().y);
  if (top > kLayers * kGap + 1) state.SkipWithError("the pile flew apart");
  if (top < 1) state.SkipWithError("the pile fell through the ground");
  state.counters["pairs"] = static_cast<double>(ph.stats().broadphase_pairs);
}
BENCHMARK(BM_PhysicsStepPile)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

/// An overlap sphere of radius 5 (an explosion) at random places, in a scene whose area grows with
/// the number of colliders (the same density, so about as many found each time).
void BM_OverlapSphere(benchmark::State& state) {
  float area = kArea * std::sqrt(static_cast<float>(state.range(0)) / 10000.0f);
  auto g = scene(static_cast<int>(state.range(0)), area);
  Physics& ph = physics_of(*g);
  auto rs = rays(4096, area);
  size_t i = 0, found = 0;
  for (auto _ : state) {
    auto hits = ph.overlap_sphere(rs[i++ & 4095].origin, 5);
    found += hits.size();
    benchmark::DoNotOptimize(hits);
  }
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OverlapSphere)->Arg(1000)->Arg(10000);

/// The same query answered by testing every collider's bounds: what a linear cost looks like.
void BM_OverlapSphereLinearScan(benchmark::State& state) {
  float area = kArea * std::sqrt(static_cast<float>(state.range(0)) / 10000.0f);
  auto g = scene(static_cast<int>(state.range(0)), area);
  auto all = g->find_all_components<Collider>();
  auto rs = rays(4096, area);
  size_t i = 0;
  for (auto _ : state) {
    Vec3 c = rs[i++ & 4095].origin;
    std::vector<Collider*> hits;
    for (Collider* col : all)
      if (distance(col->closest_point_on_bounds(c), c) <= 5) hits.push_back(col);
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_OverlapSphereLinearScan)->Arg(1000)->Arg(10000);

}  // namespace
}  // namespace sg

BENCHMARK_MAIN();
