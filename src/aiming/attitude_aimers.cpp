#include "aiming/attitude_aimers.hpp"

#include <cmath>

#include "aiming/touch_look.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {
/// The attitude if it is a reading (normalized); else logs once, naming the object, and fails.
bool read_attitude(Component& c, Quat& out, bool& told) {
  Quat a = c.game().input().gyro().attitude;
  if (sound_attitude(a)) {
    out = a.normalized();
    return true;
  }
  if (!told)
    c.game().log().log("gyroscope aimer on '" + c.object().path() +
                       "': an attitude that is not a reading was ignored: the view keeps its pose");
  told = true;
  return false;
}
}  // namespace

bool sound_attitude(Quat q) {
  float n = dot(q, q);
  return std::isfinite(n) && std::fabs(n - 1) < 0.2f;
}

template <const CalibratedAttitudeRow& R>
void CalibratedAttitude<R>::on_created() {
  game().input().gyro().enabled = true;
  start_routine(aim());
}

template <const CalibratedAttitudeRow& R>
Routine CalibratedAttitude<R>::aim() {
  co_await next_frame();
  Quat a;
  while (!read_attitude(*this, a, told_)) co_await next_frame();
  Rotation_Origin = a * Quat::euler(0, 0, 180);
  for (;;) {
    if (read_attitude(*this, a, told_)) {
      Quat target = Rotation_Origin.inverse() * a * Quat::euler(180, 180, 0);
      transform().set_rotation(
          nlerp_clamped(transform().rotation(), target, R.ease * game().time().delta_time));
    }
    co_await next_frame();
  }
}

SG_FAMILY_COMPONENT(Gyro_8, CalibratedAttitude, Gyro_8_row);
SG_FAMILY_COMPONENT(Main_Script, CalibratedAttitude, Main_Script_row);

void RotateWithGyro::on_first_frame() { game().input().gyro().enabled = true; }

void RotateWithGyro::on_frame() {
  Quat a;
  if (!read_attitude(*this, a, told_)) return;
  transform().set_local_rotation(Quat::euler(90, 0, 0) * Quat{-a.x, -a.y, a.z, a.w});
}

SG_COMPONENT(RotateWithGyro);

}  // namespace sg
