/*
 * Turns game time and flags into what is seen. The two colour components note a start time on
 * their first frame and pass the share of the way gone through share() into a lerp, while the
 * picture and the light follow a flag. The fade works out its tint in physics steps and draws it
 * in GUI passes, with currentColor carrying it between the two.
 */
#include "toolkit/looks.hpp"

#include <algorithm>
#include <cmath>

#include "platform/presentation/camera.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/presentation/render.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {
/// The whole screen as a GUI rectangle.
Rect whole_screen(Game& g) {
  const Screen& s = screen_of(g);
  return Rect{0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
}
/// A share of the way that is a number: clamped to 0..1, NaN read as 0.
float share(double x) { return std::isnan(x) ? 0.0f : static_cast<float>(std::clamp(x, 0.0, 1.0)); }
}  // namespace

void ColorLerper::on_first_frame() { startTime = game().time().time; }

void ColorLerper::on_frame() {
  MeshRenderer* r = get<MeshRenderer>();
  if (!r) {
    warn_once("renderer", "its object has no MeshRenderer; there is no colour to move");
    return;
  }
  double e = game().time().time - startTime;
  // With repeatable and speed 2, e = π/2 gives x = 2, which share() cuts to 1, so the colour rests
  // at endColor around the peak.
  double x = repeatable ? std::sin(e) * speed : e * speed;
  r->own_material().color = lerp(startColor, endColor, share(x));
}

void FadeInScript::on_first_frame() {
  t = game().time().time;
  currentColor = startColor;
  // A duration of 3 gives 4 seconds, a negative one 1, and an infinite or NaN one also 1, so the
  // object goes in every case.
  float life = std::isfinite(duration) ? std::max(duration, 0.0f) + 1 : 1;
  game().destroy(object(), life);
}

void FadeInScript::on_physics_step() {
  // A duration of 0 (or less) is done at once; one that is no number holds the start.
  double x = duration > 0 ? (game().time().time - t) / duration : (duration <= 0 ? 1.0 : 0.0);
  currentColor = lerp(startColor, endColor, share(x));
}

void FadeInScript::on_gui() {
  if (!fadeTexture.asset) {
    warn_once("fadeTexture", "fadeTexture is not set; nothing is drawn");
    return;
  }
  Gui& gui = gui_of(game());
  // Depth and colour live on the game's shared Gui, so both are put back after drawing; otherwise
  // later draws would inherit the tint.
  int depth = gui.depth;
  Color tint = gui.color;
  gui.depth = -10;
  gui.color = currentColor;
  gui.draw_texture(whole_screen(game()), fadeTexture);
  gui.depth = depth;
  gui.color = tint;
}

void ShowTexture::on_gui() {
  if (!show) return;
  if (!textureToShow.asset) {
    warn_once("textureToShow", "textureToShow is not set; nothing is drawn");
    return;
  }
  gui_of(game()).draw_texture(whole_screen(game()), textureToShow);
}

void LightToggle::on_frame() {
  if (SceneObject* l = LightSource.get())
    l->set_active(ToggleLight);
  else
    warn_once("LightSource", "LightSource is not set; nothing is switched");
}

SG_COMPONENT(ColorLerper);
SG_COMPONENT(FadeInScript);
SG_COMPONENT(ShowTexture);
SG_COMPONENT(LightToggle);

}  // namespace sg
