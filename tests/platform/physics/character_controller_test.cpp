// The character controller on flat ground, against a wall, off a ledge, up a step, and at speed.
#include "platform/physics/character_controller.hpp"

#include <gtest/gtest.h>

#include "platform/physics/physics.hpp"
#include "platform/runtime/game.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

using sg::testkit::kFrame;

struct Level {
  Game g;
  CharacterController* cc = nullptr;

  void block(Vec3 pos, Vec3 size) {
    Template t;
    t.root.with<BoxCollider>([size](BoxCollider& c) { c.size = size; });
    g.spawn(t, pos, {});
  }
  /// A 1 x 2 capsule standing with its feet at `feet` (its object sits at the feet, centre 1 up).
  void walker(Vec3 feet) {
    Template t;
    t.root.with<CharacterController>([](CharacterController& c) {
      c.radius = 0.5f, c.height = 2, c.center = {0, 1, 0}, c.step_offset = 0.4f;
    });
    cc = g.spawn(t, feet, {}).get<CharacterController>();
  }
  Vec3 feet() const { return cc->transform().position(); }
  /// Moves for `frames` frames at `velocity` units per second, with a steady fall of `fall`.
  void walk(Vec3 velocity, int frames, float fall = -2) {
    for (int i = 0; i < frames; ++i) {
      cc->move((velocity + Vec3{0, fall, 0}) * kFrame);
      g.step(kFrame);
    }
  }
};

TEST(CharacterController, WalksOnFlatGroundAndStaysGrounded) {
  Level l;
  l.block({0, -0.5f, 0}, {100, 1, 100});
  l.walker({0, 0.5f, 0});
  l.walk({3, 0, 0}, 60);
  EXPECT_TRUE(l.cc->is_grounded());
  EXPECT_NEAR(l.feet().x, 3, 0.05f);
  EXPECT_NEAR(l.feet().y, 0, 0.05f);  // settled onto the ground, skin width above it
  EXPECT_NEAR(l.cc->velocity().x, 3, 0.1f);
  EXPECT_TRUE(l.cc->collision_flags() & kCollidedBelow);
}

TEST(CharacterController, SlidesAlongAWall) {
  Level l;
  l.block({0, -0.5f, 0}, {100, 1, 100});
  l.block({2, 2, 0}, {1, 4, 40});  // a wall across +X, face at x = 1.5
  l.walker({0, 0, 0});
  l.walk({3, 0, 3}, 60);                // into the wall at 45 degrees
  EXPECT_LT(l.feet().x, 1.0f + 0.01f);  // stopped by the wall (radius 0.5 from its face)
  EXPECT_GT(l.feet().x, 0.9f);
  EXPECT_NEAR(l.feet().z, 3, 0.1f);  // slid along it at full sideways speed
  EXPECT_TRUE(l.cc->collision_flags() & kCollidedSides);
  EXPECT_TRUE(l.cc->is_grounded());
}

TEST(CharacterController, FallsOffALedge) {
  Level l;
  l.block({0, -0.5f, 0}, {4, 1, 4});  // a platform ending at x = 2, 0 high
  l.block({0, -10.5f, 0}, {100, 1, 100});
  l.walker({0, 0, 0});
  l.walk({4, 0, 0}, 60);  // to x = 4, well past the edge
  EXPECT_FALSE(l.cc->is_grounded());
  EXPECT_LT(l.feet().y, -0.1f);
  l.walk({0, 0, 0}, 600, -20);
  EXPECT_TRUE(l.cc->is_grounded());
  EXPECT_NEAR(l.feet().y, -10, 0.05f);
}

TEST(CharacterController, ClimbsAStepButNotAHighOne) {
  Level l;
  l.block({0, -0.5f, 0}, {100, 1, 100});
  l.block({3, 0.15f, 0}, {2, 0.3f, 40});  // step of 0.3 (below the 0.4 step height) from x = 2 to 4
  l.block({8, 0.5f, 0}, {2, 1.0f, 40});   // a 1-unit block from x = 7 to 9
  l.walker({0, 0, 0});
  l.walk({2, 0, 0}, 90);  // to x = 3: on the step
  EXPECT_NEAR(l.feet().y, 0.3f, 0.05f);
  EXPECT_TRUE(l.cc->is_grounded());
  l.walk({2, 0, 0}, 120);  // off the step, then against the block
  EXPECT_NEAR(l.feet().x, 6.5f, 0.05f);
  EXPECT_NEAR(l.feet().y, 0, 0.05f);
}

