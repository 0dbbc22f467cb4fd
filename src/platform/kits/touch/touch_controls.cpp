#include <algorithm>

#include "platform/kits/touch/touch_input.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {
/// The controls' GUI depth: in front of the other draws of the view (lower is in front).
constexpr int kControlsDepth = -1;
/// Smallest side a control shrinks to so as to keep clear of the reticle, screen pixels.
constexpr float kSmallestControl = 16;
/// Millimetres per inch.
constexpr float kMmPerInch = 25.4f;

/// Distance from `p` to the nearest point of control `c`, pixels.
float distance_to(const TouchControl& c, Vec2 p) {
  const Vec2 nearest{std::clamp(p.x, c.min.x, c.max.x), std::clamp(p.y, c.min.y, c.max.y)};
  return (p - nearest).length();
}
}  // namespace

std::vector<TouchControl> TouchControls::layout() const {
  // Fire in the bottom right corner, zoom above it, reload to its left; fine aim bottom left, and
  // above it the gyroscope's clutch (the phone moves without the view while it is held).
  const Screen& s = screen_of(game());
  const float w = static_cast<float>(s.width), h = static_cast<float>(s.height);
  // Sized with the screen as the UI is, and no smaller than a fingertip where the density is known.
  const float k = s.ui_scale();
  float b = ButtonSize * k, m = Margin * k;
  if (s.dpi > 0 && MinSizeMm > 0) {
    const float fingertip = MinSizeMm * s.dpi / kMmPerInch;
    if (b < fingertip) m *= fingertip / b, b = fingertip;
  }
  auto place = [&] {
    auto at = [&](std::string name, float x, float y, int button) {
      return TouchControl{std::move(name), {x, y}, {x + b, y + b}, button};
    };
    return std::vector<TouchControl>{at("fire", w - m - b, m, -1), at("zoom", w - m - b, 2 * m + b, -1),
                                     at("reload", w - 2 * (m + b), m, -1), at("aim", m, m, 1),
                                     at("hold", m, 2 * m + b, -1)};
  };
  // The reticle, and what the scope shows around it, stay clear: controls that would reach into the
  // circle about the screen's centre, or would not fit beside and above each other (a small or narrow
  // screen), shrink until none does.
  const Vec2 centre{w / 2, h / 2};
  const float clear = ReticleClear * std::min(w, h);
  std::vector<TouchControl> controls = place();
  auto crowded = [&] {
    return 3 * b + 4 * m > w || 2 * b + 3 * m > h ||
           std::any_of(controls.begin(), controls.end(),
                       [&](const TouchControl& c) { return distance_to(c, centre) < clear; });
  };
  while (crowded() && b > kSmallestControl) {
    b = std::max(kSmallestControl, b * 0.9f), m *= 0.9f;
    controls = place();
  }
  // Left-handed: the same panel mirrored, fire and zoom on the left, fine aim on the right.
  if (s.left_handed)
    for (TouchControl& c : controls) {
      float left = w - c.max.x;
      c.max.x = w - c.min.x, c.min.x = left;
    }
  return controls;
}

void TouchControls::send(NameOf& name, const std::string& message) {
  if (SceneObject* t = Target.get()) t->send_message(name(message));
}

void TouchControls::on_frame() {
  TouchInput& ti = touch_input_of(game());
  const Screen& screen = screen_of(game());
  const Laid laid{screen.width, screen.height, screen.dpi,   ButtonSize,
                  Margin,       MinSizeMm,     ReticleClear, screen.left_handed};
  if (!(laid == laid_) || ti.controls().empty()) {
    ti.set_controls(layout());
    laid_ = laid;
  }
  // A screen over the view (paused, the level over, loading) takes every press and key: behind it
  // the rifle neither fires, zooms nor reloads. Nor does it while a staged shot has the view: what
  // is not shown takes no press, and the keys stand in for the controls.
  UiSystem& ui = ui_of(game());
  if (ui.view_covered() || ti.controls_hidden()) return;
  const Input& in = game().input();
  // The fire control fires, and Space; a tap on the view (a press off the controls, the UI and the
  // GUI's buttons that leaves within the slop of where it came down) fires where the scene wants it.
  // A drag only looks. A press something took before the panel (the action camera's skip) fires
  // nothing.
  const bool claimed = ti.press_claimed();
  const bool tap = TapFires && ti.view_tapped(TapSlop * screen_of(game()).ui_scale());
  if (ti.control_down("fire") || tap || (!claimed && in.key_down("Space"))) send(fire_name_, FireMessage);
  if (ti.control_down("zoom") || in.pointer_button_down(1) || in.wheel() != 0) send(zoom_name_, ZoomMessage);
  if (ti.control_down("reload") || in.key_down("R")) send(reload_name_, ReloadMessage);
}

void TouchControls::on_gui() {
  // A staged shot is shown clean; a press during it is the action camera's skip, claimed first, or
  // nothing.
  TouchInput& ti = touch_input_of(game());
  if (!Visible || ti.controls_hidden()) return;
  Gui& gui = gui_of(game());
  const Screen& s = screen_of(game());
  static constexpr std::pair<const char*, const char*> kCaptions[] = {
      {"fire", "FIRE"}, {"zoom", "ZOOM"}, {"reload", "RELOAD"}, {"aim", "AIM"}, {"hold", "HOLD"}};
  Color keep = gui.color;
  const bool keep_under = gui.under_ui;
  const int keep_depth = gui.depth;
  gui.under_ui = true;         // the controls sit on the view, beneath the screens of the UI
  gui.depth = kControlsDepth;  // ... and in front of the rest of it: the scope's dark surround too
  for (const TouchControl& c : ti.controls()) {
    const char* caption = c.name.c_str();
    for (auto& [name, text] : kCaptions)
      if (c.name == name) caption = text;
    // The GUI counts from the top left, the controls from the bottom left.
    Rect r{c.min.x, static_cast<float>(s.height) - c.max.y, c.max.x - c.min.x, c.max.y - c.min.y};
    gui.color = Color{1, 1, 1, ti.control_held(c.name) ? 0.9f : 0.5f};
    gui.box(r, caption);
  }
  gui.color = keep;
  gui.under_ui = keep_under;
  gui.depth = keep_depth;
}

SG_COMPONENT(TouchControls);

}  // namespace sg
