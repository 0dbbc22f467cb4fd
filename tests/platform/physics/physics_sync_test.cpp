#include <gtest/gtest.h>

#include "platform/runtime/game.hpp"
#include "platform/physics/physics.hpp"

namespace sg {
namespace {

// Physics re-reads poses only when a transform it mirrors (or one above it) moved: a thousand
// bullets moving must not make every ray cast re-read every collider, and a moved wall must still
// be where the next ray finds it.
TEST(PhysicsSync, OnlyMovesOfMirroredTransformsAreNews) {
  Game g;
  SceneObject& stand = g.create_object("Stand");
  SceneObject& wall = g.create_object("Wall", &stand);
  wall.add<BoxCollider>();
  wall.transform().set_local_position({0, 0, 5});
  SceneObject& bullet = g.create_object("Bullet");
  Physics& p = physics_of(g);
  ASSERT_TRUE(p.raycast({}, Vec3::forward(), 10));

  uint64_t v = g.transform_version();
  bullet.transform().set_position({1, 2, 3});
  bullet.transform().rotate({0, 30, 0});
  EXPECT_EQ(g.transform_version(), v);

  // The parent carries the collider along: that is news, and the ray sees the wall where it went.
  stand.transform().set_position({0, 0, 20});
  EXPECT_GT(g.transform_version(), v);
  EXPECT_FALSE(p.raycast({}, Vec3::forward(), 10));
  EXPECT_TRUE(p.raycast({}, Vec3::forward(), 30));

  // Re-parented under the bullet, the wall makes the bullet's moves count; removed, it stops them.
  wall.transform().set_parent(&bullet.transform());
  v = g.transform_version();
  stand.transform().set_position({0, 0, 0});  // the old parent carries nothing now
  EXPECT_EQ(g.transform_version(), v);
  bullet.transform().set_position({0, 0, 0});
  EXPECT_GT(g.transform_version(), v);
  g.destroy(*wall.get<BoxCollider>());
  g.step(1 / 60.0f);
  v = g.transform_version();
  bullet.transform().set_position({0, 0, 1});
  EXPECT_EQ(g.transform_version(), v);
}

}  // namespace
}  // namespace sg
