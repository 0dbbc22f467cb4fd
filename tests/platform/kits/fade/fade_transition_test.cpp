/*
 * Puts a real game on a temporary folder of three scenes and checks what a player would see of a
 * fade. FadeGame writes the scene files, opens Level and keeps a pointer to the FadeTransition
 * found there. The tests call FadeTo, step frames, and read back the scene name, the log and the
 * darkness in the GUI's draw list. Both the darkness and the scene change come with stepped
 * frames, so nothing shows straight after FadeTo.
 */
#include "platform/kits/fade/fade_transition.hpp"

#include <gtest/gtest.h>

#include "platform/presentation/gui.hpp"
#include "platform/runtime/game.hpp"
#include "support/frames.hpp"
#include "support/temp_game.hpp"

namespace sg {
namespace {

using sg::testkit::kFrame;

struct FadeGame {
  testkit::TempGame folder{"fade"};
  std::unique_ptr<Game> game;
  FadeTransition* fader = nullptr;
  FadeGame() {
    folder.write("manifest.json", R"({"scenes": ["Level", "Next", "Broken"], "start": "Level"})");
    folder.write(
        "scenes/Level.json",
        R"({"objects": [{"name": "Fader", "components": [{"class": "FadeTransition", "fields": {"duration": 0.5}}]}]})");
    folder.write("scenes/Next.json", R"({"objects": [{"name": "NextRoot"}]})");
    // The text stops after a key: the scene is in the build list, so FadeTo accepts it, and only
    // reading it fails.
    folder.write("scenes/Broken.json", R"({"objects": [{"name": )");
    Game::Options o;
    o.game_dir = folder.dir;
    game = std::make_unique<Game>(o);
    EXPECT_TRUE(game->open_scene("Level"));
    fader = game->find("Fader")->get<FadeTransition>();
  }
  /// The darkness the GUI drew this frame (0 when the fade drew nothing).
  float drawn() const {
    for (const GuiDraw& d : gui_of(*game).draw_list())
      if (d.depth == FadeTransition::kDepth) return d.tint.a;
    return 0;
  }
};

TEST(FadeTransition, FadesOverGameTimeThenLoadsOnceAndStandsStillWhilePaused) {
  FadeGame f;
  ASSERT_TRUE(f.fader->FadeTo("Next"));
  f.game->step(kFrame);
  // Darkness grows evenly with game time, so one frame of a 0.5 s fade gives kFrame / 0.5, about
  // 1/30.
  EXPECT_NEAR(f.drawn(), kFrame / 0.5f, 1e-4);

  f.game->time().time_scale = 0;  // paused: the fade waits
  for (int i = 0; i < 60; ++i) f.game->step(kFrame);
  EXPECT_EQ(f.game->scene_name(), "Level");
  EXPECT_NEAR(f.drawn(), kFrame / 0.5f, 1e-4);

  f.game->time().time_scale = 1;
  // Starts at 1 for the frame stepped before the pause; the 60 paused frames do not count.
  int frames = 1;
  while (f.game->scene_name() == "Level" && frames < 100) {
    f.game->step(kFrame);
    ++frames;
  }
  EXPECT_EQ(f.game->scene_name(), "Next");
  EXPECT_NEAR(frames, 30, 1);  // half a second of game time
  EXPECT_NE(f.game->find("NextRoot"), nullptr);
}

TEST(FadeTransition, RefusesASecondFadeAndUnknownScenesAndRecoversFromABrokenOne) {
  FadeGame f;
  EXPECT_FALSE(f.fader->FadeTo("Nowhere"));
  EXPECT_FALSE(f.fader->fading());
  EXPECT_EQ(f.game->log().lines().back(), "FadeTransition: scene \"Nowhere\" is not in the build list");

  ASSERT_TRUE(f.fader->FadeTo("Broken"));
  EXPECT_FALSE(f.fader->FadeTo("Next"));  // the first fade goes on
  EXPECT_EQ(f.game->log().lines().back(), "FadeTransition: already fading to \"Broken\"; \"Next\" ignored");
  // 40 frames outlast the 30 or so that the fade takes, so the load has been tried by then.
  for (int i = 0; i < 40; ++i) f.game->step(kFrame);
  // The broken scene never loads: the old one stays, visible again, and a new fade may start.
  EXPECT_EQ(f.game->scene_name(), "Level");
  EXPECT_FALSE(f.fader->fading());
  EXPECT_EQ(f.drawn(), 0);
  EXPECT_TRUE(f.fader->FadeTo("Next"));
}

}  // namespace
}  // namespace sg
