// Staged shots in the shipped long range: the rifle, its control panel and the action camera together.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/gun_2.hpp"
#include "platform/kits/bullettime/action_camera.hpp"
#include "platform/presentation/presentation.hpp"
#include "platform/runtime/game.hpp"

namespace sg {
namespace {

constexpr float kFrame = 1 / 60.0f;

struct LongRange {
  Game game{[] {
    Game::Options o;
    o.game_dir = std::filesystem::path(SG_SOURCE_DIR) / "game";
    return o;
  }()};
  ActionCamera* cam = nullptr;
  int shots = 0;

  LongRange() {
    install_presentation(game);
    EXPECT_TRUE(game.open_scene("LongRange"));
    cam = game.find_component<ActionCamera>();
    game.shared<RifleEvents>().shot.add([this](const Gun_2&) { ++shots; });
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

}  // namespace
}  // namespace sg
