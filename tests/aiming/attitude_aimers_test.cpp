/*
 * Checks the components that turn an object by the phone's attitude. Calibrated aimers ease toward
 * the phone's pose relative to a starting one, plain mappers set the local rotation to the
 * attitude between fixed corrections, and TurretRotation also subtracts a calibrated heading. Held
 * feeds one attitude per frame, and a test changes it between calls to frames. Tests that go
 * through for_each_member run one generic body for the rows of a family's table. The rest cover
 * bad readings, a lacking gyroscope, and the parents that some mappers insert above their object.
 */
#include "aiming/attitude_aimers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/data/scene_data.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/runtime/game.hpp"
#include "support/family_members.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

using testkit::for_each_member;
using Gyro_8 = CalibratedAttitude<"Gyro_8">;
using GyroControl_1 = AttitudeMap<"GyroControl_1">;
using RotateWithGyro = AttitudeMap<"RotateWithGyro">;
using Vr_Off = AttitudeMap<"Vr_Off">;
using gyrosyke = AttitudeMap<"gyrosyke">;

using sg::testkit::kExactFrame;

/// A view and a phone held at `attitude` (fed at the start of every frame).
struct Held {
  Game game;
  SceneObject& view = game.create_object("View");
  Quat attitude;
  void frames(int n) {
    game.input_source = [this](Game& g) { g.input().gyro().attitude = attitude; };
    for (int i = 0; i < n; ++i) game.step(kExactFrame);
    game.input_source = nullptr;
  }
};

TEST(AttitudeAimers, StartCalibrationLevelsTheViewThenFollowsThePhone) {
  const Quat a0 = Quat::euler(30, 70, -20);
  const Quat a = Quat::euler(40, 95, -20);
  for_each_member<CalibratedAttitude, kCalibratedAttitudes>(
      [&]<class Aimer>(const CalibratedAttitudeRow& row) {
        Held h;
        h.attitude = a0;
        // Also written straight to the sensor, because frames feeds it only during a step and the
        // aimer is added before the first one.
        h.game.input().gyro().attitude = a0;
        h.view.transform().set_rotation(Quat::euler(0, 45, 0));
        h.view.add<Aimer>();
        EXPECT_TRUE(h.game.input().gyro().enabled) << row.name;
        h.frames(200);  // calibrated on the first frame; eased all the way by now
        EXPECT_NEAR(angle(h.view.transform().rotation(), Quat::identity()), 0, 0.05f) << row.name;
        h.attitude = a;
        h.frames(200);
        // With a equal to a0 the middle cancels, and Euler(0, 0, -180) × Euler(180, 180, 0) is
        // identity, which is the level view checked above. What remains is the phone's turn since
        // calibration, seen in the view's axes.
        Quat want = Quat::euler(0, 0, -180) * a0.inverse() * a * Quat::euler(180, 180, 0);
        EXPECT_NEAR(angle(h.view.transform().rotation(), want), 0, 0.05f) << row.name;
        // Time scale 0: the easing factor is 0 and the view holds.
        Quat held = h.view.transform().rotation();
        h.game.time().time_scale = 0;
        h.attitude = a0;
        h.frames(20);
        EXPECT_EQ(h.view.transform().rotation(), held) << row.name;
      });
}

TEST(AttitudeAimers, RotateWithGyroMirrorsTheAttitudeUnderAQuarterTurn) {
  Held h;
  h.attitude = Quat::euler(10, 20, 30);
  h.view.add<RotateWithGyro>();
  h.frames(2);
  Quat q = h.attitude;
  EXPECT_NEAR(angle(h.view.transform().local_rotation(), Quat::euler(90, 0, 0) * Quat{-q.x, -q.y, q.z, q.w}),
              0, 0.01f);
}

