#include "actioncam/follow_presets.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <utility>

#include "actioncam/hit_reactions.hpp"
#include "actioncam/hit_slow_presets.hpp"
#include "support/bullet_time_stage.hpp"

namespace sg {
namespace {

using testing::BulletTimeStage;
using Hit_Normal = HitReaction<"Hit_Normal">;
using AP_Bolt1 = FollowPreset<"AP_Bolt1">;
using AP_Bolt2 = FollowPreset<"AP_Bolt2">;
using AP_BulletFollowPreset_10 = FollowPreset<"AP_BulletFollowPreset_10">;
using AP_BulletFollowPreset_15 = FollowPreset<"AP_BulletFollowPreset_15">;
using AP_BulletFollowPreset_6 = FollowPreset<"AP_BulletFollowPreset_6">;
using AP_Slowmotion1 = FollowPreset<"AP_Slowmotion1">;

/// A preset of the row named `N` takes a shot: it is picked, runs Shoot and sets its launch FOV.
template <template <ClassName> class Family, ClassName N, class Row>
void shoot_with(const Row& row) {
  SCOPED_TRACE(row.name);
  ASSERT_NE(Registry::find(row.name), nullptr);
  BulletTimeStage s;
  s.preset<Family<N>>();
  s.frames(1);
  s.cam->fovTarget = 1;
  s.fire();
  EXPECT_EQ(s.hooks(), (std::vector<std::string>{std::string("picked ") + row.name, "Shoot"}));
  EXPECT_FLOAT_EQ(s.cam->fovTarget, row.launch_fov);
}

template <template <ClassName> class Family, const auto& Table>
void shoot_with_every_row() {
  [&]<size_t... I>(std::index_sequence<I...>) {
    (shoot_with<Family, ClassName(Table[I].name)>(Table[I]), ...);
  }
  (std::make_index_sequence<std::size(Table)>{});
}

TEST(FollowPresets, EveryRowOfBothPresetFamiliesSetsItsLaunchFov) {
  shoot_with_every_row<FollowPreset, kFollowPresets>();
  shoot_with_every_row<HitSlowPreset, kHitSlowPresets>();
  for (const FollowRow& row : kFollowPresets) {  // only the presets that follow keep `detected`
    EXPECT_EQ(Registry::find(row.name)->field("detected") != nullptr, row.kind != FollowKind::Bolt)
        << row.name;
  }
}

TEST(FollowPresets, PointBlankShotRunsOnlyShoot) {
  BulletTimeStage s;
  s.preset<AP_BulletFollowPreset_10>();
  s.target<Hit_Normal>("Board", {0, 0, 10});
  s.frames(1);
  ActionBullet& b = s.fire();
  Handle<SceneObject> round(&b.object());
  s.seconds(1);
  EXPECT_EQ(s.hooks(), (std::vector<std::string>{"picked AP_BulletFollowPreset_10", "Shoot",
                                                 "reaction Hit_Normal on Board"}));
  EXPECT_EQ(s.count("scale"), 0);      // the preset never touched the time scale
  EXPECT_FALSE(round->active_self());  // spent: back in the pool
}

TEST(FollowPresets, TwoReactionsOnThePathStartOneActionAndTheLastReportedRootWins) {
  BulletTimeStage s;
  s.preset<AP_BulletFollowPreset_15>();
  SceneObject& figure_a = s.game.create_object("FigureA");
  SceneObject& figure_b = s.game.create_object("FigureB");
  s.target<Hit_Normal>("Near", {0, 0, 100}, &figure_a);
  s.target<Hit_Normal>("Far", {0, 0, 200}, &figure_b);
  s.frames(1);
  s.fire();
  s.frames(1);
  EXPECT_EQ(s.count("FirstDetected"), 2);
  EXPECT_EQ(s.count("action start"), 1);
  EXPECT_TRUE(s.cam->inAction);
  // Nearest first, so the far figure is reported last.
  EXPECT_EQ(s.cam->lookAtRoot.get(), &figure_b);
}

TEST(FollowPresets, UnseenHitCutsBackAlongThePath) {
  // AP_BulletFollowPreset_6, hit without a detection: 2.1 for 2 s of real time, watched for 3 s.
  BulletTimeStage s;
  auto& p = s.preset<AP_BulletFollowPreset_6>();
  s.frames(1);
  ActionBullet& b = s.fire();
  s.frames(1);  // nothing on the path at launch
  EXPECT_FALSE(p.detected);
  BulletHitter& late = *s.target<Hit_Normal>("Late", {0, 0, 30}).get<BulletHitter>();
  (void)late;
  s.target<Hit_Normal>("Late2", {0, 0, 32});  // a second one behind does not matter
  int frames = 0;
  while (s.count("TargetHited") == 0 && frames++ < 120) s.frames(1);
  ASSERT_EQ(s.count("TargetHited"), 1);
  EXPECT_EQ(s.count("TargetDetected"), 0);  // it stood inside the next step's stretch
  EXPECT_FLOAT_EQ(s.game.time().time_scale, 2.1f);
  EXPECT_NEAR(s.cam->lookAtPoint.z, 29.75f, 1e-3f);
  EXPECT_NEAR(s.cam->transform().position().z, 29.75f - 5, 1e-3f);
  s.seconds(1.9f);
  EXPECT_GT(s.game.time().time_scale, 2.0f);
  EXPECT_TRUE(s.cam->inAction);
  s.seconds(0.3f);
  EXPECT_LT(s.game.time().time_scale, 1.01f);
  s.seconds(1);
  EXPECT_FALSE(s.cam->inAction);
  (void)b;
}

TEST(FollowPresets, DetectionAfterTheHitRunsOnlyTheBase) {
  BulletTimeStage s;
  s.preset<AP_Bolt2>();
  s.frames(1);
  ActionBullet& b = s.fire();
  s.frames(1);
  BulletHitter& t = *s.target<Hit_Normal>("T", {0, 0, 50}).get<BulletHitter>();
  ActionPreset& p = *b.picked();
  p.TargetHited(b, t, {0, 0, 50});
  float mul = s.cam->distanceMultiplier;
  bool follow = s.cam->follow;
  p.TargetDetected(b, t, {0, 0, 50});
  EXPECT_EQ(s.cam->distanceMultiplier, mul);
  EXPECT_EQ(s.cam->follow, follow);
  EXPECT_TRUE(s.cam->detected);  // the base part still runs
}

TEST(FollowPresets, BoltPresetEndsTheActionAtTheHit) {
  for (bool slow : {false, true}) {
    SCOPED_TRACE(slow);
    BulletTimeStage s;
    if (slow)
      s.preset<AP_Slowmotion1>();
    else
      s.preset<AP_Bolt1>();
    s.target<Hit_Normal>("Board", {0, 0, 300});
    s.frames(1);
    s.cam->StartAction(10);  // the previous shot is still on screen
    s.fire();
    s.frames(1);
    EXPECT_TRUE(s.cam->follow);
    s.seconds(0.5f);
    if (slow) {
      EXPECT_LT(s.game.time().time_scale, 0.15f);  // eased toward 0.1 for 1.5 s
    } else {
      EXPECT_EQ(s.count("scale 0.500"), 1);  // halved for one frame
    }
    while (s.count("TargetHited") == 0 && s.game.time().real_time < 30) s.frames(1);
    EXPECT_FALSE(s.cam->inAction);
    EXPECT_FALSE(s.cam->follow);
  }
}

}  // namespace
}  // namespace sg

namespace sg {
namespace {

TEST(FollowPresets, AFallingBulletReportsTheFirstTargetOnItsArc) {
  using testing::BulletTimeStage;
  for (bool gravity : {true, false}) {
    SCOPED_TRACE(gravity);
    BulletTimeStage s;
    s.preset<AP_BulletFollowPreset_10>();
    s.bullet = std::make_shared<Template>();
    s.bullet->name = s.bullet->root.name = "Falling";
    s.bullet->root.with<ActionBullet>([gravity](ActionBullet& b) {
      b.layerMask.bits = kAllLayers;
      b.muzzleSpeed = 100;
      b.useGravity = gravity;
    });
    s.target<Hit_Normal>("Low", {0, -4.9f, 100});           // 1 s of fall at 100 u/s: 4.9 units down
    s.target<Hit_Normal>("Lower", {0, -9, 140});            // further on the arc: not reported
    s.target<Hit_Normal>("Level", {0, 3, 60}, nullptr, 1);  // above the arc, off the straight line too
    s.frames(1);
    s.fire();
    s.frames(1);
    EXPECT_EQ(s.count("FirstDetected"), gravity ? 1 : 0);
  }
}

}  // namespace
}  // namespace sg
