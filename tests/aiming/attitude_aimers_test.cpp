#include "aiming/attitude_aimers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/runtime/game.hpp"

namespace sg {
namespace {

constexpr float kFrame = 1 / 64.0f;

/// A view and a phone held at `attitude` (fed at the start of every frame).
struct Held {
  Game game;
  SceneObject& view = game.create_object("View");
  Quat attitude;
  void frames(int n) {
    game.input_source = [this](Game& g) { g.input().gyro().attitude = attitude; };
    for (int i = 0; i < n; ++i) game.step(kFrame);
    game.input_source = nullptr;
  }
};

TEST(AttitudeAimers, StartCalibrationLevelsTheViewThenFollowsThePhone) {
  const Quat a0 = Quat::euler(30, 70, -20);
  const Quat a = Quat::euler(40, 95, -20);
  for (bool main_script : {false, true}) {
    Held h;
    h.attitude = a0;
    h.game.input().gyro().attitude = a0;
    h.view.transform().set_rotation(Quat::euler(0, 45, 0));
    main_script ? (void)h.view.add<Main_Script>() : (void)h.view.add<Gyro_8>();
    EXPECT_TRUE(h.game.input().gyro().enabled);
    h.frames(200);  // calibrated on the first frame; eased all the way by now
    EXPECT_NEAR(angle(h.view.transform().rotation(), Quat::identity()), 0, 0.05f);
    h.attitude = a;
    h.frames(200);
    Quat want = Quat::euler(0, 0, -180) * a0.inverse() * a * Quat::euler(180, 180, 0);
    EXPECT_NEAR(angle(h.view.transform().rotation(), want), 0, 0.05f);
    // Time scale 0: the easing factor is 0 and the view holds.
    Quat held = h.view.transform().rotation();
    h.game.time().time_scale = 0;
    h.attitude = a0;
    h.frames(20);
    EXPECT_EQ(h.view.transform().rotation(), held);
  }
}

TEST(AttitudeAimers, RotateWithGyroMirrorsTheAttitudeUnderAQuarterTurn) {
  Held h;
  h.attitude = Quat::euler(10, 20, 30);
  h.view.add<RotateWithGyro>();
  h.frames(2);
  Quat q = h.attitude;
  EXPECT_NEAR(angle(h.view.transform().local_rotation(), Quat::euler(90, 0, 0) * Quat{-q.x, -q.y, q.z, q.w}), 0, 0.01f);
}

TEST(AttitudeAimers, BadAttitudesNeverReachTheTransformAndCalibrationWaitsForAReading) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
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
    ASSERT_EQ(h.game.log().lines().size(), 2u);
    const auto& lines = h.game.log().lines();
    EXPECT_NE((lines[0] + lines[1]).find("'View'"), std::string::npos);
    EXPECT_NE((lines[0] + lines[1]).find("'Other'"), std::string::npos);
    // The first sound reading calibrates: the view eases to level from there.
    h.attitude = Quat::euler(0, 80, 0);
    h.view.transform().set_rotation(Quat::euler(0, 30, 0));
    h.frames(200);
    EXPECT_NEAR(angle(h.view.transform().rotation(), Quat::identity()), 0, 0.05f);
  }
}

}  // namespace
}  // namespace sg