TEST(AttitudeAimers, BadAttitudesNeverReachTheTransformAndCalibrationWaitsForAReading) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Three kinds of unusable attitude: not a number, zero length, and a length far from 1.
  for (Quat bad : {Quat{nan, 0, 0, 1}, Quat{0, 0, 0, 0}, Quat{0, 1e6f, 0, 0}}) {
    Held h;
    h.attitude = bad;
    h.game.input().gyro().attitude = bad;
    h.view.add<Gyro_8>();
    SceneObject& other = h.game.create_object("Other");
    other.add<RotateWithGyro>();
    h.frames(10);
    EXPECT_EQ(h.view.transform().rotation(), Quat::identity());
    EXPECT_EQ(other.transform().rotation(), Quat::identity());
    // Two components over ten frames give two lines: each reports its bad reading once, not every
    // frame.
    ASSERT_EQ(h.game.log().lines().size(), 2u);
    const auto& lines = h.game.log().lines();
    // The lines are joined so that the test does not depend on which component logs first.
    EXPECT_NE((lines[0] + lines[1]).find("'View'"), std::string::npos);
    EXPECT_NE((lines[0] + lines[1]).find("'Other'"), std::string::npos);
    // The first sound reading calibrates: the view eases to level from there.
    h.attitude = Quat::euler(0, 80, 0);
    // Moves the view off level, so that ending at identity shows it was really turned there.
    h.view.transform().set_rotation(Quat::euler(0, 30, 0));
    h.frames(200);
    EXPECT_NEAR(angle(h.view.transform().rotation(), Quat::identity()), 0, 0.05f);
  }
}

/// The plain mappers: a round trip through each row's correction rotations gives the attitude back.
TEST(AttitudeAimers, PlainMappersRoundTripThroughTheirCorrections) {
  struct Case {
    const char* name;
    Quat before, after;
    bool mirror;
  };
  const Quat half_z = Quat::euler(0, 0, 180), quarter_x = Quat::euler(90, 0, 0);
  // The two rows with no correction before the attitude have their quarter turn in a parent they
  // create, so it does not show in the local rotation.
  const Case cases[] = {
      {"RotateWithGyro", quarter_x, Quat::identity(), true},
      {"gyrosyke", Quat::identity(), half_z, false},
      {"GyroControl_1", Quat::identity(), half_z, false},
      {"Vr_Off", quarter_x, half_z, false},
  };
  for_each_member<AttitudeMap, kAttitudeMaps>([&]<class Mapper>(const AttitudeMapRow& row) {
    const Case* c = testkit::case_named(cases, row.name);
    // A mapper added to the table without a case here fails instead of going untested.
    ASSERT_NE(c, nullptr) << row.name << ": no case";
    for (Quat a : {Quat::euler(10, 20, 30), Quat::euler(-70, 160, 5)}) {
      Held h;
      h.game.input().set_has_gyroscope(true);
      h.attitude = a;
      h.view.add<Mapper>();
      h.frames(3);
      // The view holds before × attitude × after. Quaternion products do not commute, so each
      // inverse has to go on its own side to leave the attitude alone.
      Quat got = c->before.inverse() * h.view.transform().local_rotation() * c->after.inverse();
      Quat want = c->mirror ? Quat{-a.x, -a.y, a.z, a.w} : a;
      EXPECT_NEAR(angle(got, want), 0, 0.01f) << c->name;
      EXPECT_TRUE(h.game.input().gyro().enabled) << c->name;
    }
  });
}

