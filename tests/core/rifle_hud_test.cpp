#include "core/rifle_hud.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/kits/bullettime/action_camera.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/presentation/presentation.hpp"
#include "platform/runtime/game.hpp"

namespace sg {
namespace {

constexpr float kFrame = 1 / 60.0f;

// The range as it ships: the HUD on its rifle, fired once at the 40 m board.
struct Range {
  Game game{[] {
    Game::Options o;
    o.game_dir = std::filesystem::path(SG_SOURCE_DIR) / "game";
    return o;
  }()};
  RifleHud* hud = nullptr;
  Gun_2* gun = nullptr;
  SceneObject* flash = nullptr;

  Range() {
    install_presentation(game);
    EXPECT_TRUE(game.open_scene("Range"));
    // The HUD on its own: shots seen from the rifle, not staged by the action camera.
    if (auto* cam = game.find_component<ActionCamera>()) cam->SetShowActions(0);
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
  EXPECT_EQ(r.hud->hit_text(), "HIT Board1  40.0 m");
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

}  // namespace
}  // namespace sg
