#include "platform/kits/touch/touch_input.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

std::vector<TouchControl> TouchControls::layout() const {
  // Fire in the bottom right corner, zoom above it, reload to its left; fine aim bottom left, and
  // above it the gyroscope's clutch (the phone moves without the view while it is held).
  const Screen& s = screen_of(game());
  float w = static_cast<float>(s.width), m = Margin, b = ButtonSize;
  auto at = [&](std::string name, float x, float y, int button) {
    return TouchControl{std::move(name), {x, y}, {x + b, y + b}, button};
  };
  return {at("fire", w - m - b, m, -1), at("zoom", w - m - b, 2 * m + b, -1),
          at("reload", w - 2 * (m + b), m, -1), at("aim", m, m, 1), at("hold", m, 2 * m + b, -1)};
}

void TouchControls::send(NameOf& name, const std::string& message) {
  if (SceneObject* t = Target.get()) t->send_message(name(message));
}

void TouchControls::on_frame() {
  TouchInput& ti = touch_input_of(game());
  const int width = screen_of(game()).width;
  if (width != laid_width_ || ButtonSize != laid_size_ || Margin != laid_margin_ || ti.controls().empty()) {
    ti.set_controls(layout());
    laid_width_ = width, laid_size_ = ButtonSize, laid_margin_ = Margin;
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
  gui.under_ui = true;  // the controls sit on the view, beneath the screens of the UI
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
}

SG_COMPONENT(TouchControls);

}  // namespace sg
