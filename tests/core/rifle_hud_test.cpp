#include "core/rifle_hud.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/kits/bullettime/action_camera.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/presentation/presentation.hpp"
#include "platform/runtime/game.hpp"
#include "support/frames.hpp"
#include "support/shipped_game.hpp"

namespace sg {
namespace {

using sg::testkit::kFrame;

// The range as it ships: the HUD on its rifle, fired once at the 40 m board.
struct Range {
  Game game{sg::testkit::shipped_game_options()};
  RifleHud* hud = nullptr;
  Gun_2* gun = nullptr;
  SceneObject* flash = nullptr;

  explicit Range(bool staged = false) {
    install_presentation(game);
    EXPECT_TRUE(game.open_scene("Range"));
    // The HUD on its own: shots seen from the rifle, unless the test is about staged shots.
    if (auto* cam = game.find_component<ActionCamera>(); cam && !staged) cam->SetShowActions(0);
    hud = game.find_component<RifleHud>();
    gun = game.find_component<Gun_2>();
    flash = hud ? hud->MuzzleFlash.get() : nullptr;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) game.step(kFrame);
  }
};

TEST(RifleHud, AShotFlashesKicksAndItsHitIsMarkedAndNamed) {
  Range r;
  ASSERT_TRUE(r.hud && r.gun && r.flash);
  r.frames(30);
  EXPECT_FALSE(r.flash->active_self());
  EXPECT_EQ(r.hud->ammo_text(), "Chamber 1   Magazine 5/5   Reserve 20");
  FirstPersonRig* rig = r.gun->FPSmotor.get();
  ASSERT_NE(rig, nullptr);
  float up = r.gun->NormalCamera->transform().forward().y;

  r.gun->Shoot();
  EXPECT_TRUE(r.flash->active_self()) << "the flash shows as the shot leaves";
  r.frames(1);
  EXPECT_GT(r.gun->NormalCamera->transform().forward().y, up + 0.01f) << "the view kicks up";
  EXPECT_EQ(r.hud->hit_text(), "") << "the bullet is still on its way";
  r.frames(3);
  EXPECT_FALSE(r.flash->active_self()) << "the flash lasts a few frames";
  EXPECT_EQ(r.hud->hit_text(), "HIT  40.0 m") << "a target: the distance, not the object's name";
  EXPECT_TRUE(r.hud->marker_shown());
  EXPECT_EQ(r.hud->ammo_text(), "Chamber 0   Magazine 5/5   Reserve 20");

  // What the GUI pass drew this frame: the ammunition, the named hit, and the marker's dots.
  const Gui& gui = gui_of(r.game);
  int labels = 0, dots = 0;
  for (const GuiDraw& d : gui.draw_list()) {
    labels += d.kind == GuiDraw::Kind::Label && (d.text == r.hud->ammo_text() || d.text == r.hud->hit_text());
    dots += d.kind == GuiDraw::Kind::Texture && d.rect.width < 10;
  }
  EXPECT_EQ(labels, 4) << "each line with its shadow";
  EXPECT_EQ(dots, 16);

  r.frames(60);
  EXPECT_FALSE(r.hud->marker_shown());
  EXPECT_NE(r.hud->ammo_text().find("(bolt)"), std::string::npos);
  r.frames(120);
  EXPECT_EQ(r.hud->hit_text(), "") << "the hit line goes after a few seconds";
}

// Ground, walls and scenery take no damage and react to nothing: a shot there is a miss.
TEST(RifleHud, AShotIntoTheGroundReadsAsAMiss) {
  Range r;
  ASSERT_TRUE(r.hud && r.gun);
  r.frames(30);
  r.gun->FPSmotor->look({0, -200});  // about 30 degrees down: the ground a few metres ahead
  r.frames(2);
  r.gun->Shoot();
  r.frames(4);
  EXPECT_EQ(r.hud->hit_text(), "MISS");
}

// While the action camera stages a shot, the view is the bullet's only: no ammunition line, no
// on-screen controls, no crosshair. All three come back with the rifle's view.
TEST(RifleHud, AStagedShotIsShownWithoutTheHudAndTheControls) {
  Range r(true);
  ActionCamera* cam = r.game.find_component<ActionCamera>();
  ASSERT_TRUE(r.hud && r.gun && cam);
  cam->fixedPreset = 4;  // AP_BulletFollowPreset_10: takes the view as the bullet leaves
  struct Drawn {
    int ammo = 0, controls = 0, crosshair = 0;
  };
  auto drawn = [&] {
    Drawn d;
    for (const GuiDraw& g : gui_of(r.game).draw_list()) {
      d.ammo += g.kind == GuiDraw::Kind::Label && g.text.starts_with("Chamber ");
      d.controls += g.text == "FIRE" || g.text == "ZOOM" || g.text == "RELOAD";
      d.crosshair += g.kind == GuiDraw::Kind::Texture && g.texture == r.gun->CrosshairImg.get();
    }
    return d;
  };
  r.frames(30);
  Drawn before = drawn();
  EXPECT_EQ(before.ammo, 2) << "the line and its shadow";
  EXPECT_EQ(before.controls, 3);
  EXPECT_EQ(before.crosshair, 1);

  r.gun->Shoot();
  r.frames(1);
  ASSERT_TRUE(cam->tookOver) << "the shot is staged";
  int staged_frames = 0;
  for (int i = 0; i < 600 && cam->tookOver; ++i, ++staged_frames) {
    Drawn d = drawn();
    ASSERT_EQ(d.ammo + d.controls + d.crosshair, 0) << "drawn over the action camera's view, frame " << i;
    r.frames(1);
  }
  ASSERT_FALSE(cam->tookOver) << "the action ends";
  EXPECT_GT(staged_frames, 10);
  r.frames(1);
  Drawn after = drawn();
  EXPECT_EQ(after.ammo, 2);
  EXPECT_EQ(after.controls, 3);
  EXPECT_EQ(after.crosshair, 1);
}

}  // namespace
}  // namespace sg
