/*
 * Checks the sound switch and the components that set frame rate and resolution, above all how
 * they give way to what the player has saved. Input is scripted through the game's input callback,
 * one frame at a time. Results are read from the store, the master volume, the switch's sprite and
 * the screen settings. One test builds two games over the same store file to stand for a restart.
 */
#include "toolkit/sound_and_screen.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/saved_state.hpp"
#include "platform/physics/physics2d.hpp"
#include "platform/presentation/audio.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/presentation/presentation.hpp"
#include "platform/presentation/render.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/game.hpp"
#include "platform/store/store.hpp"
#include "support/frames.hpp"
#include "support/temp_game.hpp"
#include "toolkit/player_settings.hpp"

namespace sg {
namespace {

using testkit::kFrame;

/// A sound switch shown by a UI image in the middle of the screen (100 x 100 pixels).
VolumeControl& sound_switch(Game& g) {
  SceneObject& o = g.create_object("Sound");
  Image& i = o.add<Image>();
  i.size = {100, 100};
  VolumeControl& v = o.add<VolumeControl>();
  // Two different textures, so the tests can tell on from off by the sprite's name: white is on,
  // crosshair is off.
  v.VolumeOn = assets_of(g).ref<Texture>("builtin:white");
  v.VolumeOff = assets_of(g).ref<Texture>("builtin:crosshair");
  return v;
}

// A click takes two frames, press in the first and release in the second. The callback is cleared
// at the end so that later steps get no scripted input.
void click(Game& g, Vec2 at) {
  g.input_source = [at](Game& gg) {
    gg.input().move_pointer(at);
    gg.input().press_button(0);
  };
  g.step(kFrame);
  g.input_source = [](Game& gg) { gg.input().release_button(0); };
  g.step(kFrame);
  g.input_source = nullptr;
}

// Half of a 1920 x 1080 screen.
constexpr Vec2 kMiddle{960, 540};

TEST(VolumeControl, ReadsOnlyFiftyAsOnAndATapFlipsAndStoresIt) {
  Game g;
  install_presentation(g);
  // Stored before the switch exists, because the switch reads it in its first frame. The 7 is then
  // written back as 0.
  g.store().set_int("volume", 7);  // anything but 50 is off
  VolumeControl& v = sound_switch(g);
  g.step(kFrame);
  Image& shown = *v.object().get<Image>();
  EXPECT_EQ(shown.sprite.name, "builtin:crosshair");
  EXPECT_EQ(g.store().get_int("volume"), 0);
  EXPECT_EQ(audio_of(g).master_volume, 0.0f);
  click(g, kMiddle);
  EXPECT_EQ(shown.sprite.name, "builtin:white");
  EXPECT_EQ(g.store().get_int("volume"), 50);
  EXPECT_EQ(audio_of(g).master_volume, 1.0f);
  // The image covers 910 to 1010 across and 490 to 590 the other way, so this point misses it and
  // the stored 50 must stay.
  click(g, {10, 10});  // off the switch
  EXPECT_EQ(g.store().get_int("volume"), 50);
}

TEST(VolumeControl, ATapThatIsAlsoAClickFlipsOnceAndACoveringColliderTakesIt) {
  Game g;
  install_presentation(g);
  VolumeControl& v = sound_switch(g);
  // Now the switch can be hit through its image and through this collider, at the same place and
  // size, and must still flip once.
  BoxCollider2D& own = v.object().add<BoxCollider2D>();
  own.size = {100, 100};
  v.transform().set_position({960, 540, 0});
  g.step(kFrame);
  // The default of 50 lets this pass whether the switch has stored its value yet or not.
  EXPECT_EQ(g.store().get_int("volume", 50), 50);
  // One finger lifts in the frame the pointer button comes up: one flip.
  g.input_source = [](Game& gg) {
    gg.input().touch_begin(0, kMiddle);
    gg.input().move_pointer(kMiddle);
    gg.input().press_button(0);
  };
  g.step(kFrame);
  g.input_source = [](Game& gg) {
    gg.input().touch_end(0);
    gg.input().release_button(0);
  };
  g.step(kFrame);
  // One flip takes 50 to 0. A second flip, from counting the touch and the button separately,
  // would bring it back to 50.
  EXPECT_EQ(g.store().get_int("volume"), 0);
  // Another 2D collider on top at the point: the switch does not react.
  SceneObject& cover = g.create_object("Cover");
  BoxCollider2D& c = cover.add<BoxCollider2D>();
  // Covers 935 to 985 across, so it includes the clicked point, and its sorting order of 5 puts it
  // above the switch. A click that got through would change 0 to 50.
  c.size = {50, 50};
  c.sorting_order = 5;
  cover.transform().set_position({960, 540, 0});
  g.input_source = nullptr;
  click(g, kMiddle);
  EXPECT_EQ(g.store().get_int("volume"), 0);
}

TEST(VolumeControl, TheSwitchAndTheLoudnessSurviveARestart) {
  testkit::TempGame dir("sound_switch");
  Game::Options o;
  o.game_dir = dir.dir;
  o.store_path = (dir.dir / "save.db").string();
  {
    // The inner scope ends the first game, and its use of the store file, before the second one
    // opens the same file.
    Game g(o);
    install_presentation(g);
    player_settings_of(g).set_sound_level(0.25f);
    VolumeControl& v = sound_switch(g);
    g.step(kFrame);
    // Three clicks, an odd number, so the switch ends in the off state, which differs from how it
    // started.
    click(g, kMiddle);  // off
    click(g, kMiddle);  // on again
    click(g, kMiddle);  // off
    EXPECT_EQ(v.object().get<Image>()->sprite.name, "builtin:crosshair");
  }
  Game g(o);
  install_presentation(g);
  VolumeControl& v = sound_switch(g);
  g.step(kFrame);
  EXPECT_EQ(v.object().get<Image>()->sprite.name, "builtin:crosshair");
  EXPECT_EQ(audio_of(g).master_volume, 0.0f);
  click(g, kMiddle);
  // The loudness of 0.25 is kept apart from the on/off state: it is not heard after the restart,
  // but switching on brings it back instead of 1.
  EXPECT_EQ(audio_of(g).master_volume, 0.25f);
}

TEST(SetTargetFrameRate, AsksForItsTargetUntilThePlayerChoosesACap) {
  Game g;
  SceneObject& o = g.create_object("Rate");
  SetTargetFrameRate& r = o.add<SetTargetFrameRate>();
  Screen& s = screen_of(g);
  // Read before any step, so the component must make its request as soon as it is added.
  EXPECT_EQ(s.vsync_count, 0);
  EXPECT_EQ(s.target_frame_rate, 30);
  g.step(kFrame);
  s.target_frame_rate = 144;  // something else asked: it asks again
  g.step(kFrame);
  EXPECT_EQ(s.target_frame_rate, 30);
  // The player's cap wins over the component's 30 and is stored as well.
  player_settings_of(g).set_frame_rate_cap(60);
  g.step(kFrame);
  EXPECT_EQ(s.target_frame_rate, 60);
  EXPECT_EQ(g.store().get_int("FrameRateCap"), 60);
  // A cap of 0 means no choice by the player, so the component's own target counts again.
  player_settings_of(g).set_frame_rate_cap(0);
  r.target = 0;  // no rate: the platform's own, said once
  g.step(kFrame);
  g.step(kFrame);
  EXPECT_EQ(s.target_frame_rate, -1);
  int said = 0;
  for (auto& l : g.log().lines()) said += l.find("target is 0 frames per second") != std::string::npos;
  EXPECT_EQ(said, 1);
}

TEST(Resulation, SetsFullScreen640By480UnlessThePlayerChoseASize) {
  Game g;
  g.create_object("Screen").add<resulation>();
  g.step(kFrame);
  Screen& s = screen_of(g);
  EXPECT_EQ(s.width, 640);
  EXPECT_EQ(s.height, 480);
  EXPECT_TRUE(s.fullscreen);

  Game mine;
  // Chosen before the component's first frame, so the component finds it and leaves both size and
  // window mode alone.
  player_settings_of(mine).set_resolution({1280, 720});
  mine.create_object("Screen").add<resulation>();
  mine.step(kFrame);
  EXPECT_EQ(screen_of(mine).width, 1280);
  EXPECT_FALSE(screen_of(mine).fullscreen);
}

}  // namespace
}  // namespace sg
