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

/// A settings page of two sliders and a toggle, as a player sees it.
struct Settings : Component {
  float volume = 0.5f, speed = 1;
  bool invert = false;
  void on_gui() {
    Gui& gui = gui_of(game());
    volume = gui.slider({100, 100, 400, 40}, "Volume", volume, 0, 1, 0.1f);
    speed = gui.slider({100, 200, 400, 40}, "Speed", speed, 0.25f, 4, 0.25f);
    invert = gui.toggle({100, 300, 400, 40}, "Invert", invert);
  }
};

// A slider takes a tap at a place, follows a drag that began on it while it is held, and the one
// pressed last takes Left and Right; a press that began elsewhere moves none.
TEST_F(GuiFixture, SlidersFollowTapsDragsAndTheArrowKeysAndTogglesTurnOver) {
  ov->object().set_active(false);
  Settings& page = g.create_object("page").add<Settings>();
  g.step(1 / 60.0f);
  auto key = [&](const char* k) {
    g.input_source = [k](Game& game) { game.input().press_key(k); };
    g.step(1 / 60.0f);
    g.input_source = [k](Game& game) { game.input().release_key(k); };
    g.step(1 / 60.0f);
  };
  frame({200, 120}, true, true);  // a quick tap a quarter along the volume track
  EXPECT_FLOAT_EQ(page.volume, 0.25f);
  EXPECT_FLOAT_EQ(page.speed, 1);
  frame({300, 220}, true, false);  // the speed track, held and dragged past its end
  EXPECT_FLOAT_EQ(page.speed, 0.25f + 0.5f * 3.75f);
  frame({900, 500}, false, false);
  EXPECT_FLOAT_EQ(page.speed, 4);
  frame({140, 500}, false, true);  // let go back over the page, at a tenth of the width
  EXPECT_FLOAT_EQ(page.speed, 0.25f + 0.1f * 3.75f);
  EXPECT_FLOAT_EQ(page.volume, 0.25f);
  key("Right");  // the speed slider was pressed last
  EXPECT_FLOAT_EQ(page.speed, 0.25f + 0.1f * 3.75f + 0.25f);
  key("Left"), key("Left"), key("Left");
  EXPECT_FLOAT_EQ(page.speed, 0.25f) << "not past the end";
  frame({200, 120}, true, false), frame({200, 120}, false, true);
  key("Right");
  EXPECT_FLOAT_EQ(page.volume, 0.35f);
  frame({700, 120}, true, false), frame({300, 120}, false, true);  // began off it: no change
  EXPECT_FLOAT_EQ(page.volume, 0.35f);

  frame({200, 320}, true, true);
  EXPECT_TRUE(page.invert);
  g.step(1 / 60.0f);
  bool shown = false;
  for (const GuiDraw& d : gui_of(g).draw_list()) shown = shown || d.text == "Invert: on";
  EXPECT_TRUE(shown);
  frame({200, 320}, true, false), frame({200, 320}, false, true);
  EXPECT_FALSE(page.invert);
}

TEST(RichText, StripsKnownTagsOnly) {
  EXPECT_EQ(strip_rich_text("<color=#ff0000>HeadShot : </color><size=30>3</size>"), "HeadShot : 3");
  EXPECT_EQ(strip_rich_text("a < b <x> <b"), "a < b <x> <b");
}

}  // namespace
}  // namespace sg
