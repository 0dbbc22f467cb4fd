#include "enemies/enemy.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "platform/kits/pool/object_pool.hpp"
#include "platform/runtime/game.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

using sg::testkit::kFrame;

struct Ground {
  Game game;
  explicit Ground(Vec3 size = {200, 1, 200}, Vec3 at = {0, -0.5f, 0}) {
    SceneObject& g = game.create_object("Ground");
    g.transform().set_position(at);
    BoxCollider& box = g.add<BoxCollider>();
    box.size = size;
    box.refresh();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) game.step(kFrame);
  }
  std::shared_ptr<Template> soldier(bool walks = true) {
    auto t = std::make_shared<Template>();
    t->name = t->root.name = "Soldier";
    t->root.tag = "Enemy";
    t->root.with<CharacterController>([](CharacterController& c) { c.center = {0, 1, 0}; });
    if (walks) t->root.with<Enemy>();
    return t;
  }
};

TEST(Enemy, WalksOnTheGroundTowardsItsGoalOrStands) {
  Ground s;
  SceneObject& o = s.game.spawn(*s.soldier(), {0, 0.1f, 0}, {});
  Enemy& e = *o.get<Enemy>();
  s.frames(1);
  // The first frame decided: a goal on the grid, a think time and a state.
  EXPECT_GE(e.timethink, 99);
  EXPECT_LE(e.timethink, 499);
  EXPECT_EQ(e.targetPosition.x, std::floor(e.targetPosition.x));
  EXPECT_GE(e.targetPosition.x, -200);
  EXPECT_LE(e.targetPosition.x, 199);
  e.state = 0, e.targetPosition = {50, 0, 0}, e.timethink = 1000;
  s.frames(60);
  Vec3 p = o.transform().position();
  EXPECT_TRUE(e.isGrounded);
  EXPECT_GT(p.x, 2.5f);  // 3 units a second once its direction has turned (a fifth of a second)
  EXPECT_NEAR(p.y, 0, 0.1f);
  EXPECT_GT(dot(o.transform().forward(), Vec3{1, 0, 0}), 0.9f);
  e.state = 1;
  s.frames(2);
  Vec3 q = o.transform().position();
  s.frames(30);
  EXPECT_NEAR(distance(o.transform().position(), q), 0, 0.01f);
}

TEST(Enemy, FallsOffALedgeFasterAndFasterAndKeepsItsFallAfterLanding) {
  // A ledge 5 up; the enemy stands past its edge over the floor.
  Ground s({4, 1, 4}, {0, 4.5f, 0});
  SceneObject& floor = s.game.create_object("Floor");
  floor.transform().set_position({0, -0.5f, 0});
  BoxCollider& fb = floor.add<BoxCollider>();
  fb.size = {100, 1, 100};
  fb.refresh();
  SceneObject& o = s.game.spawn(*s.soldier(), {3, 5, 0}, {});
  Enemy& e = *o.get<Enemy>();
  e.GravityMult = 0.1f;
  s.frames(1);
  e.state = 1;
  e.timethink = 1000;
  s.frames(10);
  float v10 = e.fallvelocity;
  s.frames(10);
  // 90 x GravityMult per second on the fall factor.
  EXPECT_NEAR(e.fallvelocity - v10, -9 * 10 * kFrame, 0.01f);
  s.frames(120);
  EXPECT_NEAR(o.transform().position().y, 0, 0.1f);
  EXPECT_TRUE(e.isGrounded);
  EXPECT_LT(e.fallvelocity, -5);  // not reset on landing
}

TEST(EnemySpawner_pool, SpawnsOnTheGroundWhileThePlayerIsNearUpToItsMaximum) {
  Ground s;
  SceneObject& sp = s.game.create_object("Spawner");
  sp.transform().set_position({0, 20, 0});
  sp.transform().set_local_scale({30, 1, 1.5f});  // scale Z under 2: offset Z always 0
  auto& spawner = sp.add<EnemySpawner_pool>();
  spawner.Objectman = {s.soldier(false)};
  spawner.TimeSpawn = 0.5f;
  spawner.MaxObject = 3;
  s.frames(120);
  EXPECT_TRUE(spawner.spawnList.empty());  // no player anywhere
  SceneObject& player = s.game.create_object("Player");
  player.set_tag("Player");
  player.transform().set_position({0, 0, 40});  // farther than scale X
  s.frames(60);
  EXPECT_TRUE(spawner.spawnList.empty());
  player.transform().set_position({0, 0, 10});
  s.frames(240);
  ASSERT_EQ(spawner.spawnList.size(), 3u);
  EXPECT_EQ(spawner.ObjectsNumber, 3);
  for (auto& h : spawner.spawnList) {
    Vec3 p = h->transform().position();
    EXPECT_NEAR(p.y, 0, 0.2f);  // on the ground, found by the ray from 20 up
    EXPECT_GE(p.x, -15);
    EXPECT_LT(p.x, 15);
    EXPECT_EQ(p.z, 0);
  }
  // A spawn that goes back to the pool frees a place; the pool hands the same copy out again.
  SceneObject* first = spawner.spawnList.front().get();
  pool_of(s.game).release(*first);
  s.frames(60);
  EXPECT_EQ(spawner.ObjectsNumber, 3);
  EXPECT_EQ(spawner.spawnList.size(), 3u);
  EXPECT_TRUE(first->active_self());
  // A destroyed one frees a place too.
  s.game.destroy(*spawner.spawnList.back());
  s.frames(60);
  EXPECT_EQ(spawner.ObjectsNumber, 3);
  EXPECT_EQ(spawner.spawnList.size(), 4u);
}

TEST(EnemySpawner_pool, BadConfigurationIsToldOnceAndSpawnsNothing) {
  struct Case {
    const char* name;
    bool empty_list;
  } cases[] = {{"no templates", true}, {"an empty slot", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ground s;
    SceneObject& sp = s.game.create_object("Spawner");
    auto& spawner = sp.add<EnemySpawner_pool>();
    spawner.PlayerEnter = false;
    spawner.TimeSpawn = 0;
    if (!c.empty_list) spawner.Objectman = {nullptr};
    s.frames(30);
    EXPECT_TRUE(spawner.spawnList.empty());
    ASSERT_EQ(s.game.log().lines().size(), 1u);
    EXPECT_NE(s.game.log().lines()[0].find("Objectman"), std::string::npos);
  }
  // Nothing below the spawner: the copy stands at the candidate point.
  Game g;
  SceneObject& sp = g.create_object("Spawner");
  sp.transform().set_position({0, 7, 0});
  auto& spawner = sp.add<EnemySpawner_pool>();
  Ground shape;
  spawner.Objectman = {shape.soldier()};
  spawner.PlayerEnter = false;
  spawner.TimeSpawn = 0;
  for (int i = 0; i < 3; ++i) g.step(kFrame);
  ASSERT_FALSE(spawner.spawnList.empty());
  EXPECT_GT(spawner.spawnList[0]->transform().position().y, 6.5f);
}

}  // namespace
}  // namespace sg
