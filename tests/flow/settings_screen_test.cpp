/*
 * Drives the settings screen with simulated pointer clicks and reads each change back from the
 * game's store and from the live audio and screen state, so a setting that is kept but not applied
 * fails. A click finds its target in the draw list of the frame before, so a frame must be stepped
 * after whatever opens or changes a page. The later tests go to the player settings directly, with
 * bad stored values and with the mirrored touch layout.
 */
#include "flow/settings_screen.hpp"

#include <gtest/gtest.h>

#include <string>

#include "aiming/aim_choice.hpp"
#include "platform/kits/touch/touch_input.hpp"
#include "platform/presentation/audio.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/presentation/presentation.hpp"
#include "platform/runtime/game.hpp"
#include "platform/store/store.hpp"
#include "support/frames.hpp"
#include "toolkit/player_settings.hpp"

namespace sg {
namespace {

using testkit::kFrame;

struct Screenful {
  Game g;
  SettingsScreen* screen;
  AimSettingsPanel* aiming;
  Screenful() {
    install_presentation(g);
    SceneObject& o = g.create_object("Settings");
    aiming = &o.add<AimSettingsPanel>();
    screen = &o.add<SettingsScreen>();
    screen->Aiming = aiming;
    g.step(kFrame);
  }
  /// Clicks the GUI button whose text begins with `text` (drawn last frame), as the pointer would.
  bool click(const std::string& text) {
    // The scan goes on after a match, so of several buttons with the same beginning the one drawn
    // last is clicked.
    const GuiDraw* hit = nullptr;
    for (const GuiDraw& d : gui_of(g).draw_list())
      if (d.kind == GuiDraw::Kind::Button && d.text.rfind(text, 0) == 0) hit = &d;
    if (!hit) return false;
    // GUI pixels count from the top left, the pointer from the bottom left.
    Vec2 at{hit->rect.x + hit->rect.width / 2,
            static_cast<float>(screen_of(g).height) - (hit->rect.y + hit->rect.height / 2)};
    // Press and release fall in separate frames. The third frame runs without input, so the next
    // click searches a draw list made after this one took effect.
    g.input_source = [at](Game& gg) {
      gg.input().move_pointer(at);
      gg.input().press_button(0);
    };
    g.step(kFrame);
    g.input_source = [](Game& gg) { gg.input().release_button(0); };
    g.step(kFrame);
    g.input_source = nullptr;
    g.step(kFrame);
    return true;
  }
};

TEST(SettingsScreen, EachPageKeepsAndAppliesItsSettingsAtOnce) {
  Screenful s;
  s.screen->Show();
  s.g.step(kFrame);
  ASSERT_TRUE(s.click("Sound: on"));
  EXPECT_EQ(s.g.store().get_int("volume"), 0);
  EXPECT_EQ(audio_of(s.g).master_volume, 0.0f);

  ASSERT_TRUE(s.click("Display"));
  ASSERT_TRUE(s.click("Frame-rate cap"));
  // This 30, and the 640 by 480 below, are what a single click gives from a fresh game's values.
  EXPECT_EQ(s.g.store().get_int("FrameRateCap"), 30);
  EXPECT_EQ(screen_of(s.g).target_frame_rate, 30);
  ASSERT_TRUE(s.click("Resolution"));
  EXPECT_EQ(screen_of(s.g).width, 640);
  EXPECT_EQ(s.g.store().get_int("ResolutionHeight"), 480);

  ASSERT_TRUE(s.click("Accessibility"));
  ASSERT_TRUE(s.click("Left-handed controls: off"));
  ASSERT_TRUE(s.click("Larger text: off"));
  ASSERT_TRUE(s.click("Markers with shapes: off"));
  const Screen& screen = screen_of(s.g);
  EXPECT_TRUE(screen.left_handed);
  EXPECT_EQ(screen.text_scale, kLargeTextScale);
  EXPECT_TRUE(screen.shape_markers);
  EXPECT_EQ(s.g.store().get_int("LeftHanded"), 1);
  EXPECT_EQ(s.g.store().get_int("LargeText"), 1);
  EXPECT_EQ(s.g.store().get_int("ShapeMarkers"), 1);

  // The aiming settings are one of its pages, and close with it.
  ASSERT_TRUE(s.click("Aiming"));
  EXPECT_TRUE(s.aiming->Open);
  ASSERT_TRUE(s.click("Close"));
  EXPECT_FALSE(s.screen->Open);
  EXPECT_FALSE(s.aiming->Open);
}

TEST(PlayerSettings, StoredValuesOutOfRangeReadAsTheNearestSoundOnes) {
  Game g;
  // Written straight to the store before the settings object is first asked for: 7 reads as 1, and
  // a width of -5 as 0 although the height of 600 is in order.
  g.store().set_float("SoundLevel", 7);
  g.store().set_int("FrameRateCap", 100000);
  g.store().set_int("ResolutionWidth", -5);
  g.store().set_int("ResolutionHeight", 600);
  PlayerSettings& s = player_settings_of(g);
  EXPECT_EQ(s.sound_level(), 1.0f);
  EXPECT_EQ(s.frame_rate_cap(), kMaxFrameRate);
  EXPECT_EQ(s.resolution().width, 0);
  // NaN is neither below nor above any bound, so comparing with the limits alone would not catch
  // it.
  s.set_sound_level(std::nanf(""));  // refused
  EXPECT_EQ(s.sound_level(), 1.0f);
}

TEST(PlayerSettings, TheLeftHandedLayoutMirrorsTheControls) {
  Game g;
  install_presentation(g);
  SceneObject& panel = g.create_object("Controls");
  panel.add<TouchControls>();
  g.step(kFrame);
  auto fire_left = [&] {
    for (const TouchControl& c : touch_input_of(g).controls())
      if (c.name == "fire") return c.min.x;
    return -1.0f;
  };
  float right_handed = fire_left();
  player_settings_of(g).set_left_handed(true);
  // The controls get a frame to be laid out again before their place is read.
  g.step(kFrame);
  float w = static_cast<float>(screen_of(g).width);
  EXPECT_GT(right_handed, w / 2);
  EXPECT_LT(fire_left(), w / 2);
}

}  // namespace
}  // namespace sg
