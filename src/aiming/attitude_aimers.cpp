/*
 * Turns the phone's attitude into an object's rotation in three ways: eased from a calibrated
 * origin, set between fixed corrections, or set with a stored yaw removed. Setup switches the
 * sensor on and attaches assist_ before the frame work uses them. A frame then keeps one order:
 * read_attitude rejects a bad reading and the pose stays, a due calibration is served, and
 * assist_.follow shapes the target before it is written.
 */
#include "aiming/attitude_aimers.hpp"

#include <cmath>

#include "platform/presentation/camera.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {
/// The attitude if it is a reading (normalized); else logs once, naming the object, and fails.
bool read_attitude(Component& c, Quat& out) {
  Quat a = c.game().input().gyro().attitude;
  if (sound_attitude(a)) {
    out = a.normalized();
    return true;
  }
  c.warn_once("attitude", "an attitude that is not a reading was ignored: the view keeps its pose");
  return false;
}
}  // namespace

// The squared length is tested, so lengths from about 0.894 to 1.095 pass. NaN fails, and so does
// an all-zero quaternion (n = 0), so read_attitude never normalizes a zero length.
bool sound_attitude(Quat q) {
  float n = dot(q, q);
  return std::isfinite(n) && std::fabs(n - 1) < 0.2f;
}

template <ClassName N>
[[gnu::used]] void CalibratedAttitude<N>::on_created() {
  game().input().gyro().enabled = true;
  assist_.attach(*this);
  start_routine(aim());
}

template <ClassName N>
[[gnu::used]] Routine CalibratedAttitude<N>::aim() {
  co_await next_frame();
  Quat a;
  while (!read_attitude(*this, a)) co_await next_frame();
  // At this same attitude the a terms cancel in target, leaving the inverse half turn about z
  // times half turns about x and y, which together are no turn.
  Rotation_Origin = a * Quat::euler(0, 0, 180);
  for (;;) {
    if (read_attitude(*this, a)) {
      if (assist_.calibration_due(*this)) {
        // Calibrated again on request: the phone's pose now is level and forward.
        Rotation_Origin = a * Quat::euler(0, 0, 180);
        assist_.reset();
        assist_.served(*this);
      }
      Quat target = Rotation_Origin.inverse() * a * Quat::euler(180, 180, 0);
      target = assist_.follow(target, assist_.share(*this));
      // At 60 frames a second an ease of 8 covers about 0.13 of the remaining gap each frame.
      transform().set_rotation(
          nlerp_clamped(transform().rotation(), target, R.ease * game().time().delta_time));
    }
    co_await next_frame();
  }
}

SG_FAMILY(CalibratedAttitude, kCalibratedAttitudes);

// ---- the plain mappers

template <ClassName N>
[[gnu::used]] Transform* AttitudeMap<N>::make_parents() {
  // Read before set_parent replaces it. For gyrosyke the chain becomes former parent,
  // camGrandParent, camParent, object; a row without names makes nothing and returns null, so the
  // object keeps its parent.
  Transform* former = transform().parent();
  Vec3 at = transform().position();
  Transform* made = nullptr;  // the innermost so far
  for (const char* name : {R.outer_parent, R.inner_parent}) {
    if (*name == '\0') continue;
    // The outer parent is a root or takes the object's place under its parent; the next goes below it.
    SceneObject* under = made ? &made->object() : (R.root_parent || !former ? nullptr : &former->object());
    SceneObject& parent = game().create_object(name, under);
    parent.transform().set_position(at);
    if (!made) outer_parent() = Handle<SceneObject>(&parent);
    made = &parent.transform();
  }
  if (made) transform().set_parent(made);
  return made;
}

template <ClassName N>
[[gnu::used]] void AttitudeMap<N>::set_up() {
  Transform* above = make_parents();
  if constexpr (R.needs_gyroscope) {
    found_gyroscope() = game().input().has_gyroscope();
    // Without a sensor the parents made above stay unturned, and on_frame returns early from then
    // on.
    if (!found_gyroscope()) {
      if constexpr (R.no_gyro_line) game().log().log("NO GYRO");
      return;
    }
  }
  if (above) above->set_euler_angles(R.parent_turn);
  if constexpr (R.state != MapperState::None) right_factor() = R.after;
  game().input().gyro().enabled = true;
  assist_.attach(*this);
  if constexpr (R.keep_awake) screen_of(game()).sleep_allowed = false;
}

template <ClassName N>
[[gnu::used]] void AttitudeMap<N>::on_frame() {
  if constexpr (R.needs_gyroscope) {
    if (!found_gyroscope()) return;
  }
  Quat before = R.before;
  if constexpr (R.touch_drag) {
    const Input& in = game().input();
    if (in.vr_enabled()) return;
    if (in.touch_count() == 1 && in.touch(0).phase == TouchPhase::Moved) {
      float dx = in.touch(0).delta_position.x;
      // A non-finite delta would spoil the running sum for good, so it is skipped. A drag of 100
      // pixels adds 20 degrees, and fmod keeps the sum small enough to stay precise.
      if (std::isfinite(dx)) dragYawDegrees = std::fmod(dragYawDegrees + dx * DRAG_RATE, 360.0f);
    }
    before = Quat::euler(0, -dragYawDegrees, 0) * before;
  }
  Quat a;
  if (!read_attitude(*this, a)) return;
  if constexpr (R.mirror_xy) a = Quat{-a.x, -a.y, a.z, a.w};
  Quat after = R.after;
  if constexpr (kCamParents) quatMap = a;
  if constexpr (R.state != MapperState::None) after = right_factor();
  Quat mapped = before * a * after;
  // Must come before the first write below, or the rest pose would already be a mapped one.
  if (!has_rest_) rest_ = transform().local_rotation(), has_rest_ = true;
  if (assist_.calibration_due(*this)) {
    assist_.recentre(mapped, rest_);
    assist_.served(*this);
  }
  transform().set_local_rotation(assist_.follow(mapped, assist_.share(*this)));
}

SG_FAMILY(AttitudeMap, kAttitudeMaps);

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
  if (!read_attitude(*this, a)) return;
  Quat r = Quat::euler(90, 180, 0) * (a * kHalfTurnZ);
  // Taken before the calibration is removed, so calibrating twice does not add up: with 130
  // stored, a later yaw of 150 comes out as 20.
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
