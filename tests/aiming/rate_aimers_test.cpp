#include "aiming/rate_aimers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/runtime/game.hpp"
#include "support/family_members.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

using testkit::for_each_member;
using G_Scope2 = RateAimer<"G_Scope2">;
using Gyr_Aim = RateAimer<"Gyr_Aim">;
using Gyr_E2 = RateAimer<"Gyr_E2">;
using Gyr_Enib = RateAimer<"Gyr_Enib">;
using GyroAim = RateAimer<"GyroAim">;
using Gyro_7 = OffsetAimer<"Gyro_7">;

using sg::testkit::kExactFrame;

/// A view turned by one aimer while the phone turns at `rate` (drift `bias` added to the raw rate).
struct Phone {
  Game game;
  SceneObject& view = game.create_object("View");
  Vec3 rate, bias;
  bool fine = false;
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      game.input_source = [this](Game& g) {
        Gyroscope& gyro = g.input().gyro();
        gyro.rotation_rate_unbiased = rate;
        gyro.rotation_rate = rate + bias;
        fine ? g.input().press_button(1) : g.input().release_button(1);
      };
      game.step(kExactFrame);
    }
    game.input_source = nullptr;
  }
  /// Yaw of the view's forward axis, degrees (positive toward +x).
  float yaw() const {
    Vec3 f = view.transform().forward();
    return std::atan2(f.x, f.z) * kRad2Deg;
  }
};

// Gives the adders one common signature returning Component&, so that they fit the table and can
// be listed together in a loop.
template <class T>
Component& add(SceneObject& o) {
  return o.add<T>();
}

/// What a rate integrator that turns every frame is expected to do.
struct Expected {
  const char* name;
  float gain;  // degrees of yaw per (radian per second) per frame-time power
  int power;
  bool raw;
};

const Expected kExpected[] = {
    {"Gyro_", 1, 0, false},       {"Gyro_6", 1, 0, false},      {"Gyro_1", 13, 1, false},
    {"Gyro_2", 15, 1, false},     {"Gyro_R", 1, 1, false},      {"Gyr_E2", 10, 1, false},
    {"Gyr_E3", 1 + 11, 1, false}, {"Gyr_E4", 1 + 13, 1, false}, {"gyr1_", 1, 0, false},
    {"Gyr_Aim", 60, 1, false},    {"GyroAim", 70, 2, true},     {"GyroScope_", 70, 2, true},
    {"G_Scope", 100, 2, true},    {"G_Scope2", 500, 2, false},
};

/// Runs `check` for every row of the rate integrators that turns every frame (the physics-step row
/// has a test of its own), with what the row is expected to do; a row without an expectation fails.
template <class Check>
void for_each_frame_aimer(Check check) {
  for_each_member<RateAimer, kRateAimers>([&]<class Aimer>(const RateAimerRow& row) {
    if (row.physics_only) return;
    const Expected* e = testkit::case_named(kExpected, row.name);
    ASSERT_NE(e, nullptr) << row.name << ": no expectation";
    check.template operator()<Aimer>(*e);
  });
}

float expected_yaw(const Expected& r, float rate, int frames, float time_scale = 1) {
  float dt = r.power == 0 ? 1 : kExactFrame * time_scale;
  return -r.gain * rate * std::pow(dt, static_cast<float>(r.power)) * static_cast<float>(frames);
}

TEST(RateAimers, TurnByTheKnownIntegralOfTheRate) {
  for_each_frame_aimer([]<class Aimer>(const Expected& r) {
    Phone p;
    p.rate = {0, 0.25f, 0};
    p.bias = {0, 0.125f, 0};  // only the raw rows see it
    p.view.add<Aimer>();
    p.frames(8);
    float want = expected_yaw(r, r.raw ? 0.375f : 0.25f, 8);
    EXPECT_NEAR(p.yaw(), want, 1e-3f + std::fabs(want) * 1e-3f) << r.name;
    EXPECT_TRUE(p.game.input().gyro().enabled) << r.name << " switches the gyroscope on";
  });
}