TEST(AttitudeAimers, MappersPutTheirParentsAboveTheObject) {
  Held h;
  h.game.input().set_has_gyroscope(true);
  SceneObject& rig = h.game.create_object("Rig");
  rig.transform().set_position({1, 2, 3});
  h.view.transform().set_parent(&rig.transform());
  h.view.transform().set_local_position({0, 1, 0});
  h.view.add<gyrosyke>();  // when created
  // The full path is looked up first, which proves that both new parents sit between Rig and View,
  // in that order.
  SceneObject* parent = h.game.find("Rig/camGrandParent/camParent/View")
                            ? h.game.find("Rig/camGrandParent/camParent")
                            : nullptr;
  ASSERT_NE(parent, nullptr);
  EXPECT_NEAR(angle(parent->transform().rotation(), Quat::euler(90, 0, 0)), 0, 0.01f);
  // Rig at (1, 2, 3) plus the local (0, 1, 0) gives (1, 3, 3): the inserted parents must not move
  // the object.
  EXPECT_NEAR((h.view.transform().position() - Vec3{1, 3, 3}).length(), 0, 1e-4f);
  EXPECT_FALSE(screen_of(h.game).sleep_allowed);

  SceneObject& other = h.game.create_object("Other");
  other.add<GyroControl_1>();
  h.frames(1);  // on its first frame
  // Other had no parent, so its container is found at the top of the scene.
  SceneObject* box = h.game.find("Camera Container");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(other.transform().parent(), &box->transform());
  EXPECT_NEAR(angle(box->transform().rotation(), Quat::euler(90, 90, 0)), 0, 0.05f);
}

TEST(AttitudeAimers, ParentsMadeWhileTheSceneIsBuiltLeaveTheRestOfItWhole) {
  // View gains two parents while Rig's children are still being built. The siblings on both sides
  // and View's own child are looked up afterwards, since a change to the child list at that moment
  // could make the builder skip or lose one.
  auto scene = parse_scene(R"({"objects": [{"name": "Rig", "position": [0, 1, 0], "children": [
      {"name": "Before"},
      {"name": "View", "components": [{"class": "gyrosyke"}], "children": [{"name": "Gun"}]},
      {"name": "After", "children": [{"name": "Deep"}]}]}]})",
                           "test.json", SceneReadOptions{});
  // Stops here on a parse error, because scene.value is dereferenced below.
  ASSERT_TRUE(scene) << (scene.errors.empty() ? "" : scene.errors[0]);
  Game g;
  g.input().set_has_gyroscope(true);
  g.activate_scene(*scene.value);
  for (const char* path : {"Rig/Before", "Rig/camGrandParent/camParent/View/Gun", "Rig/After/Deep"})
    EXPECT_NE(g.find(path), nullptr) << path;
  g.step(kExactFrame);
}

TEST(AttitudeAimers, WithoutAGyroscopeTheCheckingMappersNeverMove) {
  Held h;
  h.attitude = Quat::euler(10, 20, 30);
  SceneObject& other = h.game.create_object("Other");
  h.view.add<gyrosyke>();
  other.add<GyroControl_1>();
  h.frames(5);
  EXPECT_EQ(h.view.transform().local_rotation(), Quat::identity());
  EXPECT_EQ(other.transform().local_rotation(), Quat::identity());
  // Two mappers lack the sensor, yet only one line is logged: just one of them reports it.
  ASSERT_EQ(h.game.log().lines().size(), 1u);
  EXPECT_EQ(h.game.log().lines()[0], "NO GYRO");
  h.game.input().set_has_gyroscope(true);  // found later: still nothing
  h.frames(5);
  EXPECT_EQ(h.view.transform().local_rotation(), Quat::identity());
  EXPECT_EQ(other.transform().local_rotation(), Quat::identity());
}

