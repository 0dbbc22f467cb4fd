#include "platform/presentation/gui.hpp"

#include <gtest/gtest.h>

#include "platform/presentation/camera.hpp"
#include "platform/presentation/presentation.hpp"
#include "platform/runtime/game.hpp"

namespace sg {
namespace {

// Draws like a rifle's scope overlay and a pop-up, and keeps a menu of buttons.
struct Overlay : Component {
  TextureRef scope, cross;
  bool zoom = false;
  int clicks = 0, layout_clicks = 0;
  void on_gui() {
    Gui& gui = gui_of(game());
    const Screen& s = screen_of(game());
    auto w = static_cast<float>(s.width), h = static_cast<float>(s.height);
    if (zoom) {
      float side = 1.8f * h;
      gui.draw_texture({w * 0.5f - side * 0.5f, h * 0.5f - side * 0.5f, side, side}, scope);
      gui.skin().label.font_size = 24;
    } else {
      gui.color = Color{1, 1, 1, 0.8f};
      gui.draw_texture({w * 0.5f - 32, h * 0.5f - 32, 64, 64}, cross);
      gui.color = Color::white();
    }
    gui.depth = -10;
    GuiStyle big;
    big.font_size = 40;
    big.text_color = Color{1, 0, 0, 1};
    gui.label({10, 20, 200, 50}, "<b>+5</b>", big);
    gui.depth = 0;
    if (gui.button({100, 100, 300, 100}, "Calibrate")) ++clicks;
    gui.begin_area({1500, 10, 400, 600});
    gui.layout_button("Retry");
    if (gui.layout_button("Menu", 0, 50)) ++layout_clicks;
    gui.end_area();
  }
};

struct GuiFixture : ::testing::Test {
  Game g;
  Overlay* ov = nullptr;
  void SetUp() override {
    install_presentation(g);
    ov = &g.create_object("hud").add<Overlay>();
    ov->scope = assets_of(g).ref<Texture>("builtin:scope");
    ov->cross = assets_of(g).ref<Texture>("builtin:crosshair");
  }
  /// One frame with the pointer at GUI point `p` (from the top) going down and/or up.
  void frame(Vec2 p, bool down, bool up) {
    g.input_source = [=](Game& game) {
      game.input().move_pointer({p.x, static_cast<float>(screen_of(game).height) - p.y});
      if (down) game.input().press_button(0);
      if (up) game.input().release_button(0);
    };
    g.step(1 / 60.0f);
    g.input_source = nullptr;
  }
};

TEST_F(GuiFixture, DrawListCarriesTintDepthAndStyle) {
  g.step(1 / 60.0f);
  const auto& list = gui_of(g).draw_list();
  ASSERT_EQ(list.size(), 5u);  // crosshair, label, button, two layout buttons
  EXPECT_EQ(list[0].kind, GuiDraw::Kind::Texture);
  EXPECT_EQ(list[0].rect, (Rect{960 - 32, 540 - 32, 64, 64}));
  EXPECT_FLOAT_EQ(list[0].tint.a, 0.8f);
  EXPECT_EQ(list[1].text, "+5");  // rich-text tags removed
  EXPECT_EQ(list[1].style.font_size, 40);
  EXPECT_EQ(list[1].depth, -10);
  EXPECT_FLOAT_EQ(list[2].tint.a, 1);
  EXPECT_EQ(list[3].rect, (Rect{1500, 10, 400, 30}));
  EXPECT_EQ(list[4].rect, (Rect{1500, 44, 400, 50}));
  // Drawing order: greater depth first, so the depth -10 label comes last (in front).
  EXPECT_EQ(gui_of(g).sorted().back()->text, "+5");

  ov->zoom = true;
  g.step(1 / 60.0f);
  ASSERT_EQ(gui_of(g).draw_list().size(), 5u);  // the list is per frame
  EXPECT_EQ(gui_of(g).draw_list()[0].rect, (Rect{960 - 972, 540 - 972, 1944, 1944}));
  EXPECT_EQ(gui_of(g).skin().label.font_size, 24);
}

TEST_F(GuiFixture, ButtonsReportAClickOnRelease) {
  frame({150, 150}, true, false);
  EXPECT_EQ(ov->clicks, 0);
  EXPECT_TRUE(gui_of(g).draw_list()[2].pressed);
  frame({160, 160}, false, true);
  EXPECT_EQ(ov->clicks, 1);
  frame({160, 160}, false, false);
  EXPECT_EQ(ov->clicks, 1);  // once
  // Pressed outside, released inside: no click. A tap in one frame is a click.
  frame({10, 900}, true, false);
  frame({150, 150}, false, true);
  EXPECT_EQ(ov->clicks, 1);
  frame({1600, 60}, true, true);
  EXPECT_EQ(ov->layout_clicks, 1);
}

TEST(RichText, StripsKnownTagsOnly) {
  EXPECT_EQ(strip_rich_text("<color=#ff0000>HeadShot : </color><size=30>3</size>"), "HeadShot : 3");
  EXPECT_EQ(strip_rich_text("a < b <x> <b"), "a < b <x> <b");
}

}  // namespace
}  // namespace sg
