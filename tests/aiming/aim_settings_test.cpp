/*
 * Checks the settings that the aimers of one game share: zoom scaling, the clutch, calibration on
 * request, the dead zone, and how they are kept in the store. Most tests build a Rig, add an aimer
 * to its view, feed the phone's attitude or rate while frames step, and compare the view's
 * rotation before and after. Two tilt functions let one test body drive both a rate integrator and
 * an attitude mapper. Settings are changed between frames, so their effect shows at the next step.
 * The persistence test instead opens several games in turn on one store file.
 */
#include "aiming/aim_settings.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include "aiming/attitude_aimers.hpp"
#include "aiming/rate_aimers.hpp"
#include "platform/kits/touch/touch_input.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/runtime/game.hpp"
#include "platform/store/store.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

using Gyro_7 = OffsetAimer<"Gyro_7">;
using Gyro_8 = CalibratedAttitude<"Gyro_8">;
using Gyro_R = RateAimer<"Gyro_R">;
using Vr_Off = AttitudeMap<"Vr_Off">;

using sg::testkit::kExactFrame;

/// A view camera (60 degrees wide) turned by one aimer; the phone's attitude and rate are fed
/// every frame, and `hold` keeps the clutch key down.
struct Rig {
  // Members are initialised in declaration order, so the game must stand before the view, and the
  // view before the camera.
  Game game;
  SceneObject& view = game.create_object("View");
  Camera& camera = view.add<Camera>();
  Quat attitude;
  Vec3 rate;
  bool hold = false;
  Rig() {
    camera.field_of_view = 60;
    game.input().set_has_gyroscope(true);
  }
  void frames(int n) {
    // The fields are read at each step, so what a test sets before the call holds for its n
    // frames.
    game.input_source = [this](Game& g) {
      g.input().gyro().attitude = attitude;
      // Raw and unbiased rates get the same value, so it does not matter here which one an aimer
      // reads.
      g.input().gyro().rotation_rate = g.input().gyro().rotation_rate_unbiased = rate;
      hold ? g.input().press_key(kClutchKey) : g.input().release_key(kClutchKey);
    };
    for (int i = 0; i < n; ++i) game.step(kExactFrame);
    game.input_source = nullptr;
  }
  float yaw() const {
    // Zero along +z and positive toward +x; pitch drops out because f.y is not used.
    Vec3 f = view.transform().forward();
    return std::atan2(f.x, f.z) * kRad2Deg;
  }
};

/// Tilt under the zoom: how far the view turns for one tilt of the phone, wide and zoomed.
struct ZoomCase {
  const char* cls;
  std::function<void(Rig&)> add;
  std::function<void(Rig&, float)> tilt;  // turns the phone by `degrees` of yaw
};

void turn_rate(Rig& r, float degrees) {
  // Gyro_R turns by -r.y dt per frame: a yaw of `degrees` over 32 frames.
  r.rate = {0, -degrees / (32 * kExactFrame), 0};
  r.frames(32);
  r.rate = {};
  // One more frame feeds the zero rate to the sensor, which would otherwise keep the last value.
  r.frames(1);
}

void turn_attitude(Rig& r, float degrees) {
  r.attitude = r.attitude * Quat::euler(0, 0, degrees);  // under Vr_Off's corrections a yaw
  // The attitude is absolute, so the whole turn arrives in one frame, where turn_rate spreads it
  // over 32.
  r.frames(1);
}

const ZoomCase kZoomCases[] = {
    {"Gyro_R", [](Rig& r) { r.view.add<Gyro_R>(); }, turn_rate},
    {"Vr_Off", [](Rig& r) { r.view.add<Vr_Off>(); }, turn_attitude},
};

/// Degrees the view turned since `before`.
float turned(const Rig& r, Quat before) { return angle(before, r.view.transform().rotation()); }

