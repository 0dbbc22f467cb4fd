// The bullet-time kit's costs against baselines in the same run:
// - a physics step of 100 tracked bullets in flight, each testing its stretch and the detection range
//   ahead, against the same 100 detection rays cast bare;
// - handing out and taking back copies of a 10-object template through the pool, against spawning
//   and destroying them.
// Read the _median rows of interleaved repetitions:
//   bullettime_bench --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/kits/bullettime/action_bullet.hpp"
#include "platform/kits/bullettime/action_camera.hpp"
#include "platform/kits/bullettime/action_preset.hpp"
#include "platform/kits/pool/object_pool.hpp"
#include "platform/physics/physics.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/runtime/game.hpp"

namespace {

constexpr float kFrame = 1 / 60.0f;  // s
constexpr int kBullets = 100;
constexpr float kDetection = 40;  // units, the tracked bullet's default detection range

/// A field of static boxes with a lane of 100 bullets: each bullet has a box 30 units ahead (inside
/// its detection range, beyond one step's stretch), so every detection ray hits something.
struct Field {
  sg::Game game;
  sg::Physics& physics = sg::physics_of(game);
  std::vector<sg::Vec3> starts;
  std::vector<sg::ActionBullet*> bullets;

  explicit Field(bool with_bullets) {
    for (int i = 0; i < kBullets; ++i) {
      sg::Vec3 p{float(i % 10) * 4, float(i / 10) * 4, 0};
      starts.push_back(p);
      sg::SceneObject& box = game.create_object("Box");
      box.transform().set_position(p + sg::Vec3{0, 0, 30});
      box.add<sg::BoxCollider>();
    }
    for (int i = 0; i < 900; ++i) {  // the rest of a level, off the lanes
      sg::SceneObject& box = game.create_object("Scenery");
      box.transform().set_position({float(i % 30) * 5 - 60, -5 - float(i / 30), float(i % 7) * 20});
      box.add<sg::BoxCollider>();
    }
    if (!with_bullets) return;
    // An action camera with a preset, so every bullet looks for a target each step.
    sg::SceneObject& cam = game.create_object("ActionCamera");
    cam.add<sg::Camera>();
    auto& ac = cam.add<sg::ActionCamera>();
    auto& preset = game.create_object("Preset").add<sg::ActionPreset>();
    ac.presets.push_back(sg::KindRef<sg::ActionPreset>(sg::Handle<sg::ActionPreset>(&preset)));
    auto round = std::make_shared<sg::Template>();
    round->name = round->root.name = "Round";
    round->root.with<sg::ActionBullet>([](sg::ActionBullet& b) {
      b.layerMask.bits = sg::kAllLayers;
      b.lifeTime = 1e9f;
    });
    for (const sg::Vec3& p : starts) {
      sg::SceneObject* b = sg::pool_of(game).acquire(round, p, {});
      bullets.push_back(b->get<sg::ActionBullet>());
    }
    game.step(kFrame);  // first frames: launched
    game.time().in_physics_step = true;
  }
};

// The bullets' work of one physics step: each moves back to its start (so the field stays the same
// from one iteration to the next) and runs its step: one ray over the stretch and the range ahead.
void BM_TrackedBulletsStep(benchmark::State& state) {
  Field f(true);
  for (auto _ : state) {
    for (size_t i = 0; i < f.bullets.size(); ++i) {
      f.bullets[i]->transform().set_position(f.starts[i]);
      f.bullets[i]->on_physics_step();
    }
    benchmark::ClobberMemory();
  }
  if (f.bullets.front()->targetSeen || !f.bullets.front()->flying)
    state.SkipWithError("the bullets changed state");
}
BENCHMARK(BM_TrackedBulletsStep);

// The baseline: the same 100 detection rays, cast bare.
void BM_DetectionRaysBare(benchmark::State& state) {
  Field f(false);
  for (auto _ : state) {
    for (const sg::Vec3& p : f.starts) {
      auto hit = f.physics.raycast(p, {0, 0, 1}, kDetection);
      benchmark::DoNotOptimize(hit);
    }
  }
}
BENCHMARK(BM_DetectionRaysBare);

constexpr int kCopies = 32;  // copies handed out at once per frame

/// The spawn benchmark's template: ten objects, each with a component that has an every-frame moment.
struct Part : sg::Component {
  float health = 100;
  void on_frame() { health -= 0.0f; }
};

std::shared_ptr<sg::Template> ten_objects() {
  auto t = std::make_shared<sg::Template>();
  t->name = t->root.name = "Effect";
  t->root.with<Part>();
  for (int i = 0; i < 9; ++i) t->root.child("Part" + std::to_string(i)).with<Part>();
  return t;
}

void BM_PoolAcquireRelease(benchmark::State& state) {
  sg::Game g;
  auto t = ten_objects();
  sg::ObjectPool& pool = sg::pool_of(g);
  std::vector<sg::SceneObject*> out(kCopies);
  for (auto _ : state) {
    for (auto& o : out) o = pool.acquire(t, {1, 2, 3}, sg::Quat::identity());
    for (auto* o : out) pool.release(*o);
    g.step(kFrame);
  }
  state.counters["made"] = static_cast<double>(pool.stats().made);
}
BENCHMARK(BM_PoolAcquireRelease);

void BM_SpawnDestroy(benchmark::State& state) {
  sg::Game g;
  auto t = ten_objects();
  std::vector<sg::SceneObject*> out(kCopies);
  for (auto _ : state) {
    for (auto& o : out) o = &g.spawn(*t, {1, 2, 3}, sg::Quat::identity());
    for (auto* o : out) g.destroy(*o);
    g.step(kFrame);
  }
}
BENCHMARK(BM_SpawnDestroy);

}  // namespace

BENCHMARK_MAIN();
