/*
 * Puts one turning component at a time on a small stage and checks the rotation its object ends up
 * with. Each case builds a fresh Stage, adds the component to the mover and usually gives it a
 * target, then either calls the component's handlers directly or steps the game with fixed-length
 * frames and fed input. Results are read back as a yaw in degrees or a quaternion. The DelayedLook
 * and EasedTurn tests run one body over each member of a family, with the row giving the name for
 * messages and whatever differs between members.
 */
#include "aiming/turners.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/presentation/camera.hpp"
#include "platform/runtime/game.hpp"
#include "support/family_members.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

using testkit::for_each_member;

using sg::testkit::kExactFrame;

/// A game with an object "Mover" at the origin and a target 10 units to its right.
struct Stage {
  // Must stay declared before the two pointers: members initialise in declaration order, and both
  // initialisers create objects in it.
  Game game;
  SceneObject* mover = &game.create_object("Mover");
  SceneObject* target = &game.create_object("Aim");
  Stage() { target->transform().set_position({10, 0, 0}); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) game.step(kExactFrame);
  }
  // Rounds to the nearest whole frame, so a quotient that lands just under an integer does not
  // lose a frame.
  void seconds(float s) { frames(static_cast<int>(std::lround(s / kExactFrame))); }
  /// Runs one frame with `feed` applied as its input.
  void frame(std::function<void(Input&)> feed) {
    // The feed is removed after its one frame, so later frames do not repeat it. A key pressed
    // here therefore needs a second call to release it.
    game.input_source = [feed](Game& g) { feed(g.input()); };
    game.step(kExactFrame);
    game.input_source = nullptr;
  }
  Quat rot() const { return mover->transform().rotation(); }
  /// Yaw of the mover's forward axis from the world forward, degrees (positive toward +x).
  float yaw() const {
    // Forward +z gives 0 and +x gives 90. Straight back may come out as 180 or -180, which is why
    // tests of that heading compare absolute values.
    Vec3 f = mover->transform().forward();
    return std::atan2(f.x, f.z) * kRad2Deg;
  }
};