TEST(CharacterController, NoTunnellingAtThirtyUnitsPerSecond) {
  Level l;
  l.block({0, -0.5f, 0}, {200, 1, 200});
  l.block({10, 1, 0}, {0.1f, 2, 10});  // a thin wall, much thinner than a frame's move
  l.walker({0, 0, 0});
  l.walk({30, 0, 0}, 60);
  EXPECT_LT(l.feet().x, 10 - 0.05f - 0.5f + 0.01f);
  // Falling fast onto a thin floor.
  Level f;
  f.block({0, -0.05f, 0}, {10, 0.1f, 10});
  f.walker({0, 20, 0});
  f.walk({}, 120, -30);
  EXPECT_NEAR(f.feet().y, 0, 0.05f);
  EXPECT_TRUE(f.cc->is_grounded());
}

struct Entered : Component {
  int enters = 0, exits = 0;
  void on_trigger_enter(Collider&) { ++enters; }
  void on_trigger_exit(Collider&) { ++exits; }
};

TEST(CharacterController, IsHitByRaysAndMeetsTriggers) {
  Level l;
  l.block({0, -0.5f, 0}, {100, 1, 100});
  Template zone;
  zone.root.with<BoxCollider>([](BoxCollider& c) { c.size = {2, 2, 2}, c.is_trigger = true; });
  zone.root.with<Entered>();
  Entered* seen = l.g.spawn(zone, {0, 1, 3}, {}).get<Entered>();
  l.walker({0, 0, 0});
  auto hit = physics_of(l.g).raycast({-10, 1, 0}, {1, 0, 0}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, l.cc);
  EXPECT_NEAR(hit->distance, 9.5f, 1e-4f);
  // Moved: the next ray sees it where it went.
  l.walk({0, 0, 5}, 60);  // through the trigger zone, which does not block it
  hit = physics_of(l.g).raycast({-10, 1, 5}, {1, 0, 0}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, l.cc);
  EXPECT_NEAR(l.feet().z, 5, 0.05f);
  EXPECT_EQ(seen->enters, 1);
  EXPECT_EQ(seen->exits, 1);
}

}  // namespace
}  // namespace sg

namespace sg {
namespace {

TEST(CharacterController, TurningKeepsQueriesTrueForWhatTurnsWithIt) {
  // A walker with a shield on a child 1 unit ahead: turning the walker swings the shield round, and
  // a query right after the turn must find it where it went (and the capsule where it stands).
  Level l;
  l.block({0, -0.5f, 0}, {100, 1, 100});
  l.walker({0, 0, 0});
  SceneObject& shield = l.g.create_object("Shield", &l.cc->object());
  shield.transform().set_local_position({0, 1, 1});
  shield.add<BoxCollider>().size = {0.5f, 0.5f, 0.2f};
  Physics& p = physics_of(l.g);
  l.g.step(kFrame);
  ASSERT_TRUE(p.raycast({0, 1, 5}, {0, 0, -1}, 10).has_value());
  l.cc->turn(Quat::euler(0, 90, 0));  // the shield now stands at +x
  auto side = p.raycast({5, 1, 0}, {-1, 0, 0}, 10);
  ASSERT_TRUE(side.has_value());
  EXPECT_EQ(&side->collider->object(), &shield);
  auto front = p.raycast({0, 1, 5}, {0, 0, -1}, 10);
  ASSERT_TRUE(front.has_value());
  EXPECT_EQ(&front->collider->object(), &l.cc->object());  // past the shield's old place, the capsule
  // Turned alone (nothing below it in the world), the capsule is still found where it stands.
  shield.set_active(false);
  l.cc->turn(Quat::euler(0, 30, 0));
  auto alone = p.raycast({0, 1, 5}, {0, 0, -1}, 10);
  ASSERT_TRUE(alone.has_value());
  EXPECT_NEAR(alone->point.z, 0.5f, 1e-3f);
}

}  // namespace
}  // namespace sg

