#include "core/bullet.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/physics/physics.hpp"
#include "platform/physics/rigid_body.hpp"
#include "platform/runtime/game.hpp"
#include "support/family_members.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

using testkit::case_named;
using testkit::for_each_member;

using BulletScript1 = Bullet<"BulletScript1">;
using BulletScript_r = Bullet<"BulletScript_r">;

using sg::testkit::kFrame;

/// Records the "Damage" messages its object receives, and those sent under the name "Named".
struct DamageProbe : Component {
  std::vector<float> got, named;
  void Damage(float d) { got.push_back(d); }
  void Named(float d) { named.push_back(d); }
  static void describe(ClassBuilder<DamageProbe>& c) {
    c.action("Damage", &DamageProbe::Damage).action("Named", &DamageProbe::Named);
  }
};

/// A game with a wall whose near face stands `face` units ahead of the origin along +Z.
struct Range {
  Game game;
  SceneObject* wall = nullptr;
  std::shared_ptr<Template> hit_fx = effect("HitFx"), hit_fx2 = effect("HitFx2"), miss_fx = effect("MissFx");

  static std::shared_ptr<Template> effect(const char* name) {
    auto t = std::make_shared<Template>();
    t->root.name = name;
    return t;
  }

  SceneObject& add_wall(float face, const char* tag = "Untagged", bool body = false) {
    Template t;
    t.root.name = "Wall";
    t.root.tag = tag;
    t.root.with<BoxCollider>([](BoxCollider& b) { b.size = {20, 20, 1}; });
    t.root.with<DamageProbe>([](DamageProbe&) {});
    if (body) t.root.with<RigidBody>([](RigidBody& r) { r.use_gravity = false; });
    wall = &game.spawn(t, {0, 0, face + 0.5f}, {});
    return *wall;
  }

  template <class B>
  SceneObject& fire(std::function<void(B&)> setup = {}) {
    Template t;
    t.root.name = "Bullet";
    t.root.with<B>([&](B& b) {
      b.layerMask.bits = kAllLayers;
      b.hitEffect = hit_fx;
      b.hitEffect2 = hit_fx2;
      b.missEffect = miss_fx;
      if (setup) setup(b);
    });
    return game.spawn(t, {}, {});
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) game.step(kFrame);
  }
};

TEST(Bullet, StepsOneRayPerFrameInScaledTime) {
  struct Case {
    float time_scale;
    int frames_to_hit;  // 0: never
  };
  for (Case c : {Case{1.0f, 1}, Case{0.1f, 3}, Case{0.0f, 0}}) {
    SCOPED_TRACE(c.time_scale);
    Range r;
    r.add_wall(4.99f);  // 1000 u/s at 1/60 s covers 16.7 units; a tenth of it 1.67
    r.game.time().time_scale = c.time_scale;
    SceneObject& b = r.fire<BulletScript1>();
    Handle<SceneObject> bullet(&b);
    auto& script = *b.get<BulletScript1>();
    int frames = 0;
    for (; frames < 20 && !script.hit; ++frames) r.frames(1);
    if (c.frames_to_hit == 0) {
      EXPECT_FALSE(script.hit);
      EXPECT_EQ(b.transform().position(), Vec3{});  // a paused bullet waits where it is
      r.frames(600);                                // ...and its lifetime does not run out
      EXPECT_TRUE(bullet);
      continue;
    }
    EXPECT_EQ(frames, c.frames_to_hit);
    EXPECT_NEAR(b.transform().position().z, 4.99f, 1e-4f);  // at the wall, not beyond it
    EXPECT_FALSE(script.enabled());
  }
}