bool finite(Quat q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

TEST(Rotate, ResetmeTurnsByTheClampedFactor) {
  // The target lies 90 degrees to the right, so the expected yaw is 90 times the speed clamped to
  // 0..1: 5 counts as 1 and gives 90, 0.5 gives 45.
  struct Case {
    float speed, yaw;
  } cases[] = {{5, 90}, {1, 90}, {0.5f, 45}, {0, 0}};
  for (const Case& c : cases) {
    Stage s;
    auto& r = s.mover->add<rotate>();
    r.target = Handle<SceneObject>(s.target);
    r.speed = c.speed;
    r.resetme();
    EXPECT_NEAR(s.yaw(), c.yaw, 0.01f) << "speed " << c.speed;
  }
  // No target, or a target on the object itself: the rotation stays.
  Stage s;
  auto& r = s.mover->add<rotate>();
  r.resetme();
  r.target = Handle<SceneObject>(s.mover);
  r.resetme();
  EXPECT_EQ(s.rot(), Quat::identity());
}

TEST(Rotate, RotatemeResetsTheWorldRotation) {
  Stage s;
  // Starts from a tilted rotation, since a reset from identity would pass without doing anything.
  s.mover->transform().set_rotation(Quat::euler(10, 20, 30));
  s.mover->add<rotateme_>().resetme();
  EXPECT_NEAR(angle(s.rot(), Quat::identity()), 0, 1e-3f);
}

TEST(Rotate, DialKeepsItsGrabOffsetAndTurnsWithTheFinger) {
  Stage s;
  SceneObject& cam = s.game.create_object("Cam");
  cam.add<Camera>();
  cam.transform().set_position({0, 0, -10});
  auto& dial = s.mover->add<rotate_>();
  s.frames(1);
  Vec3 c = main_camera(s.game)->world_to_screen({0, 0, 0});
  PointerEvent e;
  e.position = {c.x + 100, c.y};  // right of the unrotated dial
  dial.on_pointer_down(e);
  // The finger is at 0 degrees and the dial at 0, so the stored offset is 0 and the drag to
  // straight above turns the dial by the full 90.
  EXPECT_NEAR(dial.baseAngle, 0, 1e-3f);
  e.position = {c.x, c.y + 100};  // straight above it
  dial.on_pointer_drag(e);
  EXPECT_NEAR(angle(s.rot(), Quat::angle_axis(90, Vec3::forward())), 0, 0.01f);

  // Grabbed at its top, a dial turned by 90 degrees has no offset and follows the finger exactly.
  dial.on_pointer_down(e);
  // Finger at 90 degrees, dial at 90: the difference is 0, so moving to the left side (180
  // degrees) puts the dial at exactly 180.
  EXPECT_NEAR(dial.baseAngle, 0, 1e-3f);
  e.position = {c.x - 100, c.y};
  dial.on_pointer_drag(e);
  EXPECT_NEAR(angle(s.rot(), Quat::angle_axis(180, Vec3::forward())), 0, 0.01f);
}

TEST(Rotate, DragSpinTurnsAboutWorldAxesThroughItself) {
  Stage s;
  // Placed away from the origin, so a turn about an axis through the origin would show up as a
  // change of position.
  s.mover->transform().set_position({3, 1, 2});
  auto& spin = s.mover->add<rotate_xyz>();
  // The first move only places the pointer; the second gives the 10 pixel step that the mouse axis
  // reports. The check that dx is not 0 keeps the yaw comparison from passing on no movement.
  s.frame([](Input& in) { in.move_pointer({100, 100}); });
  s.frame([](Input& in) { in.move_pointer({110, 100}); });
  float dx = s.game.input().axis("Mouse X");
  ASSERT_NE(dx, 0);
  spin.on_pointer_drag({});
  EXPECT_NEAR(s.yaw(), -dx * 20, 0.01f);
  EXPECT_NEAR((s.mover->transform().position() - Vec3{3, 1, 2}).length(), 0, 1e-4f);
}

TEST(Rotate, LevelLookAtFacesTheObjectNamedTransformStayingLevel) {
  struct Case {
    Vec3 at;
    float yaw;
  } cases[] = {{{0, 5, 0}, 0}, {{10, 5, 0}, 90}, {{0, -3, -4}, 180}};
  // Only the horizontal direction counts: {0, -3, -4} lies below and behind, and dropping the
  // height leaves straight back, 180 degrees.
  for (const Case& c : cases) {
    Stage s;
    s.game.create_object("Transform").transform().set_position(c.at);
    s.mover->add<Transform_rotation3>();
    s.frames(2);
    EXPECT_NEAR(s.mover->transform().forward().y, 0, 1e-5f);
    EXPECT_NEAR(std::fabs(s.yaw()), std::fabs(c.yaw), 0.01f);
  }
  // With no object named "Transform", two frames still leave a single log line, and it names the
  // object that carries the component.
  Stage s;
  s.mover->add<Transform_rotation3>();
  s.frames(2);
  ASSERT_EQ(s.game.log().lines().size(), 1u);
  EXPECT_NE(s.game.log().lines()[0].find("'Mover'"), std::string::npos);
}

TEST(DelayedLook, TurnsForASecondThenPausesPerRow) {
  struct Case {
    const char* name;
    float pause;
  } cases[] = {{"SmoothlookatDelay", 1.5f}, {"SmoothlookatDelay2", 1.0f}};
  for_each_member<DelayedLook, kDelayedLooks>([&]<class Look>(const DelayedLookRow& row) {
    const Case* c = testkit::case_named(cases, row.name);
    ASSERT_NE(c, nullptr) << row.name << ": no case";
    Stage s;
    s.mover->add<Look>().target = Handle<SceneObject>(s.target);
    s.seconds(0.95f);
    EXPECT_EQ(s.yaw(), 0) << c->name << ": nothing in the first second";
    s.seconds(1.1f);  // to 2.05 s
    float turned = s.yaw();
    EXPECT_GT(turned, 1) << c->name;
    EXPECT_LT(turned, 10) << c->name << ": a slow turn";
    // Lands just inside the pause: 2.05 + 1.4 = 3.45 s for the 1.5 s row and 2.05 + 0.9 = 2.95 s
    // for the 1.0 s row. The yaw must be exactly the one read at 2.05 s.
    s.seconds(c->pause - 0.1f);  // still in the pause
    EXPECT_EQ(s.yaw(), turned) << c->name;
    s.seconds(1.2f);
    EXPECT_GT(s.yaw(), turned) << c->name << ": the next cycle turns again";
  });
}

TEST(DelayedLook, StandsStillAtTimeScaleZeroAndSurvivesALostTarget) {
  for_each_member<DelayedLook, kDelayedLooks>([]<class Look>(const DelayedLookRow& row) {
    Stage s;
    auto& look = s.mover->add<Look>();
    look.target = Handle<SceneObject>(s.target);
    // Three seconds of frames run while scaled time stands still. Once it resumes, 1.1 s leaves
    // the turn only about 0.1 s old, hence the limit of 1 degree.
    s.game.time().time_scale = 0;
    s.seconds(3);
    EXPECT_EQ(s.rot(), Quat::identity()) << row.name;
    s.game.time().time_scale = 1;
    s.seconds(1.1f);
    EXPECT_LT(s.yaw(), 1) << row.name << ": the frames of the pause started no routines to step all at once";
    s.seconds(0.4f);  // mid-turn
    s.game.destroy(*s.target);
    // One frame lets the component meet the missing target before the reference yaw is read. After
    // that the yaw must hold for 4 s, with one log line in total rather than one per frame.
    s.frames(1);
    float turned = s.yaw();
    s.seconds(4);
    EXPECT_NEAR(s.yaw(), turned, 1e-4f) << row.name;
    EXPECT_TRUE(finite(s.rot())) << row.name;
    ASSERT_EQ(s.game.log().lines().size(), 1u) << row.name;
    EXPECT_NE(s.game.log().lines()[0].find(std::string(row.name) + " on 'Mover'"), std::string::npos);
  });
}

TEST(EasedTurn, SpaceStartsATurnThatEndsOnTargetAfterOneOverSpeed) {
  for_each_member<EasedTurn, kEasedTurns>([]<class Turn>(const EasedTurnRow& row) {
    Stage s;
    auto& turn = s.mover->add<Turn>();
    turn.target = Handle<SceneObject>(s.target);
    // At this speed the turn lasts 1 / 0.5 = 2 s, so it is still under way after the 1.5 s below.
    turn.speed = 0.5f;
    s.frame([](Input& in) { in.press_key("Space"); });
    EXPECT_TRUE(turn.rotating) << row.name;
    float early = s.yaw();  // one frame in: a factor of a frame's time x speed
    EXPECT_GT(early, 0) << row.name;
    EXPECT_LT(early, 1) << row.name << ": starts slowly";
    s.frame([](Input& in) { in.release_key("Space"); });
    s.seconds(1.5f);
    EXPECT_TRUE(turn.rotating) << row.name;
    // Space again mid-turn: the factor restarts from 0 toward the freshly computed target.
    s.target->transform().set_position({0, 0, -10});
    s.frame([](Input& in) { in.press_key("Space"); });
    EXPECT_LT(turn.rotationTime, 0.01f) << row.name;
    s.frame([](Input& in) { in.release_key("Space"); });
    // A full 2 s counted from the second press. Had the factor carried on from the first press,
    // the turn would have ended sooner, which the rotationTime check above rules out.
    s.seconds(2.0f);
    EXPECT_FALSE(turn.rotating) << row.name;
    EXPECT_NEAR(std::fabs(s.yaw()), 180, 0.01f) << row.name;
  });
}

TEST(EasedTurn, LevelRowTurnsLevelAndTimeScaleZeroHoldsIt) {
  for_each_member<EasedTurn, kEasedTurns>([]<class Turn>(const EasedTurnRow& row) {
    Stage s;
    // The direction (10, 10, 0) has length sqrt(200), so its height part is sqrt(0.5), about
    // 0.707, while its yaw stays 90 for level and unlevel rows alike.
    s.target->transform().set_position({10, 10, 0});
    auto& turn = s.mover->add<Turn>();
    turn.target = Handle<SceneObject>(s.target);
    turn.speed = 4;
    // The press arrives while time is frozen: it must not move the mover yet, but the turn it
    // started has to finish once the scale is back to 1, without a second press. At speed 4 that
    // takes 0.25 s of the 0.5 s given.
    s.game.time().time_scale = 0;
    s.frame([](Input& in) { in.press_key("Space"); });
    s.seconds(1);
    EXPECT_EQ(s.rot(), Quat::identity()) << row.name;
    s.game.time().time_scale = 1;
    s.seconds(0.5f);
    EXPECT_NEAR(s.yaw(), 90, 0.01f) << row.name;
    // A level row keeps the forward axis level; the other looks up at the raised target.
    float up = row.level ? 0 : std::sqrt(0.5f);
    EXPECT_NEAR(s.mover->transform().forward().y, up, 1e-5f) << row.name;
  });
}

}  // namespace
}  // namespace sg