TEST(AttitudeAimers, VrOffAddsTheDragYawAndRestsInVirtualReality) {
  Held h;
  auto& vr = h.view.add<Vr_Off>();
  h.frames(2);
  Quat rest = h.view.transform().local_rotation();
  // Touches are fed after the frame has aged the last ones, as the runner does.
  auto frame = [&](std::function<void(Input&)> feed) {
    // This captures the parameter feed by reference, so it must be cleared before the lambda
    // returns.
    h.game.input_source = [&](Game& g) {
      g.input().gyro().attitude = h.attitude;
      feed(g.input());
    };
    h.game.step(kExactFrame);
    h.game.input_source = nullptr;
  };
  frame([](Input& in) { in.touch_begin(0, {500, 500}); });
  frame([](Input& in) { in.touch_move(0, {600, 500}); });  // 100 pixels to the right
  // 100 pixels make 20 degrees, or 0.2 degrees per pixel.
  EXPECT_NEAR(vr.dragYawDegrees, 20, 1e-4f);
  // The drag yaw is applied on the left with its sign reversed, so it turns about the parent's
  // vertical axis and not the view's tilted one.
  EXPECT_NEAR(angle(h.view.transform().local_rotation(), Quat::euler(0, -20, 0) * rest), 0, 0.05f);
  frame([](Input& in) {  // two fingers: no drag
    in.touch_begin(1, {100, 100});
    in.touch_move(0, {700, 500});
  });
  // Finger 0 moved another 100 pixels, which would have made 40 had it counted.
  EXPECT_NEAR(vr.dragYawDegrees, 20, 1e-4f);
  h.game.input().set_vr_enabled(true);
  Quat held = h.view.transform().local_rotation();
  // A new attitude gives the mapper something to follow, so the unchanged rotation shows that it
  // rests.
  h.attitude = Quat::euler(40, 0, 0);
  h.frames(3);
  EXPECT_EQ(h.view.transform().local_rotation(), held);
}

TEST(AttitudeAimers, TurretRotationCalibratesItsHeadingOnRequest) {
  Held h;
  auto& turret = h.view.add<TurretRotation>();
  // An attitude whose mapped heading is 47 degrees: the mapping is R = Euler(90, 180, 0) × a × Euler(0, 0,
  // 180).
  Quat map = Quat::euler(90, 180, 0);
  // Solves the mapping for a: with this attitude R comes out as Euler(0, 47, 0), a pure heading.
  h.attitude = map.inverse() * Quat::euler(0, 47, 0) * Quat::euler(0, 0, 180).inverse();
  h.frames(2);
  EXPECT_EQ(screen_of(h.game).target_frame_rate, 60);
  EXPECT_NEAR(turret.appliedGyroYAngle, 47, 0.01f);
  EXPECT_NEAR(h.view.transform().euler_angles().y, 47, 0.01f);
  turret.CalibrateYAngle();
  h.frames(1);
  EXPECT_NEAR(h.view.transform().euler_angles().y, 0, 0.01f);
  // The second calibration must measure the phone's own heading again. Taking the corrected one,
  // now 0, would drop the offset and bring the view back to 47.
  turret.CalibrateYAngle();
  h.frames(1);
  EXPECT_NEAR(h.view.transform().euler_angles().y, 0, 0.01f);
  // The GUI pass lays out a "Calibrate" button, 300 by 100.
  bool drawn = false;
  for (const auto& item : gui_of(h.game).draw_list())
    if (item.text == "Calibrate" && item.rect.width == 300 && item.rect.height == 100) drawn = true;
  EXPECT_TRUE(drawn);
}

TEST(AttitudeAimers, NewMappersIgnoreBadAttitudes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (Quat bad : {Quat{nan, 0, 0, 1}, Quat{0, 0, 0, 0}, Quat{1e6f, 0, 0, 1}}) {
    Held h;
    h.game.input().set_has_gyroscope(true);
    h.game.input().gyro().update_interval = 0;
    h.attitude = bad;
    std::vector<SceneObject*> objects;
    for (int i = 0; i < 4; ++i) objects.push_back(&h.game.create_object("M" + std::to_string(i)));
    objects[0]->add<gyrosyke>();
    objects[1]->add<GyroControl_1>();
    objects[2]->add<Vr_Off>();
    objects[3]->add<TurretRotation>();
    h.frames(5);
    // The local rotation is compared because some of these mappers sit under parents that are
    // themselves turned.
    for (SceneObject* o : objects) EXPECT_EQ(o->transform().local_rotation(), Quat::identity()) << o->name();
    // Four objects over five frames: one line from each.
    EXPECT_EQ(h.game.log().lines().size(), 4u);
  }
}

}  // namespace
}  // namespace sg
