/*
 * Draws numbers that rise over a world point and fade out. The first frame fixes the point and
 * starting height, on_frame moves the heights, and on_gui projects the point, advances the fade
 * clock and draws. Only the column comes from the projection; the row is the climbing height.
 */
#include "scoring/popups.hpp"

#include <cmath>

#include "platform/presentation/camera.hpp"
#include "platform/runtime/game.hpp"
#include "scoring/score_counts.hpp"

namespace sg {

// Not clamped: clock 53.5 gives 0.5, but 43 gives 2, so on_gui caps the result at 1.
float popup_opacity(float clock) { return 1 - (clock - kPopupOpaqueUntil) / kPopupFadeLength; }

template <ClassName N>
[[gnu::used]] void Popup<N>::on_first_frame() {
  Point = std::nearbyint(Point);  // an exact half goes to the even number
  PointPosition = transform().position();
  if constexpr (R.jitter) {
    Random& r = game().random();
    const int a = r.range(-1, 1), b = r.range(-1, 1);
    PointPosition = PointPosition + Vec3{static_cast<float>(a), 0, static_cast<float>(b)};
  }
  targY = static_cast<float>(screen_of(game()).height / R.start_div);
  if constexpr (kTwo) targY2 = targY;
}

template <ClassName N>
[[gnu::used]] void Popup<N>::on_frame() {
  const float dt = game().time().delta_time;
  targY -= R.rise * dt;
  if constexpr (kTwo) targY2 -= R.rise2 * dt;
}

template <ClassName N>
[[gnu::used]] void Popup<N>::on_gui() {
  const Camera* cam = main_camera(game());
  if (!cam) return;
  const Vec3 at = cam->world_to_screen(PointPosition);
  // Advances before the behind-camera check, so a pop-up out of view keeps ageing; without a main
  // camera the clock stands still.
  GetHitEffect += game().time().delta_time * R.fade;
  // A point behind the camera would mirror onto the screen: it is not drawn.
  if (at.z <= 0) return;
  const float opacity = std::fmin(1.0f, popup_opacity(GetHitEffect));
  if (opacity <= 0) return;  // faded out: it rises on unseen until its object goes
  Gui& gui = gui_of(game());
  // The colour belongs to the shared Gui, so it is put back after drawing to keep this fade off
  // later labels.
  const Color was = gui.color;
  gui.color = Color{1, 1, 1, opacity};
  draw(gui, R.shadow, PointSkinShadow, Point, at.x, targY);
  draw(gui, R.first, PointSkin, Point, at.x, targY);
  if constexpr (kTwo) draw(gui, R.second, PointSkin2, Point2, at.x, targY2);
  gui.color = was;
}

template <ClassName N>
[[gnu::used]] void Popup<N>::draw(Gui& gui, const PopupLabel& l, const GuiStyle& skin, float value, float x,
                                  float y) {
  if (!l.prefix) return;
  text_.assign(l.prefix);
  append_number(text_, value);
  gui.label(Rect{x + l.dx, y + l.dy, l.w, l.h}, text_, skin);
}

SG_FAMILY(Popup, kPopups);

}  // namespace sg
