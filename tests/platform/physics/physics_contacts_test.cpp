// Physics steps and their moments: triggers, collisions, forces, layers, time scale.
#include <gtest/gtest.h>

#include <functional>

#include "platform/physics/physics.hpp"
#include "platform/physics/rigid_body.hpp"
#include "platform/runtime/game.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

using sg::testkit::kPhysicsStepFrame;

/// Records the contact moments its object receives, with the other collider's object name.
struct Listener : Component {
  std::vector<std::string>* log = nullptr;
  std::function<void(Listener&, Collider&)> on_enter;
  std::vector<Collision> collisions;
  void note(const char* what, Collider& other) {
    log->push_back(object().name() + " " + what + " " + other.object().name());
  }
  void on_trigger_enter(Collider& o) {
    note("enter", o);
    if (on_enter) on_enter(*this, o);
  }
  void on_trigger_stay(Collider& o) { note("stay", o); }
  void on_trigger_exit(Collider& o) { note("exit", o); }
  void on_collision_enter(const Collision& c) {
    collisions.push_back(c);
    note("hit", *c.collider);
  }
};

SceneObject& spawn_with(Game& g, std::string name, Vec3 pos, const std::function<void(ObjectDesc&)>& build) {
  Template t;
  t.root.name = std::move(name);
  build(t.root);
  return g.spawn(t, pos, {});
}

/// A static trigger box at the origin and a ball under `log` that a test moves through it.
struct TriggerScene {
  Game g;
  std::vector<std::string> log;
  SceneObject* zone;
  SceneObject* ball;
  TriggerScene() {
    zone = &spawn_with(g, "Zone", {0, 0, 0}, [&](ObjectDesc& d) {
      d.with<BoxCollider>([](BoxCollider& c) { c.size = {2, 2, 2}, c.is_trigger = true; });
      d.with<Listener>([&](Listener& l) { l.log = &log; });
    });
    ball = &spawn_with(g, "Ball", {0, 0, -5}, [&](ObjectDesc& d) {
      d.with<SphereCollider>([](SphereCollider& c) { c.radius = 0.5f; });
      d.with<RigidBody>([](RigidBody& b) { b.is_kinematic = true; });
      d.with<Listener>([&](Listener& l) { l.log = &log; });
    });
  }
  void at(float z) {
    ball->transform().set_position({0, 0, z});
    g.step(kPhysicsStepFrame);
  }
};

TEST(PhysicsContacts, TriggerEnterStayExitAndReentry) {
  TriggerScene s;
  s.at(-5);
  EXPECT_TRUE(s.log.empty());
  s.at(0);
  EXPECT_EQ(s.log, (std::vector<std::string>{"Zone enter Ball", "Ball enter Zone"}));
  s.log.clear();
  s.at(0.2f);
  EXPECT_EQ(s.log, (std::vector<std::string>{"Zone stay Ball", "Ball stay Zone"}));
  s.log.clear();
  s.at(5);
  EXPECT_EQ(s.log, (std::vector<std::string>{"Zone exit Ball", "Ball exit Zone"}));
  s.log.clear();
  s.at(5.5f);
  EXPECT_TRUE(s.log.empty());
  s.at(0);  // again
  EXPECT_EQ(s.log, (std::vector<std::string>{"Zone enter Ball", "Ball enter Zone"}));
}

TEST(PhysicsContacts, DisabledOrDestroyedInsideATrigger) {
  {
    TriggerScene s;
    s.at(0);
    s.log.clear();
    s.ball->get<SphereCollider>()->set_enabled(false);  // the zone hears the ball leave
    s.g.step(kPhysicsStepFrame);
    EXPECT_EQ(s.log, (std::vector<std::string>{"Zone exit Ball", "Ball exit Zone"}));
    s.log.clear();
    s.ball->get<SphereCollider>()->set_enabled(true);
    s.g.step(kPhysicsStepFrame);
    EXPECT_EQ(s.log, (std::vector<std::string>{"Zone enter Ball", "Ball enter Zone"}));
  }
  {
    TriggerScene s;
    s.at(0);
    s.log.clear();
    s.ball->set_active(false);  // deactivated: the zone hears it leave; the ball's own components do not
    s.g.step(kPhysicsStepFrame);
    EXPECT_EQ(s.log, (std::vector<std::string>{"Zone exit Ball"}));
  }
  {
    TriggerScene s;
    s.at(0);
    s.log.clear();
    s.g.destroy(*s.ball);  // destroyed: it is gone at the end of the frame, and no exit names it
    s.g.step(kPhysicsStepFrame);
    s.g.step(kPhysicsStepFrame);
    EXPECT_EQ(s.log, (std::vector<std::string>{"Zone stay Ball"}));
  }
}