TEST(Bullet, DamageReachesTheHitObjectOnlyAndTheImpulseComesAFrameLater) {
  Range r;
  // The probe on the parent must hear nothing: messages do not go up.
  SceneObject& parent = r.game.create_object("Target");
  DamageProbe& parent_probe = parent.add<DamageProbe>();
  SceneObject& wall = r.add_wall(5, "Untagged", true);
  wall.transform().set_parent(&parent.transform());
  r.game.step(kFrame);  // the body joins the world

  // The first step runs inside the spawn, with this frame's length: it reaches the wall at once.
  SceneObject& b = r.fire<BulletScript1>([](BulletScript1& s) { s.damage = 16; });
  Handle<SceneObject> bullet(&b);
  ASSERT_TRUE(b.get<BulletScript1>()->hit);
  EXPECT_EQ(wall.get<DamageProbe>()->got, std::vector<float>{16.0f});
  EXPECT_TRUE(parent_probe.got.empty());
  RigidBody& body = *wall.get<RigidBody>();
  EXPECT_EQ(body.velocity(), Vec3{});  // nothing in the frame of the hit

  r.frames(1);
  EXPECT_NEAR(body.velocity().z, 100.0f, 1e-3f);  // forward * bulletForce / 1 kg
  // Removed 0.5 s after the impulse.
  r.frames(29);
  EXPECT_TRUE(bullet);
  r.frames(2);
  EXPECT_FALSE(bullet);
}

TEST(Bullet, LifetimeRunsInGameTime) {
  Range r;  // no wall: into the sky
  r.game.time().time_scale = 0.1f;
  Handle<SceneObject> bullet(&r.fire<BulletScript1>());
  r.frames(1780);  // 29.7 s of real time, 2.97 s of game time
  EXPECT_TRUE(bullet);
  r.frames(40);
  EXPECT_FALSE(bullet);
}

TEST(Bullet, EmptyLayerMaskHitsNothing) {
  Range r;
  r.add_wall(5);
  SceneObject& b = r.fire<BulletScript1>([](BulletScript1& s) { s.layerMask = {}; });
  r.fire<BulletScript1>([](BulletScript1& s) { s.layerMask = {}; });
  r.frames(2);
  // Reported once for the bullet object, naming it, not once per shot.
  ASSERT_EQ(r.game.log().lines().size(), 1u);
  EXPECT_EQ(r.game.log().lines()[0],
            "BulletScript1 on 'Bullet': the layer mask (layerMask) is empty, so its bullets hit nothing");
  EXPECT_FALSE(b.get<BulletScript1>()->hit);
  EXPECT_GT(b.transform().position().z, 30.0f);
  EXPECT_TRUE(r.wall->get<DamageProbe>()->got.empty());
}

TEST(Bullet, ImpactEffectsAndMessagesFollowEachBulletsRules) {
  // Where a bullet strikes a wall with a tag: the effects it leaves.
  struct Impact {
    const char* tag;
    bool hit_fx, hit_fx2, miss_fx;
  };
  // A class's rules: its impacts, and whether it sends the message name it carries or always "Damage".
  const struct Case {
    const char* name;
    std::vector<Impact> impacts;
    bool always_damage;
  } cases[] = {
      // The first kind: the hit effect on the tag, the miss effect elsewhere; its own message name.
      {"BulletScript1", {{"HitBox", true, false, false}, {"Untagged", false, false, true}}, false},
      // The second kind: both hit effects on the tag, nothing elsewhere; always "Damage".
      {"BulletScript_r", {{"HitBox", true, true, false}, {"Untagged", false, false, false}}, true},
  };
  for_each_member<Bullet, kBullets>([&]<class B>(const BulletRow& row) {
    SCOPED_TRACE(row.name);
    const Case* rule = case_named(cases, row.name);
    ASSERT_NE(rule, nullptr) << "no rules for this bullet";
    for (const Impact& c : rule->impacts) {
      SCOPED_TRACE(c.tag);
      Range r;
      r.add_wall(5, c.tag);
      r.fire<B>([](B& s) { s.damageMethodName = "Named"; });
      r.frames(1);
      EXPECT_EQ(r.game.find("HitFx") != nullptr, c.hit_fx);
      EXPECT_EQ(r.game.find("HitFx2") != nullptr, c.hit_fx2);
      SceneObject* miss = r.game.find("MissFx");
      EXPECT_EQ(miss != nullptr, c.miss_fx);
      if (miss) {
        // Off the wall along its normal, facing along the normal.
        EXPECT_NEAR(miss->transform().position().z, 4.99f, 1e-4f);
        EXPECT_NEAR(miss->transform().forward().z, -1.0f, 1e-4f);
      }
      EXPECT_EQ(r.wall->get<DamageProbe>()->got.size(), rule->always_damage ? 1u : 0u);
      EXPECT_EQ(r.wall->get<DamageProbe>()->named.size(), rule->always_damage ? 0u : 1u);
      // Effects go after their destroy time (1 s).
      r.frames(61);
      EXPECT_EQ(r.game.find("HitFx"), nullptr);
      EXPECT_EQ(r.game.find("MissFx"), nullptr);
    }
  });
}

