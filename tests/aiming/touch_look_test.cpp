/*
 * Exercises components that turn or move an object toward a target, with a finger, after a key
 * press or back and forth over time. The Stage fixture holds a mover at the origin facing forward
 * and a target to its right, so a finished turn reads as a yaw of 90 degrees. Handlers such as
 * resetme and the pointer callbacks are called directly, while timed behaviour is stepped in
 * frames of 1/64 second and sampled between the moments where it changes. Time scale 0 and targets
 * that are lost or never set are covered as well.
 */
#include "aiming/touch_look.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/presentation/camera.hpp"
#include "platform/runtime/game.hpp"

namespace sg {
namespace {

constexpr float kFrame = 1 / 64.0f;

/// A game with an object "Mover" at the origin and a target 10 units to its right.
struct Stage {
  Game game;
  SceneObject* mover = &game.create_object("Mover");
  SceneObject* target = &game.create_object("Aim");
  Stage() { target->transform().set_position({10, 0, 0}); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) game.step(kFrame);
  }
  // Rounded to whole frames: 0.95 s is 60.8 frames and runs 61.
  void seconds(float s) { frames(static_cast<int>(std::lround(s / kFrame))); }
  /// Runs one frame with `feed` applied as its input.
  void frame(std::function<void(Input&)> feed) {
    // `feed` is applied for a single frame, but a key pressed in it has to be released by a later
    // feed, as the tests below do.
    game.input_source = [feed](Game& g) { feed(g.input()); };
    game.step(kFrame);
    game.input_source = nullptr;
  }
  Quat rot() const { return mover->transform().rotation(); }
  /// Yaw of the mover's forward axis from the world forward, degrees (positive toward +x).
  float yaw() const {
    Vec3 f = mover->transform().forward();
    return std::atan2(f.x, f.z) * 57.29578f;
  }
};

bool finite(Quat q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

TEST(Rotate, ResetmeTurnsByTheClampedFactor) {
  struct Case {
    float speed, yaw;
  } cases[] = {{5, 90}, {1, 90}, {0.5f, 45}, {0, 0}};
  // The speed is used as the share of the turn to make, limited to 1: 5 acts like 1 and gives the
  // full 90 degrees, 0.5 gives 45.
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
  // A target at the object's own position gives a direction of zero length, from which no facing
  // can be computed.
  r.target = Handle<SceneObject>(s.mover);
  r.resetme();
  EXPECT_EQ(s.rot(), Quat::identity());
}

TEST(Rotate, RotatemeResetsTheWorldRotation) {
  Stage s;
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
  // Finger positions are taken relative to the dial's centre on screen: 100 pixels to the right is
  // an angle of 0 degrees, 100 above is 90 and 100 to the left is 180.
  Vec3 c = main_camera(s.game)->world_to_screen({0, 0, 0});
  PointerEvent e;
  e.position = {c.x + 100, c.y};  // right of the unrotated dial
  dial.on_pointer_down(e);
  EXPECT_NEAR(dial.baseAngle, 0, 1e-3f);
  e.position = {c.x, c.y + 100};  // straight above it
  dial.on_pointer_drag(e);
  EXPECT_NEAR(angle(s.rot(), Quat::angle_axis(90, Vec3::forward())), 0, 0.01f);

  // Grabbed at its top, a dial turned by 90 degrees has no offset and follows the finger exactly.
  dial.on_pointer_down(e);
  // The offset is the finger's angle minus the dial's own, here 90 - 90 = 0.
  EXPECT_NEAR(dial.baseAngle, 0, 1e-3f);
  e.position = {c.x - 100, c.y};
  dial.on_pointer_drag(e);
  EXPECT_NEAR(angle(s.rot(), Quat::angle_axis(180, Vec3::forward())), 0, 0.01f);
}

TEST(Rotate, DragSpinTurnsAboutWorldAxesThroughItself) {
  Stage s;
  s.mover->transform().set_position({3, 1, 2});
  auto& spin = s.mover->add<rotate_xyz>();
  s.frame([](Input& in) { in.move_pointer({100, 100}); });
  // Two frames are needed because the mouse axis reports the pointer's movement from one frame to
  // the next.
  s.frame([](Input& in) { in.move_pointer({110, 100}); });
  float dx = s.game.input().axis("Mouse X");
  // With an axis of 0 the expected yaw would be 0 as well, and the test would prove nothing.
  ASSERT_NE(dx, 0);
  // The event is empty: the amount of turn comes from the mouse axis, at 20 degrees a unit.
  spin.on_pointer_drag({});
  EXPECT_NEAR(s.yaw(), -dx * 20, 0.01f);
  EXPECT_NEAR((s.mover->transform().position() - Vec3{3, 1, 2}).length(), 0, 1e-4f);
}

TEST(Rotate, LevelLookAtFacesTheObjectNamedTransformStayingLevel) {
  struct Case {
    Vec3 at;
    float yaw;
  } cases[] = {{{0, 5, 0}, 0}, {{10, 5, 0}, 90}, {{0, -3, -4}, 180}};
  // Height is left out of the direction. The first target is straight overhead, which leaves no
  // horizontal direction, so the yaw stays 0.
  for (const Case& c : cases) {
    Stage s;
    s.game.create_object("Transform").transform().set_position(c.at);
    s.mover->add<Transform_rotation3>();
    s.frames(2);
    EXPECT_NEAR(s.mover->transform().forward().y, 0, 1e-5f);
    // Signs are dropped because half a turn can come out as 180 or -180.
    EXPECT_NEAR(std::fabs(s.yaw()), std::fabs(c.yaw), 0.01f);
  }
  Stage s;
  s.mover->add<Transform_rotation3>();
  s.frames(2);
  ASSERT_EQ(s.game.log().lines().size(), 1u);
  EXPECT_NE(s.game.log().lines()[0].find("'Mover'"), std::string::npos);
}

TEST(DelayedLook, TurnsForASecondThenPausesPerRow) {
  struct Case {
    const char* cls;
    std::function<void(SceneObject&, SceneObject*)> add;
    float pause;
  } cases[] = {
      {"SmoothlookatDelay",
       [](SceneObject& o, SceneObject* t) { o.add<SmoothlookatDelay>().target = Handle<SceneObject>(t); }, 1.5f},
      {"SmoothlookatDelay2",
       [](SceneObject& o, SceneObject* t) { o.add<SmoothlookatDelay2>().target = Handle<SceneObject>(t); }, 1.0f},
  };
  for (const Case& c : cases) {
    Stage s;
    c.add(*s.mover, s.target);
    s.seconds(0.95f);
    EXPECT_EQ(s.yaw(), 0) << c.cls << ": nothing in the first second";
    s.seconds(1.1f);  // to 2.05 s
    float turned = s.yaw();
    EXPECT_GT(turned, 1) << c.cls;
    EXPECT_LT(turned, 10) << c.cls << ": a slow turn";
    // The samples stay clear of the edges. With a pause of 1.5 s this one falls at about 3.45 s,
    // before the turn resumes at 3.5, and the next at about 4.65; with 1.0 s they fall at about
    // 2.95 and 4.15.
    s.seconds(c.pause - 0.1f);  // still in the pause
    EXPECT_EQ(s.yaw(), turned) << c.cls;
    s.seconds(1.2f);
    EXPECT_GT(s.yaw(), turned) << c.cls << ": the next cycle turns again";
  }
}

TEST(DelayedLook, StandsStillAtTimeScaleZeroAndSurvivesALostTarget) {
  Stage s;
  auto& look = s.mover->add<SmoothlookatDelay>();
  look.target = Handle<SceneObject>(s.target);
  s.game.time().time_scale = 0;
  s.seconds(3);
  EXPECT_EQ(s.rot(), Quat::identity());
  s.game.time().time_scale = 1;
  s.seconds(1.1f);
  // The first second of waiting starts only now, so after 1.1 s the turn has run for about a tenth
  // of a second.
  EXPECT_LT(s.yaw(), 1) << "the frames of the pause started no routines to step all at once";
  s.seconds(0.4f);  // mid-turn
  s.game.destroy(*s.target);
  // One frame lets the component notice the loss before the yaw to compare with is taken.
  s.frames(1);
  float turned = s.yaw();
  s.seconds(4);
  EXPECT_NEAR(s.yaw(), turned, 1e-4f);
  EXPECT_TRUE(finite(s.rot()));
  // Four seconds span more than one cycle, yet the lost target is reported once.
  ASSERT_EQ(s.game.log().lines().size(), 1u);
  EXPECT_NE(s.game.log().lines()[0].find("SmoothlookatDelay on 'Mover'"), std::string::npos);
}

TEST(EasedTurn, SpaceStartsATurnThatEndsOnTargetAfterOneOverSpeed) {
  Stage s;
  auto& turn = s.mover->add<LerpRotation>();
  turn.target = Handle<SceneObject>(s.target);
  turn.speed = 0.5f;
  s.frame([](Input& in) { in.press_key("Space"); });
  EXPECT_TRUE(turn.rotating);
  float early = s.yaw();  // one frame in: a factor of a frame's time x speed
  EXPECT_GT(early, 0);
  EXPECT_LT(early, 1) << "starts slowly";
  s.frame([](Input& in) { in.release_key("Space"); });
  // At speed 0.5 a turn takes 1 / 0.5 = 2 s, so after about 1.5 s it is still under way.
  s.seconds(1.5f);
  EXPECT_TRUE(turn.rotating);
  // Space again mid-turn: the factor restarts from 0 toward the freshly computed target.
  s.target->transform().set_position({0, 0, -10});
  s.frame([](Input& in) { in.press_key("Space"); });
  // One frame adds 0.5 / 64, about 0.008, so a value below 0.01 means the factor was set back to 0
  // by the second press.
  EXPECT_LT(turn.rotationTime, 0.01f);
  s.frame([](Input& in) { in.release_key("Space"); });
  s.seconds(2.0f);
  EXPECT_FALSE(turn.rotating);
  EXPECT_NEAR(std::fabs(s.yaw()), 180, 0.01f);
}

TEST(EasedTurn, LevelRowTurnsLevelAndTimeScaleZeroHoldsIt) {
  Stage s;
  s.target->transform().set_position({10, 10, 0});
  auto& turn = s.mover->add<LerpRotation_>();
  turn.target = Handle<SceneObject>(s.target);
  turn.speed = 4;
  s.game.time().time_scale = 0;
  s.frame([](Input& in) { in.press_key("Space"); });
  s.seconds(1);
  EXPECT_EQ(s.rot(), Quat::identity());
  s.game.time().time_scale = 1;
  // At speed 4 the turn lasts 0.25 s. The press made while time stood still is not lost; the turn
  // runs once time flows again.
  s.seconds(0.5f);
  EXPECT_NEAR(s.yaw(), 90, 0.01f);
  EXPECT_NEAR(s.mover->transform().forward().y, 0, 1e-5f);
}

TEST(PingPong, MoversTakeOneOverSpeedEachWay) {
  EXPECT_FLOAT_EQ(ping_pong(0, 1), 0);
  EXPECT_FLOAT_EQ(ping_pong(0.25, 1), 0.25f);
  // Past the length the value runs back: 1.5 is half a unit into the return, and at 2 it is at the
  // start again.
  EXPECT_FLOAT_EQ(ping_pong(1.5, 1), 0.5f);
  EXPECT_FLOAT_EQ(ping_pong(2, 1), 0);
  EXPECT_FLOAT_EQ(ping_pong(std::numeric_limits<double>::quiet_NaN(), 1), 0);

  for (bool local : {false, true}) {
    Stage s;
    SceneObject& parent = s.game.create_object("Rail");
    parent.transform().set_position({0, 5, 0});
    SceneObject& m = s.game.create_object("Car", &parent);
    // A generic lambda, since the two movers are different classes that merely share these field
    // names.
    auto set = [](auto& c) {
      c.speed = 0.5f;
      c.pointA = {0, 0, 0};
      c.pointB = {4, 0, 0};
    };
    if (local) set(m.add<LerprrLocal>());
    else set(m.add<Lerprr>());
    auto x = [&] { return local ? m.transform().local_position().x : m.transform().position().x; };
    s.seconds(1);
    // At speed 0.5 a one-way trip takes 2 s, so x is 2 after 1 s, 4 after 2 s and 0 after 4 s. One
    // frame moves about 0.03 units, well inside the tolerance.
    EXPECT_NEAR(x(), 2, 0.1f) << local;
    s.seconds(1);
    EXPECT_NEAR(x(), 4, 0.1f) << local;
    s.seconds(2);
    EXPECT_NEAR(x(), 0, 0.1f) << local;
    float held = x();
    s.game.time().time_scale = 0;
    s.seconds(1);
    EXPECT_EQ(x(), held) << local;
  }
}

}  // namespace
}  // namespace sg