TEST(PhysicsContacts, CallbacksMayDestroyDeactivateAndSpawn) {
  TriggerScene s;
  // A second ball enters with the first; the zone's enter destroys the first ball, deactivates the
  // second and spawns a third inside the zone.
  SceneObject& other = spawn_with(s.g, "Other", {0, 0, -5}, [&](ObjectDesc& d) {
    d.with<SphereCollider>([](SphereCollider& c) { c.radius = 0.5f; });
    d.with<RigidBody>([](RigidBody& b) { b.is_kinematic = true; });
    d.with<Listener>([&](Listener& l) { l.log = &s.log; });
  });
  int spawned = 0;
  s.zone->get<Listener>()->on_enter = [&](Listener& self, Collider& o) {
    if (o.object().name() == "Ball") {
      self.game().destroy(o.object());
      other.set_active(false);
      spawn_with(self.game(), "New", {0, 0, 0}, [&](ObjectDesc& d) {
        d.with<SphereCollider>([](SphereCollider& c) { c.radius = 0.2f; });
        d.with<RigidBody>([](RigidBody& b) { b.is_kinematic = true; });
      });
      ++spawned;
    }
  };
  other.transform().set_position({0, 0, 0.1f});
  s.at(0);
  EXPECT_EQ(spawned, 1);
  // The destroyed ball hears nothing more; the deactivated one's components are not called.
  for (const std::string& line : s.log) EXPECT_EQ(line.find("Ball enter"), std::string::npos) << line;
  s.log.clear();
  s.g.step(kPhysicsStepFrame);
  s.g.step(kPhysicsStepFrame);
  EXPECT_EQ(std::count(s.log.begin(), s.log.end(), "Zone enter New"), 1);
}

TEST(PhysicsContacts, CollisionEnterReportsTheVelocityItMetAt) {
  Game g;
  std::vector<std::string> log;
  spawn_with(g, "Ground", {0, -0.5f, 0}, [&](ObjectDesc& d) {
    d.with<BoxCollider>([](BoxCollider& c) { c.size = {20, 1, 20}; });
    d.with<Listener>([&](Listener& l) { l.log = &log; });
  });
  SceneObject& ball = spawn_with(g, "Ball", {0, 3, 0}, [&](ObjectDesc& d) {
    d.with<SphereCollider>([](SphereCollider& c) { c.radius = 0.5f; });
    d.with<RigidBody>([](RigidBody& b) { b.mass = 2; });
  });
  ball.get<RigidBody>()->set_velocity({0, -5, 0});
  auto* ground = g.find("Ground")->get<Listener>();
  for (int i = 0; i < 50 && ground->collisions.empty(); ++i) g.step(kPhysicsStepFrame);
  ASSERT_EQ(ground->collisions.size(), 1u);
  const Collision& c = ground->collisions[0];
  EXPECT_EQ(c.collider, ball.get<SphereCollider>());
  EXPECT_EQ(c.rigidbody, ball.get<RigidBody>());
  EXPECT_LT(c.relative_velocity.y, -5.0f);  // falling faster than it started
  ASSERT_FALSE(c.contacts.empty());
  EXPECT_NEAR(c.contacts[0].point.y, 0, 0.05f);
  EXPECT_LT(c.contacts[0].normal.y, -0.9f);  // from the other side (the ball) towards this one
  // It rests on the ground.
  for (int i = 0; i < 100; ++i) g.step(kPhysicsStepFrame);
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.05f);
  EXPECT_EQ(log, (std::vector<std::string>{"Ground hit Ball"}));
}