namespace sg {
namespace {

TEST(CharacterController, WalksUpAndDownWalkableSlopesStandingOnThem) {
  // Ramps rising along +x from x = 2 (boxes tipped about Z), under the 45 degree slope limit.
  for (float degrees : {20.0f, 35.0f}) {
    SCOPED_TRACE(degrees);
    Level l;
    l.block({0, -0.5f, 0}, {100, 1, 100});
    const float a = degrees * kDeg2Rad, len = 8;
    Template ramp;
    ramp.root.with<BoxCollider>([&](BoxCollider& c) { c.size = {len, 0.2f, 10}; });
    // Its top face starts at (2, 0) and climbs at the angle.
    Vec3 mid{2 + std::cos(a) * len / 2 + std::sin(a) * 0.1f, std::sin(a) * len / 2 - std::cos(a) * 0.1f, 0};
    l.g.spawn(ramp, mid, Quat::euler(0, 0, degrees));
    // Resting on the face: the foot of a capsule's round end stands r (1 / cos a - 1) above the slope
    // under its centre, and the skin r / cos a.
    const float above = 0.5f * (1 / std::cos(a) - 1) + 0.02f / std::cos(a);
    l.walker({0, 0, 0});
    l.walk({2, 0, 0}, 120);  // 4 units of walking: 2 of them up the ramp
    EXPECT_TRUE(l.cc->is_grounded());
    EXPECT_GT(l.feet().x, 3.0f);
    EXPECT_NEAR(l.feet().y, (l.feet().x - 2) * std::tan(a) + above, 0.03f);
    l.walk({-2, 0, 0}, 30);  // back down one unit, still standing on it
    EXPECT_TRUE(l.cc->is_grounded());
    EXPECT_NEAR(l.feet().y, (l.feet().x - 2) * std::tan(a) + above, 0.03f);
  }
}

TEST(CharacterController, WalkersAndRoundThingsStopEachOther) {
  Level l;
  l.block({0, -0.5f, 0}, {100, 1, 100});
  l.walker({0, 0, 0});
  CharacterController* a = l.cc;
  l.walker({4, 0, 0});
  CharacterController* b = l.cc;
  Template post;
  post.root.with<SphereCollider>([](SphereCollider& c) { c.radius = 0.5f; });
  l.g.spawn(post, {0, 1, 4}, {});
  for (int i = 0; i < 90; ++i) {
    a->move(Vec3{3, -2, 0} * kFrame);
    b->move(Vec3{-3, -2, 0} * kFrame);
    l.g.step(kFrame);
  }
  // Met in the middle and held there, a capsule's width apart.
  const float gap = b->transform().position().x - a->transform().position().x;
  EXPECT_GT(gap, 0.99f);
  EXPECT_LT(gap, 1.1f);
  EXPECT_NEAR(a->transform().position().x + b->transform().position().x, 4, 0.1f);
  EXPECT_TRUE(a->is_grounded() && b->is_grounded());
  // Walking round a post at an angle: it slides off and past it.
  l.cc = a;
  l.walk({0, 0, 3}, 120);
  EXPECT_GT(a->transform().position().z, 5.5f);
  EXPECT_GT(std::fabs(a->transform().position().x - 0), 0.0f);
  EXPECT_GT(distance(a->transform().position() + Vec3{0, 1, 0}, Vec3{0, 1, 4}), 0.99f);
}

TEST(CharacterController, SlidesAlongAWallTurnedAboutUp) {
  Level l;
  l.block({0, -0.5f, 0}, {100, 1, 100});
  // A wall across the way at 45 degrees, through (3, 0): its face towards the walker faces (-1, 0, 1).
  Template wall;
  wall.root.with<BoxCollider>([](BoxCollider& c) { c.size = {0.4f, 4, 30}; });
  l.g.spawn(wall, {3, 2, 0}, Quat::euler(0, 45, 0));
  l.walker({0, 0, 0});
  l.walk({3, 0, 0}, 120);
  // Stopped by the face (its centre half a unit and half the wall's thickness from the wall's middle
  // plane) and slid along it towards +z.
  const Vec3 p = l.feet();
  const float from_plane = (p.x - 3 - p.z) / std::sqrt(2.0f);  // along the wall's normal (1, 0, -1)
  EXPECT_NEAR(from_plane, -0.7f, 0.03f);
  EXPECT_GT(p.z, 1.0f);
  EXPECT_TRUE(l.cc->is_grounded());
}

TEST(CharacterController, IsPushedOutOfABoxMovedIntoIt) {
  Level l;
  l.block({0, -0.5f, 0}, {100, 1, 100});
  l.walker({0, 0, 0});
  l.walk({}, 5);
  // A crate set down overlapping the capsule's side by 0.2.
  l.block({0.6f, 1, 0}, {0.6f, 2, 2});
  l.walk({}, 10);
  EXPECT_NEAR(l.feet().x, -0.2f, 0.03f);  // moved -x until clear of the crate
  EXPECT_NEAR(l.feet().y, 0, 0.05f);
  EXPECT_TRUE(l.cc->is_grounded());
}

}  // namespace
}  // namespace sg