TEST(RateAimers, FrameTimeScalingUnderTimeScale) {
  for (float scale : {0.0f, 0.1f}) {
    for_each_frame_aimer([scale]<class Aimer>(const Expected& r) {
      Phone p;
      p.rate = {0, 0.5f, 0};
      p.view.add<Aimer>();
      p.game.time().time_scale = scale;
      p.frames(8);
      float want = expected_yaw(r, 0.5f, 8, scale);
      EXPECT_NEAR(p.yaw(), want, 1e-4f + std::fabs(want) * 1e-3f) << r.name << " at time scale " << scale;
    });
  }
}

TEST(RateAimers, PhysicsStepRowTurnsOnceAsEnabledThenEveryStep) {
  Phone p;
  p.rate = {0, 0.5f, 0};
  // The component turns once while being added, before a frame has fed the sensor, so the rate has
  // to be there already.
  p.game.input().gyro().rotation_rate_unbiased = p.rate;
  p.view.add<Gyr_Enib>();
  EXPECT_NEAR(p.yaw(), -0.5f, 1e-4f);
  p.frames(64);  // one second: 50 steps of 0.02 s at gain 10
  // 10 * 0.5 * 0.02 * 50 is 5 degrees, on top of the first 0.5. One step is 0.1 degrees, so the
  // tolerance allows for one step more or less within the second.
  EXPECT_NEAR(p.yaw(), -0.5f - 10 * 0.5f * 0.02f * 50, 0.11f);
}

TEST(RateAimers, GyroAccelOnlyReadsTheSensor) {
  Phone p;
  p.rate = {0, 0.5f, 0};
  p.game.input().gyro().user_acceleration = {0.1f, 0.2f, 0.3f};
  auto& accel = p.view.add<GyroAccel>();
  p.frames(4);
  EXPECT_EQ(accel.baseAcceleration, (Vec3{0.1f, 0.2f, 0.3f}));
  EXPECT_TRUE(p.game.input().gyro().enabled);
  EXPECT_EQ(p.view.transform().rotation(), Quat::identity());
}

TEST(RateAimers, FineAimWhileButtonOneIsHeld) {
  struct Case {
    std::function<Component&(SceneObject&)> add;
    float normal, fine;
    int power;
  } cases[] = {{add<Gyr_Aim>, 60, 13, 1}, {add<GyroAim>, 70, 300, 2}};
  for (const Case& c : cases) {
    float yaw[2];
    for (bool fine : {false, true}) {
      Phone p;
      p.rate = {0, 1, 0};
      p.fine = fine;
      c.add(p.view);
      p.frames(4);
      // The bool serves as the index: 0 holds the normal yaw and 1 the fine one. The expected
      // ratios are 13/60 for Gyr_Aim, a slower turn, and 300/70 for GyroAim, a faster one.
      yaw[fine] = p.yaw();
    }
    // GyroAim's physics-step turns (gain 1, cubed step) add a little to both.
    EXPECT_NEAR(yaw[1] / yaw[0], c.fine / c.normal, 1e-2f);
  }
}

TEST(RateAimers, PitchTurnsKeepNoRollWhereTheRowClearsIt) {
  Phone p;
  p.rate = {0.5f, 0.5f, 0};
  p.view.add<G_Scope2>();
  p.frames(32);
  EXPECT_NEAR(p.view.transform().local_euler_angles().z, 0, 1e-3f);
  // Guards against a pass because nothing turned: 500 * 0.5 / 4096 * 32 is about 1.95 degrees of
  // yaw.
  EXPECT_GT(std::fabs(p.yaw()), 1);
}

TEST(RateAimers, SwitchedOffTheyStopAndOnEnableRowsSwitchTheGyroscopeOnAgain) {
  Phone p;
  p.rate = {0, 0.5f, 0};
  auto& aimer = p.view.add<Gyr_E2>();
  p.frames(4);
  aimer.set_enabled(false);
  float held = p.yaw();
  // Switched off by hand, so that finding it on right after set_enabled(true), with no frame in
  // between, shows that enabling did it.
  p.game.input().gyro().enabled = false;
  p.frames(4);
  EXPECT_EQ(p.yaw(), held);
  aimer.set_enabled(true);
  EXPECT_TRUE(p.game.input().gyro().enabled);
  p.frames(4);
  EXPECT_LT(p.yaw(), held);
}

