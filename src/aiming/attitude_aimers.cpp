#include "aiming/attitude_aimers.hpp"

#include <cmath>

#include "platform/presentation/camera.hpp"
#include "platform/presentation/gui.hpp"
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
  assist_.attach(*this);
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
      if (assist_.calibration_due(*this)) {
        // Calibrated again on request: the phone's pose now is level and forward.
        Rotation_Origin = a * Quat::euler(0, 0, 180);
        assist_.reset();
        assist_.served(*this);
      }
      Quat target = Rotation_Origin.inverse() * a * Quat::euler(180, 180, 0);
      target = assist_.follow(target, assist_.share(*this));
      transform().set_rotation(
          nlerp_clamped(transform().rotation(), target, R.ease * game().time().delta_time));
    }
    co_await next_frame();
  }
}

SG_FAMILY_COMPONENT(Gyro_8, CalibratedAttitude, Gyro_8_row);
SG_FAMILY_COMPONENT(Main_Script, CalibratedAttitude, Main_Script_row);

// ---- the plain mappers

template <const AttitudeMapRow& R>
void AttitudeMap<R>::on_created() requires(R.parents == MapperParents::CamParents) {
  // camGrandParent takes the object's place under its parent, camParent stands between the two.
  Transform* former = transform().parent();
  Vec3 at = transform().position();
  SceneObject& grand = game().create_object("camGrandParent", former ? &former->object() : nullptr);
  grand.transform().set_position(at);
  SceneObject& parent = game().create_object("camParent", &grand);
  parent.transform().set_position(at);
  transform().set_parent(&parent.transform());
  camGrandparent = Handle<SceneObject>(&grand);
  gyroBool = game().input().has_gyroscope();
  if (!gyroBool) {
    game().log().log("NO GYRO");
    return;
  }
  game().input().gyro().enabled = true;
  assist_.attach(*this);
  parent.transform().set_euler_angles({90, 0, 0});
  quatMult = Quat{0, 0, 1, 0};
  screen_of(game()).sleep_allowed = false;
}

template <const AttitudeMapRow& R>
void AttitudeMap<R>::on_first_frame() {
  if constexpr (kParents) return;  // set up when created
  if constexpr (kContainer) {
    SceneObject& box = game().create_object("Camera Container");
    box.transform().set_position(transform().position());
    transform().set_parent(&box.transform());
    cameraContainer = Handle<SceneObject>(&box);
    if (!game().input().has_gyroscope()) return;
    gyroEnabled = true;
    box.transform().set_euler_angles({90, 90, 0});
    rot = Quat{0, 0, 1, 0};
  }
  game().input().gyro().enabled = true;
  assist_.attach(*this);
}

template <const AttitudeMapRow& R>
void AttitudeMap<R>::on_frame() {
  if constexpr (kParents) {
    if (!gyroBool) return;
  }
  if constexpr (kContainer) {
    if (!gyroEnabled) return;
  }
  Quat before = R.before;
  if constexpr (R.touch_drag) {
    const Input& in = game().input();
    if (in.vr_enabled()) return;
    if (in.touch_count() == 1 && in.touch(0).phase == TouchPhase::Moved) {
      float dx = in.touch(0).delta_position.x;
      if (std::isfinite(dx)) dragYawDegrees = std::fmod(dragYawDegrees + dx * DRAG_RATE, 360.0f);
    }
    before = Quat::euler(0, -dragYawDegrees, 0) * before;
  }
  Quat a;
  if (!read_attitude(*this, a, told_)) return;
  if constexpr (R.mirror_xy) a = Quat{-a.x, -a.y, a.z, a.w};
  Quat after = R.after;
  if constexpr (kParents) quatMap = a, after = quatMult;
  if constexpr (kContainer) after = rot;
  Quat mapped = before * a * after;
  if (!has_rest_) rest_ = transform().local_rotation(), has_rest_ = true;
  if (assist_.calibration_due(*this)) {
    assist_.recentre(mapped, rest_);
    assist_.served(*this);
  }
  transform().set_local_rotation(assist_.follow(mapped, assist_.share(*this)));
}

SG_FAMILY_COMPONENT(RotateWithGyro, AttitudeMap, RotateWithGyro_row);
SG_FAMILY_COMPONENT(gyrosyke, AttitudeMap, gyrosyke_row);
SG_FAMILY_COMPONENT(GyroControl_1, AttitudeMap, GyroControl_1_row);
SG_FAMILY_COMPONENT(Vr_Off, AttitudeMap, Vr_Off_row);

// ---- TurretRotation

void TurretRotation::describe(ClassBuilder<TurretRotation>& c) {
  c.action("CalibrateYAngle", &TurretRotation::CalibrateYAngle);
}

void TurretRotation::on_first_frame() {
  game().input().gyro().enabled = true;
  screen_of(game()).target_frame_rate = 60;
  assist_.attach(*this);
}

void TurretRotation::on_frame() {
  Quat a;
  if (!read_attitude(*this, a, told_)) return;
  Quat r = Quat::euler(90, 180, 0) * (a * kHalfTurnZ);
  float yaw = r.to_euler().y;
  if (std::isfinite(yaw)) appliedGyroYAngle = yaw;
  if (assist_.calibration_due(*this)) {  // a request from the settings: its own calibration
    CalibrateYAngle();
    assist_.reset();
    assist_.served(*this);
  }
  Quat turned = Quat::angle_axis(-calibrationYAngle, Vec3::up()) * r;
  transform().set_rotation(assist_.follow(turned, assist_.share(*this)));
}

void TurretRotation::on_gui() {
  if (gui_of(game()).layout_button("Calibrate", 300, 100)) CalibrateYAngle();
}

SG_COMPONENT(TurretRotation);

}  // namespace sg
