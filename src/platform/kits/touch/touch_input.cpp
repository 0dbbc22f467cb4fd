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
  // hidden, or that something took before the controls were read (the action camera's skip), is
  // none of theirs.
  const bool hidden = controls_hidden(), claimed = press_claimed();
  auto begun = [&](int id, Vec2 p) {
    const bool taken = hidden || claimed || covered_at_press(id, p);
    return Finger{id, !taken && control_at(p) != nullptr, taken, p, 0};
  };
  auto ended = [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; };
  std::vector<Finger>& now = fingers_next_;
  now.clear();
  for (const Touch& t : in.touches()) {
    auto it =
        std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == t.finger_id; });
    // A finger that went down this frame is a new press, though its id may have just ended another.
    const bool known = it != fingers_.end() && !t.began;
    Finger f = known ? *it : begun(t.finger_id, t.position - t.delta_position);
    f.strayed = std::max(f.strayed, (t.position - f.start).length());
    now.push_back(f);
  }
  fingers_.swap(now);
  // The desktop's mouse is also finger 0: while any finger is on the screen the pointer is that
  // finger, so it neither drags nor taps a second time.
  const bool pointer_is_finger = in.touch_count() == 0;
  if (in.pointer_button_down(0)) {
    pointer_ = begun(-1, in.pointer_pressed_at());
  }
  if (in.pointer_button(0) || in.pointer_button_up(0))
    pointer_.strayed = std::max(pointer_.strayed, (in.pointer_position() - pointer_.start).length());
  const bool pointer_free = !pointer_.on_control && !pointer_.on_ui;

  // Controls: held while a touch or the held pointer lies on them, unless that press is the UI's. A
  // press that began and ended between two frames holds its control for this one frame.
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
    if (!fingers_[i].on_ui && (!ended(touches[i]) || touches[i].began)) press_at(touches[i].position);
  if ((in.pointer_button(0) || in.pointer_button_down(0)) && !pointer_.on_ui) press_at(in.pointer_position());

  prev_buttons_ = buttons_;
  buttons_ = 0;
  for (int b = 0; b < kButtons; ++b)
    if (in.pointer_button(b) && (b != 0 || pointer_free)) buttons_ |= 1u << b;
  for (size_t i = 0; i < controls_.size(); ++i)
    if (held_[i] && controls_[i].button >= 0) buttons_ |= 1u << controls_[i].button;

  // A finger that began on neither is pointer 0 and drags by its own movement since it came down;
  // one that leaves within the tap slop of where it came down is a tap on the view.
  drag_ = {};
  taps_.clear();
  for (size_t i = 0; i < touches.size(); ++i) {
    if (fingers_[i].on_control || fingers_[i].on_ui) continue;
    drag_ += touches[i].delta_position;
    if (!ended(touches[i])) buttons_ |= 1u;
    if (touches[i].phase == TouchPhase::Ended) taps_.push_back(fingers_[i].strayed);
  }
  if (pointer_is_finger && pointer_free) {
    if (in.pointer_button(0)) drag_ += in.pointer_drag();
    if (in.pointer_button_up(0)) taps_.push_back(pointer_.strayed);
  }
}

bool TouchInput::view_tapped(float slop) {
  refresh();
  if (controls_hidden()) return false;
  return std::any_of(taps_.begin(), taps_.end(), [slop](float strayed) { return strayed <= slop; });
}

void TouchInput::set_controls(std::vector<TouchControl> controls) {
  // A changed panel is seen from the next frame on; until then new controls read as not held.
  controls_ = std::move(controls);
  held_.resize(controls_.size(), false);
  was_held_.resize(controls_.size(), false);
}

bool TouchInput::covered_at_press(int finger, Vec2 p) const {
  // The UI judged its own presses before routing them (a click may have closed the screen since).
  if (UiSystem* ui = game_.service<UiSystem>())
    if (std::optional<bool> on_ui = ui->began_on_ui(finger); on_ui && *on_ui) return true;
  return covered(p);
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