TEST(PhysicsContacts, OnlyContactsSomeoneHearsAreKeptAndTheyKeepTheirMoments) {
  // Nobody listens on the ground or on the crate's collider: only the crate's body object does,
  // and it hears its child collider's collision. Nobody hears the plain box land; a listener that
  // joins it later hears the contact begin.
  Game g;
  std::vector<std::string> log;
  spawn_with(g, "Ground", {0, -0.5f, 0}, [&](ObjectDesc& d) {
    d.with<BoxCollider>([](BoxCollider& c) { c.size = {20, 1, 20}; });
  });
  SceneObject& crate = spawn_with(g, "Crate", {0, 1, 0}, [&](ObjectDesc& d) {
    d.with<RigidBody>([](RigidBody& b) { b.mass = 1; });
    d.with<Listener>([&](Listener& l) { l.log = &log; });
    d.child("Shell").with<BoxCollider>([](BoxCollider& c) { c.size = {1, 1, 1}; });
  });
  SceneObject& plain = spawn_with(g, "Plain", {3, 1, 0}, [&](ObjectDesc& d) {
    d.with<BoxCollider>([](BoxCollider& c) { c.size = {1, 1, 1}; });
    d.with<RigidBody>([](RigidBody& b) { b.mass = 1; });
  });
  for (int i = 0; i < 40; ++i) g.step(kPhysicsStepFrame);
  EXPECT_EQ(log, (std::vector<std::string>{"Crate hit Ground"}));
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.05f);
  EXPECT_NEAR(plain.transform().position().y, 0.5f, 0.05f);
  log.clear();
  plain.add<Listener>().log = &log;
  g.step(kPhysicsStepFrame);
  EXPECT_EQ(log, (std::vector<std::string>{"Plain hit Ground"}));
}

TEST(PhysicsBodies, ForcesAndImpulses) {
  Game g;
  auto body = [&](Vec3 pos) {
    return spawn_with(g, "B", pos,
                      [](ObjectDesc& d) {
                        d.with<SphereCollider>([](SphereCollider& c) { c.radius = 0.5f; });
                        d.with<RigidBody>(
                            [](RigidBody& b) { b.mass = 2, b.use_gravity = false, b.angular_drag = 0; });
                      })
        .get<RigidBody>();
  };
  RigidBody* a = body({0, 0, 0});
  RigidBody* b = body({10, 0, 0});
  RigidBody* c = body({20, 0, 0});
  RigidBody* d = body({30, 0, 0});
  a->add_force({0, 0, 10}, ForceMode::Impulse);         // dv = 10 / 2
  b->add_force({0, 0, 10}, ForceMode::VelocityChange);  // dv = 10
  c->add_force({0, 0, 10}, ForceMode::Force);           // dv = 10 / 2 * step
  d->add_force({0, 0, 10}, ForceMode::Acceleration);    // dv = 10 * step
  g.step(kPhysicsStepFrame);
  EXPECT_NEAR(a->velocity().z, 5, 1e-3f);
  EXPECT_NEAR(b->velocity().z, 10, 1e-3f);
  EXPECT_NEAR(c->velocity().z, 5 * kPhysicsStepFrame, 1e-3f);
  EXPECT_NEAR(d->velocity().z, 10 * kPhysicsStepFrame, 1e-3f);
  // Off-centre impulse: it also spins.
  a->set_velocity({});
  a->add_force_at_position({0, 0, 1}, {1, 0, 0}, ForceMode::Impulse);
  EXPECT_GT(std::fabs(a->angular_velocity().y), 0.1f);
  // Settable velocities move the body.
  b->set_velocity({0, 1, 0});
  b->set_angular_velocity({});
  float y0 = b->transform().position().y;
  g.step(kPhysicsStepFrame);
  EXPECT_NEAR(b->transform().position().y - y0, kPhysicsStepFrame, 1e-3f);
}

TEST(PhysicsBodies, ExplosionForceFallsOffAndLifts) {
  Game g;
  auto body = [&](Vec3 pos) {
    return spawn_with(g, "B", pos,
                      [](ObjectDesc& d) {
                        d.with<SphereCollider>([](SphereCollider& c) { c.radius = 0.5f; });
                        d.with<RigidBody>([](RigidBody& b) { b.mass = 1, b.use_gravity = false; });
                      })
        .get<RigidBody>();
  };
  struct Case {
    float x;  // body centre; its surface is 0.5 nearer
    float upwards;
    float expected_speed;
  };
  // Power 10, radius 5: speed = 10 * (1 - (x - 0.5) / 5) for an impulse on a 1 kg body.
  const Case cases[] = {{0.5f, 0, 10}, {3, 0, 5}, {5.5f, 0, 0}, {8, 0, 0}, {3, 3, 5}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.x);
    RigidBody* b = body({k.x, 0, 0});
    b->add_explosion_force(10, {0, 0, 0}, 5, k.upwards, ForceMode::Impulse);
    Vec3 v = b->velocity();
    EXPECT_NEAR(v.length(), k.expected_speed, 0.02f);
    if (k.upwards > 0) {
      // Pushed from 3 units below the blast: up and out along (3, 3).
      EXPECT_NEAR(v.y, v.x, 0.02f);
    } else if (k.expected_speed > 0) {
      EXPECT_NEAR(v.y, 0, 1e-4f);
    }
    g.destroy(b->object());
    g.step(0);
  }
}

