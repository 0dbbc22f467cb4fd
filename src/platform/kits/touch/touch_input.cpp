#include "platform/kits/touch/touch_input.hpp"

#include <algorithm>

#include "platform/presentation/camera.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

void TouchInput::refresh() {
  // Real time moves at the start of each frame (the frame count only at its end), so answers
  // asked after a frame still belong to it.
  if (game_.time().real_time == real_time_) return;
  real_time_ = game_.time().real_time;
  const Input& in = game_.input();

  // Controls: held while a touch or the held pointer lies on them.
  was_held_ = held_;
  held_.assign(controls_.size(), false);
  was_held_.resize(controls_.size(), false);
  auto press_at = [&](Vec2 p) {
    if (covered(p)) return;
    for (size_t i = 0; i < controls_.size(); ++i)
      if (controls_[i].contains(p)) held_[i] = true;
  };
  for (const Touch& t : in.touches())
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) press_at(t.position);
  if (in.pointer_button(0)) press_at(in.pointer_position());

  // A pointer press belongs to a control when it started on one.
  if (in.pointer_button_down(0)) pointer_on_control_ = control_at(in.pointer_position()) != nullptr;
  prev_buttons_ = buttons_;
  buttons_ = 0;
  for (int b = 0; b < kButtons; ++b)
    if (in.pointer_button(b) && !(b == 0 && pointer_on_control_)) buttons_ |= 1u << b;
  for (size_t i = 0; i < controls_.size(); ++i)
    if (held_[i] && controls_[i].button >= 0) buttons_ |= 1u << controls_[i].button;

  // Fingers: remember where each began; a finger that began off the controls is pointer 0 and drags.
  drag_ = {};
  std::vector<Finger> now;
  for (const Touch& t : in.touches()) {
    auto it =
        std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == t.finger_id; });
    bool on_control =
        it != fingers_.end() ? it->on_control : control_at(t.position - t.delta_position) != nullptr;
    if (!on_control) {
      drag_ += t.delta_position;
      if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) buttons_ |= 1u;
    }
    now.push_back({t.finger_id, on_control});
  }
  fingers_ = std::move(now);
  if (in.pointer_button(0) && !pointer_on_control_) drag_ += in.pointer_delta();
}

void TouchInput::set_controls(std::vector<TouchControl> controls) {
  // A changed panel is seen from the next frame on; until then new controls read as not held.
  controls_ = std::move(controls);
  held_.resize(controls_.size(), false);
  was_held_.resize(controls_.size(), false);
}

bool TouchInput::covered(Vec2 p) const {
  // A GUI button drawn over the controls (a settings screen's) takes the presses on it.
  const Gui* gui = game_.service<Gui>();
  return gui && gui->button_at({p.x, static_cast<float>(screen_of(game_).height) - p.y});
}

const TouchControl* TouchInput::control_at(Vec2 p) const {
  if (covered(p)) return nullptr;
  for (const TouchControl& c : controls_)
    if (c.contains(p)) return &c;
  return nullptr;
}

int TouchInput::index_of(std::string_view name) const {
  for (size_t i = 0; i < controls_.size(); ++i)
    if (controls_[i].name == name) return static_cast<int>(i);
  return -1;
}

bool TouchInput::button(int b) {
  refresh();
  return b >= 0 && b < kButtons && ((buttons_ >> b) & 1u);
}
bool TouchInput::button_down(int b) {
  refresh();
  if (b == 0 && press_claimed()) return false;
  return b >= 0 && b < kButtons && ((buttons_ >> b) & 1u) && !((prev_buttons_ >> b) & 1u);
}
bool TouchInput::button_up(int b) {
  refresh();
  return b >= 0 && b < kButtons && !((buttons_ >> b) & 1u) && ((prev_buttons_ >> b) & 1u);
}
bool TouchInput::key_down(std::string_view k) { return game_.input().key_down(k); }
Vec2 TouchInput::look_drag() {
  refresh();
  return drag_;
}
bool TouchInput::control_held(std::string_view name) {
  refresh();
  int i = index_of(name);
  return i >= 0 && held_[static_cast<size_t>(i)];
}
bool TouchInput::control_down(std::string_view name) {
  refresh();
  if (press_claimed()) return false;
  int i = index_of(name);
  return i >= 0 && held_[static_cast<size_t>(i)] && !was_held_[static_cast<size_t>(i)];
}

void TouchInput::claim_press() { claimed_at_ = game_.time().real_time; }
bool TouchInput::press_claimed() const { return claimed_at_ == game_.time().real_time; }

TouchInput& touch_input_of(Game& game) {
  if (TouchInput* t = game.service<TouchInput>()) return *t;
  return game.set_service(std::make_shared<TouchInput>(game));
}

}  // namespace sg
