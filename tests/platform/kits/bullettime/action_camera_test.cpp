#include "platform/kits/bullettime/action_camera.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "support/bullet_time_stage.hpp"

namespace sg {
namespace {

using testing::BulletTimeStage;
using testing::kFrame;

/// Stands in for a gyroscope aimer: something the camera switches off during actions.
struct Aimer : Component {};

TEST(ActionCamera, ZeroLengthWindowsEaseAsTheRulesSay) {
  struct Case {
    bool now;
    std::vector<float> scales;  // the time scale seen by the frames after the call
  };
  // At once: frozen one frame, then 0.5, 0.75, 0.875 of normal speed. Eased: halved for one frame.
  for (const Case& c : {Case{true, {0, 0.5f, 0.75f, 0.875f}}, Case{false, {0.5f, 0.75f, 0.875f}}}) {
    SCOPED_TRACE(c.now);
    BulletTimeStage s;
    s.frames(2);
    if (c.now) {
      s.cam->SlowMotionNow(0, 0);
      EXPECT_EQ(s.game.time().time_scale, 0);
    } else {
      s.cam->SlowMotion(0, 0);
    }
    for (float want : c.scales) {
      s.frames(1);
      EXPECT_FLOAT_EQ(s.game.time().time_scale, want);
      EXPECT_FLOAT_EQ(s.game.time().physics_step, 0.02f * want);  // steps keep their rate in real time
    }
  }
}

TEST(ActionCamera, TimeScaleComesBackToOneOnceWindowsCloseAndActionsEnd) {
  for (bool shares : {false, true}) {
    SCOPED_TRACE(shares);
    BulletTimeStage s;
    s.cam->sharesTime = shares;
    s.frames(1);
    s.cam->StartAction(0.5f);
    s.cam->SlowMotionNow(0.01f, 1);
    s.seconds(0.6f);
    EXPECT_FALSE(s.cam->inAction);
    EXPECT_LT(s.game.time().time_scale, 0.02f);  // the window outlasts the action
    s.seconds(1);
    EXPECT_FLOAT_EQ(s.game.time().time_scale, 1);
    EXPECT_FLOAT_EQ(s.game.time().physics_step, 0.02f);
  }
  // A camera that goes in the middle of a window (a scene change) leaves normal time behind.
  BulletTimeStage s;
  s.frames(1);
  s.cam->StartAction(5);
  s.cam->SlowMotionNow(0.01f, 5);
  s.frames(2);
  s.game.destroy(s.cam->object());
  s.frames(1);
  EXPECT_FLOAT_EQ(s.game.time().time_scale, 1);
  EXPECT_TRUE(s.view->get<Camera>()->enabled());
}

TEST(ActionCamera, AnActionTakesTheViewAndGivesBackWhatItFound) {
  BulletTimeStage s;
  SceneObject& spare = s.game.create_object("SpareCamera");
  Camera& off = spare.add<Camera>();
  off.set_enabled(false);  // was off before: stays off after
  Aimer& aimer = s.game.create_object("Rig").add<Aimer>();
  s.cam->gyroControl = KindRef<Component>(Handle<Component>(&aimer));
  s.frames(1);
  Camera* own = s.cam->object().get<Camera>();
  EXPECT_FALSE(own->enabled());  // off until an action

  s.cam->StartAction(1);
  s.frames(1);
  EXPECT_TRUE(own->enabled());
  EXPECT_TRUE(s.cam->object().get<AudioListener>()->enabled());
  EXPECT_FALSE(s.view->get<Camera>()->enabled());
  EXPECT_FALSE(s.view->get<AudioListener>()->enabled());
  EXPECT_FALSE(aimer.enabled());
  s.cam->StartAction(1);  // a second start while the view is taken remembers nothing new

  s.seconds(1.1f);
  EXPECT_FALSE(s.cam->inAction);
  EXPECT_FALSE(own->enabled());
  EXPECT_TRUE(s.view->get<Camera>()->enabled());
  EXPECT_TRUE(s.view->get<AudioListener>()->enabled());
  EXPECT_TRUE(aimer.enabled());
  EXPECT_FALSE(off.enabled());
  EXPECT_EQ(main_camera(s.game), s.view->get<Camera>());
}

TEST(ActionCamera, ATapSkipsTheActionAndGivesTimeBackAtOnce) {
  for (bool skips : {true, false}) {
    SCOPED_TRACE(skips);
    BulletTimeStage s;
    s.cam->tapSkips = skips;
    s.frames(1);
    s.cam->StartAction(5);
    s.cam->SlowMotionNow(0.02f, 5);
    s.frames(3);
    s.game.input_source = [](Game& g) { g.input().touch_begin(0, {100, 100}); };
    s.frames(1);
    s.game.input_source = {};
    EXPECT_EQ(s.cam->inAction, !skips);
    EXPECT_EQ(s.game.time().time_scale == 1, skips);
    EXPECT_EQ(s.view->get<Camera>()->enabled(), skips);
  }
}

// Following keeps the camera at one place relative to the look-at point, offset included: it does
// not walk on by the offset every step, whatever the multiplier.
TEST(ActionCamera, FollowingWithAnOffsetKeepsOnePlaceFromTheLookAtPoint) {
  for (float mult : {0.0f, 1.0f, -0.1f}) {
    SCOPED_TRACE(mult);
    BulletTimeStage s;
    s.frames(1);
    s.cam->LookAlongShot({0, 1, 0}, {0, 0, 1});
    s.cam->PlaceCamera({1, 1, -1}, false);
    s.cam->lookAtPoint = {0, 1, 10};
    s.cam->cameraOffset = {0, 0, 1};
    s.cam->distanceMultiplier = mult;
    s.cam->follow = true;
    s.frames(10);
    Vec3 settled = s.cam->transform().position();
    s.frames(30);
    EXPECT_LT(distance(s.cam->transform().position(), settled), 1e-3f);
    EXPECT_LT(distance(settled, {0, 1, 10}), 15 * std::fabs(mult) + 1.01f);
  }
}

// The distance multiplier before the first end action is the scene's.
TEST(ActionCamera, TheStartingDistanceMultiplierIsAField) {
  Game game;
  SceneObject& o = game.create_object("Cam");
  ActionCamera& cam = o.add<ActionCamera>();
  EXPECT_EQ(cam.distanceMultiplier, 1);
  SceneObject& o2 = game.create_object("Cam2");
  o2.set_active(false);
  ActionCamera& cam2 = o2.add<ActionCamera>();
  cam2.startDistanceMultiplier = 0.4f;
  o2.set_active(true);
  EXPECT_FLOAT_EQ(cam2.distanceMultiplier, 0.4f);
  cam2.EndAction();
  EXPECT_EQ(cam2.distanceMultiplier, 1);
}

TEST(ActionCamera, BadSettingsAreLoggedAndShotsGoUnstaged) {
  struct Case {
    int fixed;
    bool preset;
    const char* line;  // a line the log must hold
  };
  for (const Case& c : {Case{-1, false, "the preset list (presets) is empty"},
                        Case{3, true, "fixedPreset 3 is outside the preset list (1 presets)"}}) {
    SCOPED_TRACE(c.line);
    BulletTimeStage s;
    s.cam->fixedPreset = c.fixed;
    if (c.preset) s.preset<ActionPreset>();
    s.frames(1);
    bool found = false;
    for (auto& l : s.game.log().lines()) found |= l.find(c.line) != std::string::npos;
    EXPECT_TRUE(found);
    EXPECT_EQ(s.cam->PickPreset() != nullptr, c.preset);  // out of range: picked at random instead
  }
  // The player's setting: no staging at all.
  BulletTimeStage s;
  s.preset<ActionPreset>();
  s.cam->SetShowActions(0);
  EXPECT_EQ(s.cam->PickPreset(), nullptr);
}

TEST(ActionPreset, WithoutAnActionCameraItsHooksDoNothing) {
  BulletTimeStage s(false);
  ActionPreset& p = s.preset<ActionPreset>();
  s.frames(1);
  EXPECT_EQ(p.camera(), nullptr);
  int lines = 0;
  for (auto& l : s.game.log().lines())
    lines += l.find("no ActionCamera in the scene (actionCamera)") != std::string::npos;
  EXPECT_EQ(lines, 1);
  s.fire();  // flies and is picked by nobody
  s.frames(5);
  EXPECT_EQ(s.count("picked"), 0);
}

}  // namespace
}  // namespace sg
