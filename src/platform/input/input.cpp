/*
 * Turns fed key, pointer and touch events into state that stays the same while a frame's
 * components query it. Held keys and buttons last across frames, while edges, movement and wheel
 * steps gather until begin_frame() clears them, so events for a frame must be fed after that call.
 * The named axes and buttons and primary_pointer() store nothing and are worked out from this
 * state when asked.
 */
#include "platform/input/input.hpp"

#include <algorithm>

#include "platform/input/key_names.hpp"

namespace sg {

namespace {
/// Axis units per pointer pixel, as desktop mice conventionally report.
constexpr float kPointerAxisPerPixel = 0.1f;
}  // namespace

void Input::begin_frame() {
  down_keys_.clear();
  up_keys_.clear();
  buttons_down_ = buttons_up_ = 0;
  pointer_delta_ = pointer_drag_ = {};
  wheel_ = 0;
  touch_began_ = false;
  // Erasing comes before the loop below, which would turn an ended touch into a stationary one
  // that never leaves. A touch that ended thus stays readable for exactly one frame.
  std::erase_if(touches_, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.delta_position = {};
    t.began = false;
  }
}

void Input::press_key(std::string_view k) {
  Name n(k);
  // A repeated press of a held key adds no second down edge.
  if (!contains(held_keys_, n)) {
    held_keys_.push_back(n);
    down_keys_.push_back(n);
  }
}

void Input::release_key(std::string_view k) {
  Name n(k);
  auto it = std::find(held_keys_.begin(), held_keys_.end(), n);
  if (it != held_keys_.end()) {
    held_keys_.erase(it);
    up_keys_.push_back(n);
  }
}

void Input::press_button(int b) {
  if (b < 0 || b > 7) return;
  // The edge is taken before the held bit is set, so a repeated press gives neither a new edge nor
  // a new pressed position.
  if (!pointer_button(b)) buttons_down_ |= 1u << b;
  if (b == 0 && !pointer_button(0)) pointer_pressed_at_ = pointer_;
  buttons_held_ |= 1u << b;
}

void Input::release_button(int b) {
  if (b < 0 || b > 7) return;
  if (pointer_button(b)) buttons_up_ |= 1u << b;
  buttons_held_ &= ~(1u << b);
}

void Input::move_pointer(Vec2 pos) {
  pointer_delta_ += pos - pointer_;
  // Moving 5 pixels, pressing button 0 and moving 3 more in one frame gives a delta of 8 but a
  // drag of 3.
  if (pointer_button(0)) pointer_drag_ += pos - pointer_;
  pointer_ = pos;
}

// Skips ended touches, so a finger id used again within the same frame starts a new entry.
Touch* Input::find_touch(int finger) {
  for (Touch& t : touches_)
    if (t.finger_id == finger && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return &t;
  return nullptr;
}

void Input::touch_begin(int finger, Vec2 pos) {
  if (find_touch(finger)) {  // a second begin without an end: treat it as a move
    touch_move(finger, pos);
    return;
  }
  touches_.push_back(Touch{finger, pos, {}, TouchPhase::Began, true});
  touch_began_ = true;
}

void Input::touch_move(int finger, Vec2 pos) {
  Touch* t = find_touch(finger);
  if (!t) return;
  t->delta_position += pos - t->position;
  t->position = pos;
  // A new touch that moves in its first frame keeps its Began phase; only the position and delta
  // show the movement.
  if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
}

void Input::touch_end(int finger, bool canceled) {
  Touch* t = find_touch(finger);
  if (!t) return;
  t->phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
}

float Input::axis(std::string_view name) const {
  // Opposite keys cancel to 0, and two keys of the same side still count as 1.
  auto pair = [this](const char* neg1, const char* neg2, const char* pos1, const char* pos2) {
    float v = 0;
    if (key(neg1) || key(neg2)) v -= 1;
    if (key(pos1) || key(pos2)) v += 1;
    return v;
  };
  if (name == "Mouse X") return pointer_delta_.x * kPointerAxisPerPixel;
  if (name == "Mouse Y") return pointer_delta_.y * kPointerAxisPerPixel;
  if (name == "Mouse ScrollWheel") return wheel_ * kPointerAxisPerPixel;
  if (name == "Horizontal") return pair("Left", "A", "Right", "D");
  if (name == "Vertical") return pair("Down", "S", "Up", "W");
  return 0;
}

namespace {
/// The named buttons: the pointer button (or -1) and the key that each stands for.
struct NamedButton {
  std::string_view name;
  int pointer;
  const char* key;
};
constexpr NamedButton kNamedButtons[] = {
    {"Fire1", 0, "LeftCtrl"}, {"Fire2", 1, "LeftAlt"}, {"Jump", -1, "Space"}, {"Cancel", -1, kBackKey}};

/// Asks `pointer(b)` or `key(k)` of the named button `name`; false for an unknown name.
template <class P, class K>
bool ask_named(std::string_view name, P pointer, K key) {
  // The sign test keeps -1 from reaching the pointer queries, where it would be an invalid shift
  // count.
  for (const NamedButton& b : kNamedButtons)
    if (b.name == name) return (b.pointer >= 0 && pointer(b.pointer)) || key(b.key);
  return false;
}
}  // namespace

bool Input::button(std::string_view name) const {
  return ask_named(
      name, [this](int b) { return pointer_button(b); }, [this](const char* k) { return key(k); });
}

bool Input::button_down(std::string_view name) const {
  return ask_named(
      name, [this](int b) { return pointer_button_down(b); }, [this](const char* k) { return key_down(k); });
}

bool Input::button_up(std::string_view name) const {
  return ask_named(
      name, [this](int b) { return pointer_button_up(b); }, [this](const char* k) { return key_up(k); });
}

PrimaryPointer primary_pointer(const Input& input) {
  PrimaryPointer p;
  p.down = input.pointer_button_down(0);
  p.held = input.pointer_button(0);
  p.up = input.pointer_button_up(0);
  p.position = input.pointer_position();
  // The oldest touch still listed overrides the pointer's position, while its edges are merged
  // with those of button 0.
  if (input.touch_count() > 0) {
    const Touch& t = input.touch(0);
    p.finger = t.finger_id;
    p.position = t.position;
    p.down = p.down || t.began;
    bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    p.up = p.up || ended;
    p.held = p.held || !ended;
  }
  return p;
}

}  // namespace sg
