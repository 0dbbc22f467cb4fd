/*
 * Turns objects step by step from the gyroscope's rotation rate, while GyroAccel just stores one
 * acceleration sample. Both integrators record the pose before their first turn, go back to it
 * when a calibration is due, reject a bad rate, then scale the rest by the settings and hand it to
 * turn. Their setup comes first, since it enables the sensor and attaches assist_.
 */
#include "aiming/rate_aimers.hpp"

#include <cmath>

#include "platform/kits/touch/touch_input.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {
bool finite(Quat q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

/// Whether `r` is a real reading; else logs once, naming the object, and fails.
bool sound_rate(const Component& c, Vec3 r) {
  bool sound = std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z) &&
               std::fabs(r.x) <= kMaxGyroRate && std::fabs(r.y) <= kMaxGyroRate &&
               std::fabs(r.z) <= kMaxGyroRate;
  if (!sound)
    c.warn_once("rate", "a rotation rate that is not a reading was ignored: the view keeps its pose");
  return sound;
}

/// Turns `t` by `euler` degrees about its own axes, clearing the roll if asked; a turn that would
/// leave a non-finite rotation is undone.
void turn(Transform& t, Vec3 euler, bool clear_roll) {
  Quat before = t.local_rotation();
  t.rotate(euler);
  if (clear_roll) {
    Vec3 e = t.local_euler_angles();
    t.set_local_euler_angles({e.x, e.y, 0});
  }
  // Later turns build on the stored rotation, so one NaN left here would never clear.
  if (!finite(t.local_rotation())) t.set_local_rotation(before);
}
}  // namespace

template <ClassName N>
[[gnu::used]] void RateAimer<N>::switch_on() {
  game().input().gyro().enabled = true;
  assist_.attach(*this);
}

template <ClassName N>
[[gnu::used]] void RateAimer<N>::make_cam_parent() {
  SceneObject& parent = game().create_object("CamParent");
  // The parent stands where the object is, so the yaw given to it later pivots on that point.
  parent.transform().set_position(transform().position());
  transform().set_parent(&parent.transform());
  camParent = Handle<SceneObject>(&parent);
}

template <ClassName N>
[[gnu::used]] float RateAimer<N>::gain() const {
  if constexpr (R.fine_gain > 0) {
    // Button 1 wins over the configured field: Gyr_Aim drops from 60 to 13, while GyroAim goes
    // from its default 70 to 300.
    if (touch_input_of(game()).button(1)) return R.fine_gain;
  }
  if constexpr (R.gain_field == std::string_view("gSpeed")) return gSpeed;
  if constexpr (R.gain_field == std::string_view("gyrorotationSpeed")) return gyrorotationSpeed;
  return R.gain_x;
}

template <ClassName N>
[[gnu::used]] void RateAimer<N>::step(float dt, int power, float gx, float gy, bool clear_roll) {
  if (!has_rest_) rest_ = transform().local_rotation(), has_rest_ = true;
  if (assist_.calibration_due(*this)) {
    // Straight ahead again: the pose the object had before it first turned.
    transform().set_local_rotation(rest_);
    if constexpr (R.parent_yaw) {
      // The heading lives in the parent, so resetting the object alone would undo just the pitch.
      if (SceneObject* parent = camParent.get()) parent->transform().set_local_rotation(Quat::identity());
    }
    assist_.served(*this);
  }
  const Gyroscope& g = game().input().gyro();
  Vec3 r = R.raw_rate ? g.rotation_rate : g.rotation_rate_unbiased;
  if (!sound_rate(*this, r)) return;
  r = assist_.dead_zoned(*this, r);
  // Power 0 gives a factor of 1, so the rate counts as degrees per step. With gain 13, power 1 and
  // 1/60 s, a rate of 1 turns about 0.22 degrees at full share.
  float t = std::pow(dt, static_cast<float>(power)) * assist_.share(*this);
  if constexpr (R.parent_yaw) {
    if (SceneObject* parent = camParent.get()) turn(parent->transform(), {0, -gy * r.y * t, 0}, false);
    turn(transform(), {-gx * r.x * t, 0, 0}, clear_roll);
  } else if constexpr (R.second_turn) {
    turn(transform(), {-gx * r.x * t, -gy * r.y * t, 0}, false);
    // Roll is cleared after this last turn only. Gyr_E3 turns by gains 11 and 1, then 1 and 11,
    // about 12 on each axis in total.
    turn(transform(), {-gy * r.x * t, -gx * r.y * t, 0}, clear_roll);
  } else {
    turn(transform(), {-gx * r.x * t, -gy * r.y * t, 0}, clear_roll);
  }
}

template <ClassName N>
[[gnu::used]] void OffsetAimer<N>::take_offsets() {
  Gyroscope& g = game().input().gyro();
  g.enabled = true;
  assist_.attach(*this);
  g.update_interval = kOffsetUpdateInterval;
  Vec3 r = g.rotation_rate_unbiased;
  if (!sound_rate(*this, r)) return;
  // The casts drop the fraction toward zero (1.7 gives 1, -0.9 gives 0), and the range check above
  // keeps them within int. A bad reading leaves the earlier offsets in place.
  initialOrientationX = static_cast<int>(r.x);
  initialOrientationY = static_cast<int>(r.y);
  initialOrientationZ = static_cast<int>(-r.z);
}

template <ClassName N>
[[gnu::used]] void OffsetAimer<N>::on_frame() {
  if (!has_rest_) rest_ = transform().local_rotation(), has_rest_ = true;
  if (assist_.calibration_due(*this)) {
    // Straight ahead again, with the offsets of the phone as it is held now.
    transform().set_local_rotation(rest_);
    take_offsets();
    assist_.served(*this);
  }
  Vec3 r = game().input().gyro().rotation_rate_unbiased;
  if (!sound_rate(*this, r)) return;
  r = assist_.dead_zoned(*this, r);
  float z = static_cast<float>(initialOrientationZ);
  // The offset holds the negated rate, so a steady r.z of 2 gives -2 + 2 = 0 roll.
  if constexpr (R.add_rz) z += r.z;
  float k = assist_.share(*this);
  Vec3 e{static_cast<float>(initialOrientationX) - r.x, static_cast<float>(initialOrientationY) - r.y, z};
  // An offset of 1 keeps turning the view by 1 degree a frame at full share while the phone lies
  // still.
  if (k > 0 && e != Vec3{}) turn(transform(), e * k, false);
}

SG_FAMILY(OffsetAimer, kOffsetAimers);
SG_FAMILY(RateAimer, kRateAimers);

void GyroAccel::on_first_frame() {
  Gyroscope& g = game().input().gyro();
  g.enabled = true;
  Vec3 a = g.user_acceleration;
  // One non-finite axis drops the whole sample, and the configured baseAcceleration stays.
  if (std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z)) baseAcceleration = a;
}

SG_COMPONENT(GyroAccel);

}  // namespace sg