// A destroy time of 0 or less means at once: the effect is spawned and gone with the frame of the
// hit, never kept (each shot would leak one).
TEST(Bullet, AnEffectWithNoDestroyTimeGoesWithTheFrameOfTheHit) {
  struct Spawned : Component {
    void on_created() { ++game().shared<int>(); }
  };
  for (float t : {0.0f, -1.0f}) {
    for (const char* tag : {"HitBox", "Untagged"}) {
      SCOPED_TRACE(std::string(tag) + ", destroy time " + std::to_string(t));
      Range r;
      r.hit_fx->root.with<Spawned>();
      r.miss_fx->root.with<Spawned>();
      r.add_wall(5, tag);
      r.fire<BulletScript1>([t](BulletScript1& b) { b.hitEffectDestroyTime = b.missEffectDestroyTime = t; });
      r.frames(1);
      EXPECT_EQ(r.game.shared<int>(), 1);
      EXPECT_EQ(r.game.find("HitFx"), nullptr);
      EXPECT_EQ(r.game.find("MissFx"), nullptr);
    }
  }
}

TEST(Bullet, HomingBulletDetonatesNearItsTarget) {
  Range r;
  SceneObject& target = r.game.create_object("Mark");
  target.transform().set_position({0, 0, 1});
  SceneObject& b = r.fire<BulletScript1>([](BulletScript1& s) { s.speed = 30; });  // half a unit per frame
  Handle<SceneObject> bullet(&b);
  b.get<BulletScript1>()->SetAsHoming(&target);
  r.frames(1);
  EXPECT_TRUE(bullet);
  EXPECT_EQ(r.game.find("HitFx"), nullptr);
  r.frames(1);  // within 0.5 units: blast and gone
  EXPECT_FALSE(bullet);
  EXPECT_NE(r.game.find("HitFx"), nullptr);
}

