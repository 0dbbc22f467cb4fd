/*
 * Checks components that change what is seen: a colour fade, a full-screen fade-in, a picture over
 * the screen and a light that follows a flag. Each test installs the presentation layer before it
 * adds components, then lets game time pass by stepping frames. The results are read from
 * materials, the GUI draw list and the active flags.
 */
#include "toolkit/looks.hpp"

#include <gtest/gtest.h>

#include "platform/presentation/assets.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/presentation/presentation.hpp"
#include "platform/presentation/render.hpp"
#include "platform/runtime/game.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

using testkit::kExactFrame;
using testkit::kPhysicsStepFrame;

// Adds up frame lengths until they reach `seconds`, so it can run up to a frame too long. The
// colour checks in mid-fade allow 0.03 for this.
void run_for(Game& g, float seconds, float frame = kExactFrame) {
  for (float t = 0; t < seconds; t += frame) g.step(frame);
}

constexpr Color kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1};

TEST(ColorLerper, FadesOnceOrPulsesAndLeavesTheSharedMaterialAlone) {
  Game g;
  install_presentation(g);
  SceneObject& o = g.create_object("Lamp");
  // Held by the test as well as by the renderer, so it can be seen at the end that the fade
  // touched the renderer's own material and left this one white.
  auto shared = std::make_shared<Material>();
  MeshRenderer& r = o.add<MeshRenderer>();
  r.material = shared;
  ColorLerper& c = o.add<ColorLerper>();
  c.startColor = kRed, c.endColor = kBlue;
  run_for(g, 0.5f);
  EXPECT_NEAR(r.own_material().color.b, 0.5f, 0.03f);
  run_for(g, 2);
  EXPECT_EQ(r.own_material().color, kBlue);  // reached after 1 s and stays
  EXPECT_EQ(shared->color, Color::white());

  c.repeatable = true;
  // The step below adds one frame to the 4 s, and the sine stays negative up to about 6.28, so the
  // frame length does not affect the result.
  c.startTime = g.time().time - 4;  // sin(4) < 0: the negative half holds the start colour
  g.step(kExactFrame);
  EXPECT_EQ(r.own_material().color, kRed);
}

TEST(FadeInScript, ClearsOverItsDurationInFrontAndGoesASecondLater) {
  Game g;
  install_presentation(g);
  SceneObject& o = g.create_object("Fade");
  Handle<SceneObject> h(&o);
  FadeInScript& f = o.add<FadeInScript>();
  f.fadeTexture = assets_of(g).ref<Texture>("builtin:white");
  // Half of the fade: alpha is about 0.5 after 1.5 s, so the whole takes 3 s. The later 1.6 s
  // bring the game time to 3.1 s, where it is clear, and one more second passes the 4 s at which
  // the object goes.
  run_for(g, 1.5f, kPhysicsStepFrame);
  EXPECT_NEAR(f.currentColor.a, 0.5f, 0.03f);
  const GuiDraw& d = gui_of(g).draw_list().back();
  EXPECT_EQ(d.depth, -10);
  EXPECT_EQ(d.rect, (Rect{0, 0, 1920, 1080}));
  EXPECT_NEAR(d.tint.a, 0.5f, 0.03f);
  // At time scale 0 the fade stands and the object stays.
  g.time().time_scale = 0;
  run_for(g, 5, kPhysicsStepFrame);
  EXPECT_TRUE(h);
  EXPECT_NEAR(f.currentColor.a, 0.5f, 0.03f);
  g.time().time_scale = 1;
  run_for(g, 1.6f, kPhysicsStepFrame);
  EXPECT_EQ(f.currentColor, Color::clear());
  EXPECT_TRUE(h);
  run_for(g, 1, kPhysicsStepFrame);
  EXPECT_FALSE(h);
}

TEST(ShowTextureAndLightToggle, DrawTheWholeScreenAndFollowTheFlag) {
  Game g;
  install_presentation(g);
  ShowTexture& s = g.create_object("Picture").add<ShowTexture>();
  s.textureToShow = assets_of(g).ref<Texture>("builtin:white");
  SceneObject& lamp = g.create_object("Lamp");
  LightToggle& t = g.create_object("Switch").add<LightToggle>();
  t.LightSource = &lamp;
  g.step(kExactFrame);
  EXPECT_TRUE(s.show);
  // One entry only, so the picture is drawn once. The assertion also guards the index on the next
  // line.
  ASSERT_EQ(gui_of(g).draw_list().size(), 1u);
  EXPECT_EQ(gui_of(g).draw_list()[0].rect, (Rect{0, 0, 1920, 1080}));
  EXPECT_FALSE(lamp.active_self());
  t.ToggleLight = true;
  g.step(kExactFrame);
  EXPECT_TRUE(lamp.active_self());
}

}  // namespace
}  // namespace sg
