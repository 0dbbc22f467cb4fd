// Staged shots in the shipped long range: the rifle, its control panel and the action camera together.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "core/gun_2.hpp"
#include "platform/kits/bullettime/action_camera.hpp"
#include "platform/kits/bullettime/action_preset.hpp"
#include "platform/kits/rig/first_person_rig.hpp"
#include "platform/presentation/presentation.hpp"
#include "platform/runtime/game.hpp"
#include "support/frames.hpp"
#include "support/shipped_game.hpp"

namespace sg {
namespace {

using sg::testkit::kFrame;

struct LongRange {
  Game game{sg::testkit::shipped_game_options()};
  ActionCamera* cam = nullptr;
  int shots = 0, reloads = 0;

  LongRange() {
    install_presentation(game);
    EXPECT_TRUE(game.open_scene("LongRange"));
    cam = game.find_component<ActionCamera>();
    game.shared<RifleEvents>().shot.add([this](const Gun_2&) { ++shots; });
    game.shared<RifleEvents>().state_changed.add([this](const Gun_2&, int, int to) {
      if (to == kGunReloadAsked) ++reloads;
    });
  }
  Gun_2* gun() const { return game.find_component<Gun_2>(); }
  /// Fires the first shot with the `preset`-th preset and waits until the action camera stages it.
  void stage_a_shot(int preset) {
    ASSERT_NE(cam, nullptr);
    cam->fixedPreset = preset;
    frames(30);  // the rifle is up
    press([](Input& in) { in.press_key("Space"); }, [](Input& in) { in.release_key("Space"); });
    ASSERT_EQ(shots, 1);
    frames(3);
    ASSERT_TRUE(cam->tookOver) << "the shot at the 100 m board is staged";
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) game.step(kFrame);
  }
  /// One frame with `press` in its input, then one with the press let go.
  void press(const std::function<void(Input&)>& down, const std::function<void(Input&)>& up) {
    game.input_source = [&](Game& g) { down(g.input()); };
    frames(1);
    game.input_source = [&](Game& g) { up(g.input()); };
    frames(1);
    game.input_source = {};
  }
};

TEST(StagedShot, APressThatSkipsTheActionDoesNotAlsoFire) {
  struct Case {
    const char* what;
    std::function<void(Input&)> down, up;
  };
  const Vec2 fire_control{1800, 100};  // the panel's fire control on the 1920-wide headless screen
  const Case cases[] = {
      {"Space", [](Input& in) { in.press_key("Space"); }, [](Input& in) { in.release_key("Space"); }},
      {"left button", [](Input& in) { in.press_button(0); }, [](Input& in) { in.release_button(0); }},
      {"tap on the fire control", [&](Input& in) { in.touch_begin(0, fire_control); },
       [](Input& in) { in.touch_end(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LongRange r;
    ASSERT_NE(r.cam, nullptr);
    r.cam->fixedPreset = 4;  // AP_BulletFollowPreset_10: takes the view at launch, for 10 s
    r.frames(30);            // the rifle is up
    r.press(c.down, c.up);
    ASSERT_EQ(r.shots, 1);
    r.frames(3);
    ASSERT_TRUE(r.cam->tookOver) << "the shot at the 100 m board is staged";
    ASSERT_LT(r.game.time().time_scale, 1);

    r.press(c.down, c.up);
    EXPECT_FALSE(r.cam->inAction);
    EXPECT_FALSE(r.cam->tookOver);
    EXPECT_FLOAT_EQ(r.game.time().time_scale, 1);
    EXPECT_EQ(r.shots, 1) << "the skip fired the rifle too";

    // The press after it is the rifle's again (once the bolt is worked).
    r.frames(180);
    r.press(c.down, c.up);
    EXPECT_EQ(r.shots, 2);
  }
}

TEST(StagedShot, WithoutTheSkipTheHiddenControlsTakeNoPress) {
  // With the skip off the presses reached the rifle behind the action camera's view: a second shot
  // fired, the scope zoomed or the rifle reloaded while the first shot was being staged. (A drag was
  // already still: this range's camera switches the rig off during an action.)
  struct Case {
    const char* what;
    std::function<void(Input&)> down, up;
    std::function<float(LongRange&)> seen;  // what the press changes once the rifle has the view
  };
  const Vec2 fire{1800, 100}, zoom{1800, 290}, reload{1610, 100};  // the panel on the 1920 x 1080 screen
  auto shots = [](LongRange& r) { return static_cast<float>(r.shots); };
  auto zoomed = [](LongRange& r) { return static_cast<float>(r.gun()->IndexZoom); };
  auto reloads = [](LongRange& r) { return static_cast<float>(r.reloads); };
  auto yaw = [](LongRange& r) { return r.game.find("Player")->get<FirstPersonRig>()->look_angles().y; };
  const Case cases[] = {
      {"tap on the fire control", [&](Input& in) { in.touch_begin(0, fire); },
       [](Input& in) { in.touch_end(0); }, shots},
      {"Space", [](Input& in) { in.press_key("Space"); }, [](Input& in) { in.release_key("Space"); }, shots},
      {"left button",
       [](Input& in) {
         in.move_pointer({900, 500}), in.press_button(0);
       },
       [](Input& in) { in.release_button(0); }, shots},
      {"tap on the zoom control", [&](Input& in) { in.touch_begin(0, zoom); },
       [](Input& in) { in.touch_end(0); }, zoomed},
      {"wheel", [](Input& in) { in.scroll(1); }, [](Input&) {}, zoomed},
      {"tap on the reload control", [&](Input& in) { in.touch_begin(0, reload); },
       [](Input& in) { in.touch_end(0); }, reloads},
      {"R", [](Input& in) { in.press_key("R"); }, [](Input& in) { in.release_key("R"); }, reloads},
      {"drag on the view",
       [](Input& in) {
         in.touch_begin(0, {900, 500}), in.touch_move(0, {1000, 500});
       },
       [](Input& in) { in.touch_end(0); }, yaw},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LongRange r;
    r.cam->tapSkips = false;
    r.stage_a_shot(3);  // AP_BulletFollowPreset_8: rides with the bullet long enough to work the bolt
    if (HasFatalFailure()) return;
    // The bolt is worked in slowed time while the bullet flies: the rifle could fire again.
    auto ready = [&] { return r.gun()->gunState == kGunReady && r.gun()->AmmoIn > 0; };
    for (int i = 0; i < 600 && !ready(); ++i) r.frames(1);
    ASSERT_TRUE(ready());
    ASSERT_TRUE(r.cam->tookOver);
    const float before = c.seen(r);
    r.press(c.down, c.up);
    EXPECT_TRUE(r.cam->tookOver) << "the press skipped the action";
    EXPECT_EQ(c.seen(r), before) << "a hidden control acted behind the staged shot";

    // Once the view is the rifle's again, the same press acts (after the bolt is worked).
    for (int i = 0; i < 1200 && r.cam->tookOver; ++i) r.frames(1);
    ASSERT_FALSE(r.cam->tookOver);
    r.frames(180);
    r.press(c.down, c.up);
    EXPECT_NE(c.seen(r), before);
  }
}

TEST(StagedShot, AFingerHeldAcrossTheStagedShotDoesNotFireWhenTheViewComesBack) {
  // One finger stays on the fire control from the first shot on; another lands on it while the shot
  // is staged. Neither is a new press once the rifle has the view again.
  const Vec2 fire{1800, 100};
  LongRange r;
  r.cam->tapSkips = false;
  r.cam->fixedPreset = 3;
  r.frames(30);
  r.game.input_source = [&](Game& g) { g.input().touch_begin(0, fire); };
  r.frames(1);
  r.game.input_source = {};
  ASSERT_EQ(r.shots, 1);
  r.frames(3);
  ASSERT_TRUE(r.cam->tookOver);
  r.game.input_source = [&](Game& g) { g.input().touch_begin(1, fire + Vec2{20, 20}); };
  r.frames(1);
  r.game.input_source = {};
  for (int i = 0; i < 1200 && r.cam->tookOver; ++i) r.frames(1);
  ASSERT_FALSE(r.cam->tookOver);
  r.frames(180);  // the bolt is worked
  EXPECT_EQ(r.shots, 1);

  r.game.input_source = [](Game& g) { g.input().touch_end(0), g.input().touch_end(1); };
  r.frames(1);
  r.press([&](Input& in) { in.touch_begin(0, fire); }, [](Input& in) { in.touch_end(0); });
  EXPECT_EQ(r.shots, 2);
}

// Whatever the camera looked at before (the world's origin, at the start), a staged shot is seen
// along its own line: with every preset of the range, while the action camera has the view it looks
// about level, as the shot flies (not down on the board from above), and the board comes into view.
TEST(StagedShot, EveryPresetFramesTheBoardItFliesAt) {
  LongRange probe;
  ASSERT_NE(probe.cam, nullptr);
  const size_t presets = probe.cam->presets.size();
  ASSERT_EQ(presets, 16u);
  for (size_t i = 0; i < presets; ++i) {
    LongRange r;
    const std::string name = r.cam->presets[i] ? r.cam->presets[i]->class_info().name : "?";
    SCOPED_TRACE(name);
    SceneObject* board = r.game.find("Board100");
    ASSERT_NE(board, nullptr);
    r.cam->fixedPreset = static_cast<int>(i);
    r.frames(30);
    r.press([](Input& in) { in.press_key("Space"); }, [](Input& in) { in.release_key("Space"); });
    int taken = 0, framed = 0;
    float steepest = 0;
    for (int f = 0; f < 600 && (taken == 0 || r.cam->tookOver); ++f) {
      r.frames(1);
      if (!r.cam->tookOver) continue;
      ++taken;
      const Transform& cam = r.cam->transform();
      Vec3 to = board->transform().position() - cam.position();
      float half_fov = r.cam->view()->field_of_view * 0.5f;
      float off = std::acos(std::clamp(dot(to.normalized(), cam.forward()), -1.0f, 1.0f)) * kRad2Deg;
      framed += off < std::min(half_fov, 80.0f);
      steepest =
          std::max(steepest, std::fabs(std::asin(std::clamp(cam.forward().y, -1.0f, 1.0f))) * kRad2Deg);
    }
    if (taken == 0) continue;  // this preset never takes the view (the bolt presets' hit ends it)
    EXPECT_GT(framed, 0) << "the board never came into view in " << taken << " frames";
    EXPECT_LT(steepest, 30) << "degrees up or down from level";
  }
}

}  // namespace
}  // namespace sg