// The bullets of a class that stand together in the frame's list step as one run, their plain
// flights' rays cast together. What each bullet does must not change: the same flight with a
// component between every two bullets (so each steps alone) gives the same frames, hit for hit.
// The field holds what makes one bullet's turn change another's: a gate that falls at its first hit
// (the bullets behind it in the same frame fly through), a target whose hit stops a later bullet, a
// homing bullet, one with a child, one carrying a collider, and two bullets on one object.
TEST(Bullet, BulletsSteppedAsOneRunDoWhatEachDoesInTurn) {
  struct Gate : Component {  // falls at its first hit
    void Damage(float) { object().set_active(false); }
    static void describe(ClassBuilder<Gate>& c) { c.action("Damage", &Gate::Damage); }
  };
  struct Stopper : Component {  // its hit stops the bullet named by `victim`
    Handle<SceneObject> victim;
    void Damage(float) {
      if (SceneObject* v = victim.get()) v->get<BulletScript1>()->set_enabled(false);
    }
    static void describe(ClassBuilder<Stopper>& c) { c.action("Damage", &Stopper::Damage); }
  };
  struct Spacer : Component {
    void on_frame() {}
  };

  auto fly = [](bool spaced) {
    Range r;
    Game& g = r.game;
    std::vector<std::string> trace;
    int frame = 0;
    g.shared<BulletEvents>().hit.add([&](const Component& b, const RaycastHit& h) {
      trace.push_back("frame " + std::to_string(frame) + ": " + b.object().name() + " hit " +
                      h.collider->object().name());
    });
    auto box = [&](const char* name, Vec3 at, Vec3 size) -> SceneObject& {
      Template t;
      t.root.name = name;
      t.root.with<BoxCollider>([size](BoxCollider& b) { b.size = size; });
      return g.spawn(t, at, {});
    };
    box("Wall", {0, 0, 30}, {40, 40, 1}).add<DamageProbe>();
    box("Gate", {1, 0, 7}, {3, 2, 1}).add<Gate>();  // before lanes 0..2
    Stopper& stopper = box("Stopper", {8, 0, 7}, {1, 2, 1}).add<Stopper>();
    SceneObject& mark = g.create_object("Mark");
    mark.transform().set_position({-3, 0, 25});

    // Spawned before any frame, so the step inside the spawn covers no ground: every move is the run's.
    std::vector<Handle<SceneObject>> bullets;
    auto bullet = [&](const char* name, float x) -> SceneObject& {
      if (spaced) g.create_object("Spacer").add<Spacer>();
      SceneObject& o = g.create_object(name);
      o.transform().set_position({x, 0, 0});
      BulletScript1& b = o.add<BulletScript1>();
      b.layerMask.bits = kAllLayers;
      b.speed = 360;  // 6 units a frame
      bullets.emplace_back(&o);
      return o;
    };
    bullet("A0", 0);
    bullet("A1", 1);
    bullet("Homing", -3).get<BulletScript1>()->SetAsHoming(&mark);
    bullet("A2", 2);
    SceneObject& pair = bullet("Pair", 4);
    if (spaced) pair.add<Spacer>();
    BulletScript1& second = pair.add<BulletScript1>();  // a second bullet on the same object
    second.layerMask.bits = kAllLayers;
    second.speed = 360;
    bullet("Stopping", 8);
    bullet("Parent", 10);
    g.create_object("Tracer", bullets.back().get());
    bullet("Carrier", 12).add<SphereCollider>().radius = 0.1f;
    stopper.victim = bullet("Stopped", 14);
    bullet("Last", 16);

    for (frame = 1; frame <= 8; ++frame) {
      g.step(kFrame);
      std::string line = "frame " + std::to_string(frame) + ":";
      for (auto& h : bullets) {
        if (SceneObject* o = h.get()) {
          Vec3 p = o->transform().position();
          line += " " + o->name() + "(" + std::to_string(p.x) + "," + std::to_string(p.z) + ")";
        }
      }
      trace.push_back(line);
    }
    return trace;
  };

  const std::vector<std::string> run = fly(false), alone = fly(true);
  EXPECT_EQ(run, alone);
  auto has = [&](const std::string& what) { return std::find(run.begin(), run.end(), what) != run.end(); };
  auto poses = [&](int frame) {
    const std::string head = "frame " + std::to_string(frame) + ": A0(";
    for (const std::string& l : run)
      if (l.starts_with(head)) return l;
    return std::string();
  };
  // The gate fell at A0's hit, so A1 and A2, later in the same frame, flew through where it stood.
  EXPECT_TRUE(has("frame 2: A0 hit Gate"));
  EXPECT_TRUE(has("frame 5: A1 hit Wall"));
  EXPECT_TRUE(has("frame 5: A2 hit Wall"));
  // The stopper's hit stopped a bullet whose turn had not come: it stayed where the frame before left it.
  EXPECT_TRUE(has("frame 2: Stopping hit Stopper"));
  EXPECT_NE(poses(2).find("Stopped(14.000000,6.000000)"), std::string::npos) << poses(2);
  EXPECT_NE(poses(8).find("Stopped(14.000000,6.000000)"), std::string::npos) << poses(8);
  // The bullets after the non-plain ones flew on as usual.
  EXPECT_TRUE(has("frame 5: Last hit Wall"));
}

}  // namespace
}  // namespace sg