TEST(PhysicsBodies, SettingsChangedAtRunTime) {
  Game g;
  SceneObject& o = spawn_with(g, "Ball", {0, 10, 0}, [](ObjectDesc& d) {
    d.with<SphereCollider>([](SphereCollider& c) { c.radius = 0.5f; });
    d.with<RigidBody>([](RigidBody& b) { b.is_kinematic = true; });
  });
  RigidBody* b = o.get<RigidBody>();
  for (int i = 0; i < 10; ++i) g.step(kPhysicsStepFrame);
  EXPECT_EQ(o.transform().position().y, 10);  // kinematic: stays where game code puts it
  b->is_kinematic = false;                    // released: it falls
  for (int i = 0; i < 10; ++i) g.step(kPhysicsStepFrame);
  EXPECT_LT(o.transform().position().y, 9.9f);
  b->use_gravity = false;
  b->set_velocity({});
  float y = o.transform().position().y;
  for (int i = 0; i < 10; ++i) g.step(kPhysicsStepFrame);
  EXPECT_NEAR(o.transform().position().y, y, 1e-4f);
}

TEST(PhysicsWorld, LayerMatrixFromTheManifestAndStaticsNeverPair) {
  Game g;
  // The manifest is read when the world is made; set the same way here.
  Physics& ph = physics_of(g);
  ph.set_layers_collide(8, 9, false);
  auto ground = [&](int layer, float x) {
    SceneObject& o = spawn_with(g, "Ground", {x, -0.5f, 0}, [](ObjectDesc& d) {
      d.with<BoxCollider>([](BoxCollider& c) { c.size = {4, 1, 4}; });
    });
    o.set_layer(layer);
  };
  auto ball = [&](int layer, float x) {
    SceneObject& o = spawn_with(g, "Ball", {x, 1, 0}, [](ObjectDesc& d) {
      d.with<SphereCollider>([](SphereCollider& c) { c.radius = 0.5f; });
      d.with<RigidBody>();
    });
    o.set_layer(layer);
    return &o;
  };
  ground(8, 0);
  ground(8, 10);
  SceneObject* falls = ball(9, 0);
  SceneObject* rests = ball(8, 10);
  // Many overlapping statics: none of them pairs with another.
  for (int i = 0; i < 50; ++i) ground(0, 100 + i * 0.1f);
  for (int i = 0; i < 100; ++i) g.step(kPhysicsStepFrame);
  EXPECT_LT(falls->transform().position().y, -5);
  EXPECT_NEAR(rests->transform().position().y, 0.5f, 0.05f);
  EXPECT_LE(ph.stats().broadphase_pairs, 1u);  // only the resting ball and its ground
}

TEST(PhysicsWorld, ManifestIgnoredLayerPairs) {
  Game g;
  // A manifest-driven world: the pair list is read at construction.
  const_cast<Manifest&>(g.manifest()).ignored_layer_pairs = {{2, 4}};
  Physics& ph = physics_of(g);
  EXPECT_FALSE(ph.layers_collide(2, 4));
  EXPECT_FALSE(ph.layers_collide(4, 2));
  EXPECT_TRUE(ph.layers_collide(2, 2));
  EXPECT_TRUE(ph.layers_collide(0, 31));
}

TEST(PhysicsWorld, StepsFollowTheStepLengthAndTimeScale) {
  Game g;
  SceneObject& ball = spawn_with(g, "Ball", {0, 100, 0}, [](ObjectDesc& d) {
    d.with<SphereCollider>([](SphereCollider& c) { c.radius = 0.5f; });
    d.with<RigidBody>();
  });
  RigidBody* b = ball.get<RigidBody>();
  g.time().time_scale = 0;
  for (int i = 0; i < 10; ++i) g.step(kPhysicsStepFrame);
  EXPECT_EQ(ball.transform().position().y, 100);  // no step at all
  g.time().time_scale = 1;
  g.time().physics_step = 0.01f;  // the action camera shortens the step
  g.step(0.05f);                  // five steps of 0.01
  EXPECT_NEAR(b->velocity().y, -9.81f * 0.05f, 1e-3f);
  g.time().time_scale = 0.5f;
  g.step(0.04f);  // 0.02 of game time: two steps
  EXPECT_NEAR(b->velocity().y, -9.81f * 0.07f, 1e-3f);
}

}  // namespace
}  // namespace sg
