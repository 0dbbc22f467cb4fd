#include "platform/kits/pool/object_pool.hpp"

#include <gtest/gtest.h>

#include "support/temp_game.hpp"

namespace sg {
namespace {

constexpr float kFrame = 1 / 60.0f;

/// Counts its moments (in a game-wide tally, since the copies come and go).
struct MomentTally {
  int created = 0, enabled = 0, first = 0, disabled = 0;
};
struct MomentProbe : Component {
  SG_FIELDS_BEGIN(MomentProbe);
  SG_FIELD(int, shots) = 0;
  SG_FIELDS_END();
  void on_created() { ++game().shared<MomentTally>().created; }
  void on_enabled() { ++game().shared<MomentTally>().enabled; }
  void on_first_frame() { ++game().shared<MomentTally>().first; }
  void on_disabled() { ++game().shared<MomentTally>().disabled; }
};

std::shared_ptr<Template> with_child() {
  auto t = std::make_shared<Template>();
  t->name = "Spark";
  t->root.name = "Spark";
  t->root.with<MomentProbe>([](MomentProbe&) {});
  t->root.child("Glow").position = {0, 1, 0};
  return t;
}

TEST(ObjectPool, ReusesReleasedCopiesAsNew) {
  Game game;
  ObjectPool& pool = pool_of(game);
  auto t = with_child();
  SceneObject* a = pool.acquire(t, {1, 2, 3}, {});
  game.step(kFrame);
  a->transform().child(0).set_local_position({5, 5, 5});  // moved during its use
  pool.release(*a);
  EXPECT_FALSE(a->active_self());
  EXPECT_EQ(pool.stats().free, 1u);

  SceneObject* b = pool.acquire(t, {7, 0, 0}, Quat::euler(0, 90, 0));
  EXPECT_EQ(b, a);
  EXPECT_TRUE(b->active_in_hierarchy());
  EXPECT_EQ(b->transform().position(), (Vec3{7, 0, 0}));
  EXPECT_EQ(b->transform().child(0).local_position(), (Vec3{0, 1, 0}));  // the template's pose again
  game.step(kFrame);
  const MomentTally& m = game.shared<MomentTally>();
  EXPECT_EQ(m.created, 2);  // a reused copy runs created, enabled and first frame again
  EXPECT_EQ(m.enabled, 2);
  EXPECT_EQ(m.first, 2);
  EXPECT_EQ(m.disabled, 1);
  EXPECT_EQ(pool.stats().made, 1u);
  EXPECT_EQ(pool.stats().reused, 1u);

  // Two in use at once: the pool grows.
  SceneObject* c = pool.acquire(t, {}, {});
  EXPECT_NE(c, b);
  EXPECT_EQ(pool.stats().made, 2u);
}

TEST(ObjectPool, APartSwitchedOffDuringUseIsNewWhenItIsNextSwitchedOn) {
  Game game;
  ObjectPool& pool = pool_of(game);
  auto t = std::make_shared<Template>();
  t->name = t->root.name = "Figure";
  t->root.child("Arm").with<MomentProbe>([](MomentProbe&) {});
  SceneObject* a = pool.acquire(t, {}, {});
  game.step(kFrame);
  SceneObject& arm = a->transform().child(0).object();
  arm.set_active(false);  // shot off during its use
  pool.release(*a);

  SceneObject* b = pool.acquire(t, {}, {});
  ASSERT_EQ(b, a);
  game.step(kFrame);
  const MomentTally& m = game.shared<MomentTally>();
  EXPECT_EQ(m.created, 1) << "the arm stays off, and runs nothing";
  arm.set_active(true);
  game.step(kFrame);
  EXPECT_EQ(m.created, 2);  // as a fresh arm would
  EXPECT_EQ(m.enabled, 2);
  EXPECT_EQ(m.first, 2);
}

TEST(ObjectPool, DelayedReleaseCountsGameTime) {
  Game game;
  ObjectPool& pool = pool_of(game);
  auto t = with_child();
  SceneObject* a = pool.acquire(t, {}, {});
  game.time().time_scale = 0.5f;
  pool.release(*a, 1);
  for (int i = 0; i < 110; ++i) game.step(kFrame);  // 1.83 s real = 0.92 s game
  EXPECT_TRUE(a->active_self());
  for (int i = 0; i < 20; ++i) game.step(kFrame);
  EXPECT_FALSE(a->active_self());
  // A late delayed release of an earlier use does not cut the next use short.
  SceneObject* b = pool.acquire(t, {}, {});
  pool.release(*b, 0.1f);
  pool.release(*b);
  SceneObject* again = pool.acquire(t, {}, {});
  ASSERT_EQ(again, b);
  for (int i = 0; i < 30; ++i) game.step(kFrame);
  EXPECT_TRUE(again->active_self());
}

TEST(ObjectPool, BadRequestsAreLoggedAndHarmless) {
  testkit::TempGame dir("pool_bad");
  dir.write("manifest.json", R"({"scenes": [], "start": ""})");
  Game game(Game::Options{.game_dir = dir.dir});
  ObjectPool& pool = pool_of(game);
  EXPECT_EQ(pool.acquire("NoSuchEffect", {}, {}), nullptr);
  EXPECT_EQ(pool.acquire("NoSuchEffect", {}, {}), nullptr);
  int lines = 0;
  for (auto& l : game.log().lines()) lines += l.find("NoSuchEffect") != std::string::npos;
  EXPECT_EQ(lines, 1);  // once per name, not per request

  // An object the pool did not make is destroyed at the end of the frame.
  Handle<SceneObject> stray(&game.create_object("Stray"));
  pool.release(*stray);
  game.step(kFrame);
  EXPECT_FALSE(stray);

  // A copy destroyed while it waited free is never handed out.
  auto t = with_child();
  SceneObject* a = pool.acquire(t, {}, {});
  pool.release(*a);
  game.destroy(*a);
  game.step(kFrame);
  SceneObject* b = pool.acquire(t, {}, {});
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->active_in_hierarchy());
}

}  // namespace
}  // namespace sg
