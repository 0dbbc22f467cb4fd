#include "aiming/rate_aimers.hpp"

#include <cmath>

#include "platform/kits/touch/touch_input.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {
bool finite(Quat q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }
}  // namespace

template <const RateAimerRow& R>
void RateAimer<R>::switch_on() {
  game().input().gyro().enabled = true;
}

template <const RateAimerRow& R>
float RateAimer<R>::gain() const {
  if constexpr (R.fine_gain > 0) {
    if (touch_input_of(game()).button(1)) return R.fine_gain;
  }
  if constexpr (R.gain_field == GyroGainField::gSpeed) return gSpeed;
  if constexpr (R.gain_field == GyroGainField::gyrorotationSpeed) return gyrorotationSpeed;
  return R.gain_x;
}

template <const RateAimerRow& R>
void RateAimer<R>::on_frame() {
  float gx = R.gain_x, gy = R.gain_y;
  if constexpr (kVariableGain) gx = gy = gain();
  step(game().time().delta_time, R.dt_power, gx, gy, R.clear_roll);
}

template <const RateAimerRow& R>
void RateAimer<R>::on_physics_step() requires(R.physics_dt3) {
  step(game().time().physics_step, 3, 1, 1, true);
}

template <const RateAimerRow& R>
void RateAimer<R>::step(float dt, int power, float gx, float gy, bool clear_roll) {
  const Gyroscope& g = game().input().gyro();
  Vec3 r = R.rate == GyroRate::Raw ? g.rotation_rate : g.rotation_rate_unbiased;
  bool sound = std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z) && std::fabs(r.x) <= kMaxGyroRate &&
               std::fabs(r.y) <= kMaxGyroRate && std::fabs(r.z) <= kMaxGyroRate;
  if (!sound) {
    if (!told_)
      game().log().log("gyroscope aimer on '" + object().path() +
                       "': a rotation rate that is not a reading was ignored: the view keeps its pose");
    told_ = true;
    return;
  }
  float t = std::pow(dt, static_cast<float>(power));
  Transform& tr = transform();
  Quat before = tr.local_rotation();
  tr.rotate(Vec3{-gx * r.x * t, -gy * r.y * t, 0});
  if constexpr (R.second_turn) tr.rotate(Vec3{-gy * r.x * t, -gx * r.y * t, 0});
  if (clear_roll) {
    Vec3 e = tr.local_euler_angles();
    tr.set_local_euler_angles({e.x, e.y, 0});
  }
  if (!finite(tr.local_rotation())) tr.set_local_rotation(before);
}

SG_FAMILY_COMPONENT(Gyro_, RateAimer, Gyro__row);
SG_FAMILY_COMPONENT(Gyro_6, RateAimer, Gyro_6_row);
SG_FAMILY_COMPONENT(Gyro_1, RateAimer, Gyro_1_row);
SG_FAMILY_COMPONENT(Gyro_2, RateAimer, Gyro_2_row);
SG_FAMILY_COMPONENT(Gyro_R, RateAimer, Gyro_R_row);
SG_FAMILY_COMPONENT(Gyr_E2, RateAimer, Gyr_E2_row);
SG_FAMILY_COMPONENT(Gyr_E3, RateAimer, Gyr_E3_row);
SG_FAMILY_COMPONENT(Gyr_E4, RateAimer, Gyr_E4_row);
SG_FAMILY_COMPONENT(Gyr_Aim, RateAimer, Gyr_Aim_row);
SG_FAMILY_COMPONENT(GyroAim, RateAimer, GyroAim_row);
SG_FAMILY_COMPONENT(GyroScope_, RateAimer, GyroScope__row);
SG_FAMILY_COMPONENT(G_Scope, RateAimer, G_Scope_row);
SG_FAMILY_COMPONENT(G_Scope2, RateAimer, G_Scope2_row);

}  // namespace sg
