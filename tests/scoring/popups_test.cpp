#include "scoring/popups.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/presentation/camera.hpp"
#include "platform/runtime/game.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

using sg::testkit::kFrame;

/// A main camera at the origin looking down +z on the headless 1920 x 1080 screen.
void camera(Game& g) {
  SceneObject& c = g.create_object("Camera");
  c.set_tag("MainCamera");
  c.add<Camera>();
}

std::vector<GuiDraw> labels(Game& g) {
  std::vector<GuiDraw> out;
  for (const GuiDraw& d : gui_of(g).draw_list())
    if (d.kind == GuiDraw::Kind::Label) out.push_back(d);
  return out;
}

TEST(Popups, StayAboveTheirPointRiseAndFade) {
  Game g;
  camera(g);
  SceneObject& o = g.create_object("Hit");
  o.transform().set_position({0, 0, 10});  // the screen's middle column: x = 960
  auto& p = o.add<Popup<"Point_noshadow">>();
  p.Point = 3.5f;
  g.step(kFrame);
  auto drawn = labels(g);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].text, "   4");  // 3.5 rounds to the even 4
  EXPECT_NEAR(drawn[0].rect.x, 970, 0.01);
  EXPECT_NEAR(drawn[0].rect.y, 540 - 300 * kFrame, 0.01);  // it rose for this frame already
  EXPECT_FLOAT_EQ(drawn[0].tint.a, 1);
  // Opaque for 5 s at a fade rate of 10, then gone 0.7 s later.
  for (int i = 1; i < 5 * 60 + 12; ++i) g.step(kFrame);
  drawn = labels(g);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_GT(drawn[0].tint.a, 0);
  EXPECT_LT(drawn[0].tint.a, 1);
  EXPECT_LT(drawn[0].rect.y, -1000);  // it left the top after 540 / 300 = 1.8 s
  for (int i = 0; i < 40; ++i) g.step(kFrame);
  EXPECT_TRUE(labels(g).empty());
  EXPECT_FLOAT_EQ(gui_of(g).color.a, 1);  // the tint is given back
}

TEST(Popups, TwoLabelVariantsAndTheShadowedOneDrawEachLabelWithItsPrefix) {
  Game g;
  camera(g);
  SceneObject& o = g.create_object("Hit");
  o.transform().set_position({0, 0, 10});
  auto& two = o.add<Popup<"Point_picture2UI">>();
  two.Point = 2.5f, two.Point2 = 1.5f;  // the second value is not rounded
  SceneObject& s = g.create_object("Shadowed");
  s.transform().set_position({0, 0, 10});
  s.add<Popup<"Point">>().Point = 7;
  g.step(kFrame);
  auto drawn = labels(g);
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(drawn[0].text, "   +2");
  EXPECT_NEAR(drawn[0].rect.y, 360 - 20 * kFrame, 0.01);  // a third of the height
  EXPECT_EQ(drawn[1].text, "   +1.5");
  EXPECT_NEAR(drawn[1].rect.x, 960 - 100, 0.01);
  EXPECT_NEAR(drawn[1].rect.y, 360 - 40 * kFrame - 200, 0.01);
  EXPECT_EQ(drawn[2].text, "+7");  // the shadow first, then the label
  EXPECT_EQ(drawn[3].text, "   7");
  // The jitter moves its point by -1 or 0 on x only: the column is 960 or left of it.
  EXPECT_LE(drawn[3].rect.x, 970.01);
}

TEST(Popups, APointBehindTheCameraIsNotDrawn) {
  Game g;
  camera(g);
  SceneObject& o = g.create_object("Behind");
  o.transform().set_position({0, 0, -10});
  o.add<Popup<"Cash_">>();
  g.step(kFrame);
  EXPECT_TRUE(labels(g).empty());
}

}  // namespace
}  // namespace sg
