/*
 * Keeps the state of keys, pointer buttons, pointer and touches between frames. The feeding calls
 * update what is held and record an edge only when that state really changes, and the named axes
 * and buttons are worked out from it at each query. begin_frame has to run before a frame's events
 * are fed, since it wipes the edges and summed movement.
 */
#include "platform/input.hpp"

#include <algorithm>

namespace sg {

namespace {
/// Axis units per pointer pixel, as desktop mice conventionally report.
constexpr float kPointerAxisPerPixel = 0.1f;
}  // namespace

void Input::begin_frame() {
  down_keys_.clear();
  up_keys_.clear();
  buttons_down_ = buttons_up_ = 0;
  pointer_delta_ = {};
  wheel_ = 0;
  touch_began_ = false;
  // Finished touches stay listed through the frame they ended in, so readers can see that phase.
  // They must go before the loop below, which would otherwise turn them back into Stationary ones.
  std::erase_if(touches_, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.delta_position = {};
  }
}

void Input::press_key(std::string_view k) {
  Name n(k);
  // A repeated press of a held key adds nothing, which keeps held_keys_ free of duplicates;
  // release_key relies on that, as it erases a single entry.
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
  // The edge test has to come before the held bit is set, or no press would ever count as new.
  if (!pointer_button(b)) buttons_down_ |= 1u << b;
  buttons_held_ |= 1u << b;
}

void Input::release_button(int b) {
  if (b < 0 || b > 7) return;
  if (pointer_button(b)) buttons_up_ |= 1u << b;
  buttons_held_ &= ~(1u << b);
}

void Input::move_pointer(Vec2 pos) {
  // Moves add up within a frame: from (10,10) to (13,10) and then (13,14) leaves a delta of (3,4).
  pointer_delta_ += pos - pointer_;
  pointer_ = pos;
}

Touch* Input::find_touch(int finger) {
  // Skipping finished touches lets a finger id that lifts and lands again in one frame get an
  // entry of its own.
  for (Touch& t : touches_)
    if (t.finger_id == finger && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return &t;
  return nullptr;
}

void Input::touch_begin(int finger, Vec2 pos) {
  if (find_touch(finger)) {  // a second begin without an end: treat it as a move
    touch_move(finger, pos);
    return;
  }
  touches_.push_back(Touch{finger, pos, {}, TouchPhase::Began});
  touch_began_ = true;
}

void Input::touch_move(int finger, Vec2 pos) {
  Touch* t = find_touch(finger);
  if (!t) return;
  t->delta_position += pos - t->position;
  t->position = pos;
  // A touch that began this frame keeps Began even when it moves, so the start isn't hidden from
  // readers.
  if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
}

void Input::touch_end(int finger, bool canceled) {
  Touch* t = find_touch(finger);
  if (!t) return;
  t->phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
}

float Input::axis(std::string_view name) const {
  auto pair = [this](const char* neg1, const char* neg2, const char* pos1, const char* pos2) {
    float v = 0;
    // Opposite keys cancel, so "Left" with "D" gives 0, while "Left" with "A" still gives -1.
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

bool Input::button(std::string_view name) const {
  if (name == "Fire1") return pointer_button(0) || key("LeftCtrl");
  if (name == "Fire2") return pointer_button(1) || key("LeftAlt");
  if (name == "Jump") return key("Space");
  if (name == "Cancel") return key("Escape");
  return false;
}

bool Input::button_down(std::string_view name) const {
  if (name == "Fire1") return pointer_button_down(0) || key_down("LeftCtrl");
  if (name == "Fire2") return pointer_button_down(1) || key_down("LeftAlt");
  if (name == "Jump") return key_down("Space");
  if (name == "Cancel") return key_down("Escape");
  return false;
}

bool Input::button_up(std::string_view name) const {
  if (name == "Fire1") return pointer_button_up(0) || key_up("LeftCtrl");
  if (name == "Fire2") return pointer_button_up(1) || key_up("LeftAlt");
  if (name == "Jump") return key_up("Space");
  if (name == "Cancel") return key_up("Escape");
  return false;
}

}  // namespace sg
