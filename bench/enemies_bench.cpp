// Two costs of the enemies and explosives:
//
// - 200 wandering enemies on character controllers: their every-frame work alone (each Enemy's
//   frame: decision, ground check, turn, controller move), and whole frames of the game with them
//   walking against the same frames with them standing switched off; the difference is their share of
//   a frame (a 60 fps frame has 16.7 ms).
// - An explosion among 1,000 colliders (half of them rigid bodies) against its own parts alone: the
//   overlap-sphere query plus the three messages it sends to each collider's object and ancestors.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "enemies/damage.hpp"
#include "enemies/enemy.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/rigid_body.hpp"
#include "platform/runtime/game.hpp"

namespace {

constexpr float kFrame = 1 / 60.0f;
constexpr int kEnemies = 200;

/// A ground wide enough for every goal an enemy draws, and 200 enemies in a block on it.
struct Crowd {
  sg::Game game;
  std::vector<sg::Enemy*> enemies;
  Crowd() {
    sg::SceneObject& ground = game.create_object("Ground");
    ground.transform().set_position({0, -0.5f, 0});
    auto& box = ground.add<sg::BoxCollider>();
    box.size = {1000, 1, 1000};
    box.refresh();
    sg::Template t;
    t.name = t.root.name = "Soldier";
    t.root.tag = "Enemy";
    t.root.with<sg::CharacterController>([](sg::CharacterController& c) { c.center = {0, 1, 0}; });
    t.root.with<sg::Enemy>();
    for (int i = 0; i < kEnemies; ++i) {
      sg::SceneObject& o =
          game.spawn(t, {static_cast<float>(i % 20) * 3 - 30, 0.05f, static_cast<float>(i / 20) * 3}, {});
      enemies.push_back(o.get<sg::Enemy>());
    }
    // Settle: every enemy has had its first frame, landed and chosen a goal.
    for (int i = 0; i < 30; ++i) game.step(kFrame);
  }
  double walked() const {
    double d = 0;
    for (const sg::Enemy* e : enemies) d += e->transform().position().length();
    return d;
  }
};

void BM_EnemiesFrameWork(benchmark::State& state) {
  Crowd c;
  const double before = c.walked();
  for (auto _ : state)
    for (sg::Enemy* e : c.enemies) e->on_frame();
  if (c.walked() == before) state.SkipWithError("the enemies did not move");
}
BENCHMARK(BM_EnemiesFrameWork)->Unit(benchmark::kMicrosecond);

void BM_FrameWithEnemiesWalking(benchmark::State& state) {
  Crowd c;
  const double before = c.walked();
  for (auto _ : state) c.game.step(kFrame);
  if (c.walked() == before) state.SkipWithError("the enemies did not move");
}
BENCHMARK(BM_FrameWithEnemiesWalking)->Unit(benchmark::kMicrosecond);

// The baseline of the one above: the same world and controllers, the enemies switched off.
void BM_FrameWithEnemiesOff(benchmark::State& state) {
  Crowd c;
  for (sg::Enemy* e : c.enemies) e->set_enabled(false);
  for (auto _ : state) c.game.step(kFrame);
}
BENCHMARK(BM_FrameWithEnemiesOff)->Unit(benchmark::kMicrosecond);

/// What the blast reaches: it takes the three messages and keeps the last amount.
struct Struck : sg::Component {
  float last = -1;
  void Damage(float a) { last = a; }
  void PlayerDamage(float a) { last = a; }
  void Shake(float a) { last = a; }
  static void describe(sg::ClassBuilder<Struck>& c) {
    c.action("Damage", &Struck::Damage)
        .action("PlayerDamage", &Struck::PlayerDamage)
        .action("Shake", &Struck::Shake);
  }
};

/// 1,000 boxes on a 32 x 32 grid 1.25 apart, every other one a rigid body, each with a receiver; an
/// explosion of radius 5 in the middle reaches about fifty of them.
struct Field {
  sg::Game game;
  sg::Explosion2* blast = nullptr;
  std::vector<Struck*> struck;
  static constexpr sg::Vec3 kCentre{20, 0, 20};
  Field() {
    sg::physics_of(game).set_gravity({0, 0, 0});
    for (int i = 0; i < 1000; ++i) {
      sg::SceneObject& o = game.create_object("Box");
      o.transform().set_position({static_cast<float>(i % 32) * 1.25f, 0, static_cast<float>(i / 32) * 1.25f});
      o.add<sg::BoxCollider>();
      if (i % 2) o.add<sg::RigidBody>();
      struck.push_back(&o.add<Struck>());
    }
    // No frame is stepped, so its first frame (blast, sound, removal) never comes: the benchmark
    // calls the blast itself.
    sg::SceneObject& b = game.create_object("Blast");
    b.transform().set_position(kCentre);
    blast = &b.add<sg::Explosion2>();
    blast->explosionRadius = 5;
  }
  size_t reached() const {
    size_t n = 0;
    for (const Struck* s : struck) n += s->last >= 0;
    return n;
  }
};

void BM_ExplosionAmong1000Colliders(benchmark::State& state) {
  Field f;
  for (auto _ : state) f.blast->Explode();
  state.counters["reached"] = static_cast<double>(f.reached());
  if (f.reached() < 20) state.SkipWithError("the blast reached too little");
}
BENCHMARK(BM_ExplosionAmong1000Colliders)->Unit(benchmark::kMicrosecond);

// The baseline: the explosion's query and its messages, nothing else.
void BM_OverlapQueryAndMessagesAlone(benchmark::State& state) {
  Field f;
  const sg::Name damage("Damage"), player_damage("PlayerDamage"), shake("Shake");
  sg::Physics& physics = sg::physics_of(f.game);
  sg::QueryOptions q;
  q.hit_triggers = true;
  for (auto _ : state) {
    for (sg::Collider* c : physics.overlap_sphere(Field::kCentre, 5, q)) {
      sg::SceneObject& o = c->object();
      o.send_message(damage, 1.0f, true);
      o.send_message(player_damage, 1.0f, true);
      o.send_message(shake, 1.0f, true);
    }
  }
  state.counters["reached"] = static_cast<double>(f.reached());
  if (f.reached() < 20) state.SkipWithError("the query reached too little");
}
BENCHMARK(BM_OverlapQueryAndMessagesAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
