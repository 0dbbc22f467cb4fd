// The input model every component reads: keys, pointer, touches, named axes and buttons, gyroscope.
// Fed headless by the runner's input timeline and on the desktop by the window's events; both go
// through the same feeding calls, between frames.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.hpp"
#include "platform/base/name.hpp"

namespace sg {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int finger_id = 0;
  Vec2 position;        ///< screen pixels, origin bottom left
  Vec2 delta_position;  ///< movement since the last frame, pixels
  TouchPhase phase = TouchPhase::Began;
  /// It came down this frame. Its phase may already be Ended: a fast finger's tap can begin and end
  /// between two frames, and still counts as a press.
  bool began = false;
};

/// The phone's gyroscope as the game reads it.
struct Gyroscope {
  bool enabled = false;               ///< the game switches it on before reading it
  Quat attitude;                      ///< the device's orientation
  Vec3 rotation_rate;                 ///< radians per second, with the sensor's drift bias
  Vec3 rotation_rate_unbiased;        ///< radians per second, drift removed
  Vec3 user_acceleration;             ///< g, gravity removed
  Vec3 gravity{0, -1, 0};             ///< g
  float update_interval = 1 / 60.0f;  ///< seconds between sensor readings

  /// Feeds one reading of a turning device: `rate` radians per second about its x, y and z axes
  /// for `dt` seconds. Sets both rates (the raw one with `drift_bias` added) and integrates the
  /// attitude, so aimers that map the attitude and aimers that integrate the rate agree.
  void feed_rate(Vec3 rate, float dt, Vec3 drift_bias = {}) {
    rotation_rate_unbiased = rate;
    rotation_rate = rate + drift_bias;
    attitude = (attitude * Quat::euler(rate * (dt * kRad2Deg))).normalized();
  }
};

class Input {
 public:
  // Queries.
  // A key name never interned is no key held, so the queries only look names up.
  bool key(std::string_view k) const { return contains(held_keys_, k); }
  bool key_down(std::string_view k) const { return contains(down_keys_, k); }
  bool key_up(std::string_view k) const { return contains(up_keys_, k); }
  bool key_down(Name k) const { return contains(down_keys_, k); }  ///< no lookup per call
  bool any_key() const { return !held_keys_.empty() || buttons_held_ != 0 || !touches_.empty(); }
  bool any_key_down() const { return !down_keys_.empty() || buttons_down_ != 0 || touch_began_; }

  /// Pointer button 0 (left), 1 (right) or 2 (middle).
  bool pointer_button(int b) const { return (buttons_held_ >> b) & 1; }
  bool pointer_button_down(int b) const { return (buttons_down_ >> b) & 1; }
  bool pointer_button_up(int b) const { return (buttons_up_ >> b) & 1; }
  Vec2 pointer_position() const { return pointer_; }
  Vec2 pointer_delta() const { return pointer_delta_; }
  /// The pointer's movement this frame while button 0 was held: a press's own movement, without the
  /// jump to where it went down.
  Vec2 pointer_drag() const { return pointer_drag_; }
  /// Where the pointer was when button 0 last went down.
  Vec2 pointer_pressed_at() const { return pointer_pressed_at_; }
  /// Wheel steps this frame (positive away from the user).
  float wheel() const { return wheel_; }

  int touch_count() const { return static_cast<int>(touches_.size()); }
  const Touch& touch(int i) const { return touches_[static_cast<size_t>(i)]; }
  const std::vector<Touch>& touches() const { return touches_; }

  /// "Mouse X", "Mouse Y" (pointer movement, 0.1 per pixel), "Horizontal", "Vertical" (-1..1 from
  /// arrows and WASD), "Mouse ScrollWheel"; any other name reads 0.
  float axis(std::string_view name) const;
  /// "Fire1" (left pointer button or left Ctrl), "Fire2", "Jump", "Cancel"; other names read false.
  bool button(std::string_view name) const;
  bool button_down(std::string_view name) const;
  bool button_up(std::string_view name) const;

  Gyroscope& gyro() { return gyro_; }
  const Gyroscope& gyro() const { return gyro_; }
  bool has_gyroscope() const { return has_gyroscope_; }
  bool vr_enabled() const { return vr_enabled_; }

  // Feeding (between frames).
  /// Clears the edges of the last frame and ages the touches; the game calls it first every frame.
  void begin_frame();
  void press_key(std::string_view k);
  /// Takes key `k`'s going down this frame for what used it up before the components read the input
  /// (a screen over the game that the back key closes): `key_down(k)` is false until the next frame.
  void take_key_down(Name k) { std::erase(down_keys_, k); }
  void release_key(std::string_view k);
  void press_button(int b);
  void release_button(int b);
  void move_pointer(Vec2 pos);
  void scroll(float steps) { wheel_ += steps; }
  void touch_begin(int finger, Vec2 pos);
  void touch_move(int finger, Vec2 pos);
  void touch_end(int finger, bool canceled = false);
  void set_has_gyroscope(bool has) { has_gyroscope_ = has; }
  void set_vr_enabled(bool on) { vr_enabled_ = on; }

 private:
  static bool contains(const std::vector<Name>& v, Name n) {
    for (Name x : v)
      if (x == n) return true;
    return false;
  }
  static bool contains(const std::vector<Name>& v, std::string_view key) {
    std::optional<Name> n = Name::known(key);
    return n && contains(v, *n);
  }
  Touch* find_touch(int finger);

  std::vector<Name> held_keys_, down_keys_, up_keys_;
  unsigned buttons_held_ = 0, buttons_down_ = 0, buttons_up_ = 0;
  Vec2 pointer_, pointer_delta_, pointer_drag_, pointer_pressed_at_;
  float wheel_ = 0;
  std::vector<Touch> touches_;
  bool touch_began_ = false;
  Gyroscope gyro_;
  bool has_gyroscope_ = false;
  bool vr_enabled_ = false;
};

/// The pointer as controls see it: pointer button 0, or else the first touch (the desktop feeds
/// both for one mouse press; either alone works too).
struct PrimaryPointer {
  bool down = false, held = false, up = false;  ///< went down / is down / went up this frame (a tap
                                                ///< between two frames both goes down and up)
  Vec2 position;                                ///< screen pixels from the bottom left
  int finger = -1;                              ///< the touch's finger id, or -1 for the pointer
};
PrimaryPointer primary_pointer(const Input& input);

}  // namespace sg