TEST(AimSettings, ZoomedLookMovesTheSameShareOfTheScreenPerDegreeOfTilt) {
  for (const ZoomCase& c : kZoomCases) {
    for (bool scaled : {true, false}) {
      Rig r;
      aim_settings_of(r.game).set_zoom_scaled(scaled);
      c.add(r);
      // Lets the aimer settle first, so the jump to its starting pose is not counted as part of
      // the tilt.
      r.frames(2);
      Quat q0 = r.view.transform().rotation();
      c.tilt(r, 10);
      float wide = turned(r, q0);
      EXPECT_NEAR(wide, 10, 0.05f) << c.cls;
      r.camera.field_of_view = 15;  // the scope's step
      Quat q1 = r.view.transform().rotation();
      c.tilt(r, 10);
      float zoomed = turned(r, q1);
      if (scaled) {
        // A turn's share of the screen is tan(half the turn) over tan(half the field of view).
        // Wide, 10 degrees give 0.0875 / 0.577 = 0.152; at 15 degrees of view the same share needs
        // a turn of only about 2.3 degrees.
        float share_wide = std::tan(wide * 0.5f * kDeg2Rad) / std::tan(30 * kDeg2Rad);
        float share_zoomed = std::tan(zoomed * 0.5f * kDeg2Rad) / std::tan(7.5f * kDeg2Rad);
        EXPECT_NEAR(share_zoomed, share_wide, 0.01f) << c.cls;
      } else {
        EXPECT_NEAR(zoomed, 10, 0.05f) << c.cls << " turns fully with scaling off";
      }
      r.camera.field_of_view = 60;  // back out: full turns again
      Quat q2 = r.view.transform().rotation();
      c.tilt(r, 10);
      // Measured from q2, so a view that caught up on the turn withheld under the zoom would fail
      // here too.
      EXPECT_NEAR(turned(r, q2), 10, 0.05f) << c.cls;
    }
  }
}

TEST(AimSettings, TheClutchLetsThePhoneMoveWithoutTheView) {
  for (const ZoomCase& c : kZoomCases) {
    for (bool by_control : {false, true}) {
      Rig r;
      c.add(r);
      r.frames(2);
      Quat q0 = r.view.transform().rotation();
      if (by_control) {
        // A finger on the on-screen "hold" control.
        touch_input_of(r.game).set_controls({TouchControl{std::string(kClutchControl), {0, 0}, {100, 100}}});
        // The point lies inside the control, which spans 0 to 100 on both axes, and the finger
        // stays down until touch_end.
        r.game.input().touch_begin(0, {50, 50});
      } else {
        r.hold = true;
      }
      c.tilt(r, 30);
      EXPECT_NEAR(turned(r, q0), 0, 0.05f) << c.cls << (by_control ? " (control)" : " (key)");
      // The key's release reaches the game in the first frame of the next tilt, which for Vr_Off
      // is also the frame that brings the whole 10 degrees.
      r.hold = false;
      if (by_control) r.game.input().touch_end(0);
      c.tilt(r, 10);  // let go: the view follows from where it stayed
      // A view that jumped to the phone's pose on release would read 40: the 30 turned under the
      // clutch plus these 10.
      EXPECT_NEAR(turned(r, q0), 10, 0.05f) << c.cls;
    }
  }
}

TEST(AimSettings, CalibrationOnRequestMakesTheCurrentPoseStraightAhead) {
  const Quat tilted = Quat::euler(20, 50, 10);
  struct Case {
    const char* cls;
    std::function<void(Rig&)> add;
    Quat straight;  // the view's world rotation right after a calibration
  };
  const Case cases[] = {
      {"Vr_Off", [](Rig& r) { r.view.add<Vr_Off>(); }, Quat::euler(0, 30, 0)},
      {"Gyro_R", [](Rig& r) { r.view.add<Gyro_R>(); }, Quat::euler(0, 30, 0)},
      {"Gyro_7", [](Rig& r) { r.view.add<Gyro_7>(); }, Quat::euler(0, 30, 0)},
      {"TurretRotation", [](Rig& r) { r.view.add<TurretRotation>(); }, Quat{}},
  };
  for (const Case& c : cases) {
    Rig r;
    r.view.transform().set_rotation(Quat::euler(0, 30, 0));  // the scene's pose
    r.attitude = tilted;
    c.add(r);
    r.rate = {0.3f, 0.4f, 0};
    // Turns the rate aimers away from the scene's pose, so the calibration has something to undo.
    r.frames(20);
    r.rate = {};
    aim_settings_of(r.game).request_calibration();
    r.frames(1);
    // Wrapping one side in std::string compares the text; two const char pointers would compare
    // addresses.
    if (c.cls == std::string("TurretRotation"))
      EXPECT_NEAR(r.view.transform().euler_angles().y, 0, 0.05f) << c.cls;  // heading only
    else
      EXPECT_NEAR(angle(r.view.transform().rotation(), c.straight), 0, 0.05f) << c.cls;
    // From there the view follows the phone again.
    r.attitude = r.attitude * Quat::euler(0, 0, 5);
    // Attitude and rate both change, so each row gets the kind of reading it follows.
    r.rate = {0, 5, 0};
    r.frames(4);
    EXPECT_GT(angle(r.view.transform().rotation(), c.straight), 0.1f) << c.cls;
  }
}