TEST(RateAimers, BadReadingsNeverReachTheTransform) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (Vec3 bad : {Vec3{nan, 0, 0}, Vec3{0, 1e6f, 0}, Vec3{0, 0, -INFINITY}}) {
    for_each_frame_aimer([bad]<class Aimer>(const Expected& r) {
      Phone p;
      p.view.add<Aimer>();
      p.rate = bad;
      p.frames(3);
      Quat q = p.view.transform().rotation();
      EXPECT_EQ(q, Quat::identity()) << r.name;
      ASSERT_EQ(p.game.log().lines().size(), 1u) << r.name;
      EXPECT_NE(p.game.log().lines()[0].find("View'"), std::string::npos);
      p.rate = {0, 0.5f, 0};
      p.frames(1);
      EXPECT_NE(p.yaw(), 0) << r.name << " turns again on sound readings";
    });
  }
  for_each_member<OffsetAimer, kOffsetAimers>([nan]<class Aimer>(const OffsetAimerRow& row) {
    Phone p;
    p.game.input().gyro().rotation_rate_unbiased = {nan, 0, 0};
    p.rate = {nan, 0, 0};
    p.view.add<Aimer>();
    p.frames(3);
    EXPECT_EQ(p.view.transform().rotation(), Quat::identity()) << row.name;
    EXPECT_EQ(p.game.log().lines().size(), 1u) << row.name;
  });
}

TEST(OffsetAimers, TurnByTheTruncatedStartRateMinusTheRateWhateverTheTimeScale) {
  struct Case {
    const char* name;
    bool retakes;  // on enabling again
    float roll;    // degrees a frame with the rate's r.z at 0.5
  } cases[] = {
      {"Gyro_7", true, 0},
      {"GyroControl_4", false, 0},
      {"GyroControl_3", false, 0.5f},
  };
  for_each_member<OffsetAimer, kOffsetAimers>([&]<class Aimer>(const OffsetAimerRow& row) {
    const Case* c = testkit::case_named(cases, row.name);
    ASSERT_NE(c, nullptr) << row.name << ": no case";
    Phone p;
    p.rate = {0, 1.5f, -0.5f};                              // offsets iy = 1, iz = 0 (0.5 truncated)
    p.game.input().gyro().rotation_rate_unbiased = p.rate;  // Gyro_7 takes them as it is enabled
    auto& aimer = p.view.add<Aimer>();
    p.game.time().time_scale = 0;  // no frame-time factor: they turn all the same
    p.frames(1);
    p.view.transform().set_local_rotation(Quat::identity());
    p.rate = {0, 0.25f, 0};
    p.frames(8);
    EXPECT_NEAR(p.yaw(), 8 * 0.75f, 1e-3f) << c->name;
    p.view.transform().set_local_rotation(Quat::identity());
    p.rate = {0, 0, 0.5f};
    p.frames(2);
    float roll = p.view.transform().local_euler_angles().z;
    EXPECT_NEAR(roll > 180 ? roll - 360 : roll, 2 * c->roll, 1e-3f) << c->name;

    aimer.set_enabled(false);
    p.rate = {0, 3.5f, 0};
    p.frames(1);
    aimer.set_enabled(true);
    p.view.transform().set_local_rotation(Quat::identity());
    p.rate = {0, 0, 0};
    p.frames(1);
    EXPECT_NEAR(p.yaw(), c->retakes ? 3 : 1, 1e-3f) << c->name;
  });
  // Each sets the sensor's 0.01 s update interval as it takes its offsets, the first time included.
  for_each_member<OffsetAimer, kOffsetAimers>([]<class Aimer>(const OffsetAimerRow& row) {
    Phone p;
    p.game.input().gyro().update_interval = 0.1f;
    p.view.add<Aimer>();
    p.frames(1);
    EXPECT_FLOAT_EQ(p.game.input().gyro().update_interval, 0.01f) << row.name;
  });
}

}  // namespace
}  // namespace sg
