#include "platform/kits/touch/touch_input.hpp"

#include <algorithm>

#include "platform/presentation/camera.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

void TouchInput::refresh() {
  // Real time moves at the start of each frame (the frame count only at its end), so answers
  // asked after a frame still belong to it.
  if (game_.time().real_time == real_time_) return;
  real_time_ = game_.time().real_time;
  const Input& in = game_.input();

  // A press belongs to what it began on: the UI or a GUI button there (they stand in front of the
  // controls and the view), else a control, else the view. One that began while the controls were
  // hidden is none of theirs.
  const bool hidden = controls_hidden();
  auto begun = [&](int id, Vec2 p) {
    const bool taken = hidden || covered(p);
    return Finger{id, !taken && control_at(p) != nullptr, taken};
  };
  std::vector<Finger>& now = fingers_next_;
  now.clear();
  for (const Touch& t : in.touches()) {
    auto it =
        std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == t.finger_id; });
    // A finger that went down this frame is a new press, though its id may have just ended another.
    const bool known = it != fingers_.end() && t.phase != TouchPhase::Began;
    now.push_back(known ? *it : begun(t.finger_id, t.position - t.delta_position));
  }
  fingers_.swap(now);
  if (in.pointer_button_down(0)) {
    const Finger f = begun(-1, in.pointer_position());
    pointer_on_control_ = f.on_control, pointer_on_ui_ = f.on_ui;
  }
  const bool pointer_free = !pointer_on_control_ && !pointer_on_ui_;

  // Controls: held while a touch or the held pointer lies on them, unless that press is the UI's.
  was_held_ = held_;
  held_.assign(controls_.size(), false);
  was_held_.resize(controls_.size(), false);
  auto press_at = [&](Vec2 p) {
    if (covered(p)) return;
    for (size_t i = 0; i < controls_.size(); ++i)
      if (controls_[i].contains(p)) held_[i] = true;
  };
  const std::vector<Touch>& touches = in.touches();
  for (size_t i = 0; i < touches.size(); ++i)
    if (!fingers_[i].on_ui && touches[i].phase != TouchPhase::Ended &&
        touches[i].phase != TouchPhase::Canceled)
      press_at(touches[i].position);
  if (in.pointer_button(0) && !pointer_on_ui_) press_at(in.pointer_position());

  prev_buttons_ = buttons_;
  buttons_ = 0;
  for (int b = 0; b < kButtons; ++b)
    if (in.pointer_button(b) && (b != 0 || pointer_free)) buttons_ |= 1u << b;
  for (size_t i = 0; i < controls_.size(); ++i)
    if (held_[i] && controls_[i].button >= 0) buttons_ |= 1u << controls_[i].button;

  // A finger that began on neither is pointer 0 and drags.
  drag_ = {};
  for (size_t i = 0; i < touches.size(); ++i) {
    if (fingers_[i].on_control || fingers_[i].on_ui) continue;
    drag_ += touches[i].delta_position;
    if (touches[i].phase != TouchPhase::Ended && touches[i].phase != TouchPhase::Canceled) buttons_ |= 1u;
  }
  if (in.pointer_button(0) && pointer_free) drag_ += in.pointer_delta();
}

void TouchInput::set_controls(std::vector<TouchControl> controls) {
  // A changed panel is seen from the next frame on; until then new controls read as not held.
  controls_ = std::move(controls);
  held_.resize(controls_.size(), false);
  was_held_.resize(controls_.size(), false);
}

bool TouchInput::covered(Vec2 p) const {
  // A UI element that takes hits (a screen's panel, a HUD button) or a GUI button drawn over the
  // controls (a settings screen's) takes the presses on it.
  if (UiSystem* ui = game_.service<UiSystem>(); ui && ui->hit_test(p)) return true;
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

// While the controls are hidden the state above keeps being followed but reads as nothing held, so
// a press held through a staged shot does not read as a new one when the view comes back.
bool TouchInput::button(int b) {
  refresh();
  return b >= 0 && b < kButtons && ((buttons_ >> b) & 1u) && !controls_hidden();
}
bool TouchInput::button_down(int b) {
  refresh();
  if ((b == 0 && press_claimed()) || controls_hidden()) return false;
  return b >= 0 && b < kButtons && ((buttons_ >> b) & 1u) && !((prev_buttons_ >> b) & 1u);
}
bool TouchInput::button_up(int b) {
  refresh();
  if (controls_hidden()) return false;
  return b >= 0 && b < kButtons && !((buttons_ >> b) & 1u) && ((prev_buttons_ >> b) & 1u);
}
bool TouchInput::key_down(std::string_view k) { return game_.input().key_down(k); }
Vec2 TouchInput::look_drag() {
  refresh();
  return controls_hidden() ? Vec2{} : drag_;
}
bool TouchInput::control_held(std::string_view name) {
  refresh();
  int i = index_of(name);
  return i >= 0 && held_[static_cast<size_t>(i)] && !controls_hidden();
}
bool TouchInput::control_down(std::string_view name) {
  refresh();
  if (press_claimed() || controls_hidden()) return false;
  int i = index_of(name);
  return i >= 0 && held_[static_cast<size_t>(i)] && !was_held_[static_cast<size_t>(i)];
}

void TouchInput::claim_press() { claimed_at_ = game_.time().real_time; }
bool TouchInput::press_claimed() const { return claimed_at_ == game_.time().real_time; }

void TouchInput::view_taken(const void* holder) {
  if (std::find(view_holders_.begin(), view_holders_.end(), holder) == view_holders_.end())
    view_holders_.push_back(holder);
}
void TouchInput::view_handed_back(const void* holder) { std::erase(view_holders_, holder); }

TouchInput& touch_input_of(Game& game) {
  if (TouchInput* t = game.service<TouchInput>()) return *t;
  return game.set_service(std::make_shared<TouchInput>(game));
}

}  // namespace sg