TEST(AimSettings, CalibrationAskedBeforeTheFirstReadingWaitsForIt) {
  Rig r;
  r.attitude = Quat{0, 0, 0, 0};  // no reading yet
  r.view.add<Gyro_8>();
  auto& mapper = r.game.create_object("Mapper").add<Vr_Off>();
  r.frames(2);
  aim_settings_of(r.game).request_calibration();
  r.frames(3);
  EXPECT_EQ(r.view.transform().rotation(), Quat::identity());
  EXPECT_EQ(mapper.transform().rotation(), Quat::identity());
  r.attitude = Quat::euler(30, 40, 0);
  // Gyro_8 eases toward its target, so it needs many frames to arrive.
  r.frames(200);
  EXPECT_NEAR(angle(r.view.transform().rotation(), Quat::identity()), 0, 0.05f);
  EXPECT_NEAR(angle(mapper.transform().rotation(), Quat::identity()), 0, 0.05f);  // its rest
  // A later request calibrates Gyro_8 again: where the phone points now is level and forward.
  r.attitude = Quat::euler(10, 90, 0);
  r.frames(200);
  // Without this check, a view that had never left identity would pass the last one.
  EXPECT_GT(angle(r.view.transform().rotation(), Quat::identity()), 5);
  aim_settings_of(r.game).request_calibration();
  r.frames(200);
  EXPECT_NEAR(angle(r.view.transform().rotation(), Quat::identity()), 0, 0.05f);
}

TEST(AimSettings, TheDeadZoneIsOffUntilTurnedOnAndThenKeepsARateIntegratorStillAgainstDrift) {
  for (bool steady : {false, true}) {
    for (float rate : {0.005f, 0.015f, 0.03f}) {
      Rig r;
      if (steady) aim_settings_of(r.game).set_dead_zone(kSteadyDeadZone);
      r.view.add<Gyro_R>();
      r.rate = {0, rate, 0};
      r.frames(64);
      // Below the threshold the view must not move at all, hence the exact comparison. Otherwise
      // the rate counts in full, without the zone's width taken off: 0.03 over one second gives
      // -0.03 degrees.
      if (steady && rate < kSteadyDeadZone)
        EXPECT_EQ(r.view.transform().rotation(), Quat::identity()) << rate;
      else
        EXPECT_NEAR(r.yaw(), -rate * 64 * kExactFrame, 1e-4f)
            << rate << (steady ? " steady" : " as the class turns");
    }
  }
}

TEST(AimSettings, SettingsPersistUnderTheirOwnKeys) {
  // The process id keeps test runs going on at the same time from sharing a file.
  auto file =
      std::filesystem::temp_directory_path() / ("aim_settings_" + std::to_string(::getpid()) + ".sqlite");
  std::filesystem::remove(file);
  Game::Options o;
  o.store_path = file.string();
  {
    // Each game lives in its own block and is destroyed before the next opens the file, so later
    // blocks read what was really stored.
    Game g(o);
    AimSettings& s = aim_settings_of(g);
    EXPECT_FALSE(s.zoom_scaled()) << "help is off until the player turns it on";
    EXPECT_EQ(s.dead_zone(), 0);
    // The argument is the fallback, returned while no mode is stored.
    EXPECT_EQ(s.mode(AimMode::Touch), AimMode::Touch);
    EXPECT_EQ(s.aimer_class(AimMode::Rate), "");
    s.set_zoom_scaled(true);
    s.set_aimer_class(AimMode::Rate, "G_Scope");
    s.set_dead_zone(0.05f);
    s.set_dead_zone(std::numeric_limits<float>::quiet_NaN());  // refused
    s.set_mode(AimMode::Rate);
  }
  {
    Game g(o);
    AimSettings& s = aim_settings_of(g);
    EXPECT_TRUE(s.zoom_scaled());
    EXPECT_FLOAT_EQ(s.dead_zone(), 0.05f);
    EXPECT_EQ(s.mode(AimMode::Touch), AimMode::Rate);
    EXPECT_EQ(s.aimer_class(AimMode::Rate), "G_Scope");
    EXPECT_EQ(g.store().get_int("AimZoomScaled", 0), 1);
    // The number behind AimMode::Rate is part of the saved format: reordering the enum would
    // change the meaning of existing stores.
    EXPECT_EQ(g.store().get_int("AimMode", -1), 2);
    // Values no build writes read as the nearest sound ones.
    g.store().set_float("AimDeadZone", 1e9f);
    g.store().set_int("AimMode", 7);
  }
  {
    Game g(o);
    EXPECT_FLOAT_EQ(aim_settings_of(g).dead_zone(), kMaxDeadZone);
    // 7 is no mode, so the caller's fallback comes back, whereas the oversized dead zone above is
    // clamped to its maximum.
    EXPECT_EQ(aim_settings_of(g).mode(AimMode::Attitude), AimMode::Attitude);
  }
  // SQLite may leave the -wal and -shm files beside the database; removing one that does not exist
  // is no error.
  for (const char* ext : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + ext);
}

}  // namespace
}  // namespace sg
