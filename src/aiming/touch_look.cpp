/*
 * Turns objects toward targets or after the pointer, and moves others back and forth between two
 * points. The look-at classes share look_from_to, which refuses a direction too short or not
 * finite, so they keep their rotation in that case. nlerp_clamped does the blending for the eased
 * turns and for resetme, and ping_pong turns a running clock into a position along the path.
 * Targets are held by handle and looked up at each use, because they may be destroyed meanwhile.
 */
#include "aiming/touch_look.hpp"

#include <algorithm>
#include <cmath>

#include "platform/presentation/camera.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {
constexpr float kRadToDeg = 57.29578f;
/// Below this squared distance two points count as one (no direction to look along).
constexpr float kSamePoint = 1e-10f;

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

/// Logs once per component that its target is gone: it keeps its pose meanwhile.
void tell_missing_target(Component& c, const char* cls, bool& told) {
  if (told) return;
  told = true;
  c.game().log().log(std::string(cls) + " on '" + c.object().path() +
                     "': no target (unset or destroyed): it keeps its rotation");
}
}  // namespace

Quat nlerp_clamped(Quat a, Quat b, float t) {
  // std::clamp lets a NaN through, so a factor that may not be finite has to be tested by the
  // caller, as resetme and EasedTurn do.
  t = std::clamp(t, 0.0f, 1.0f);
  // A quaternion and its negative are the same rotation; flipping one when the dot product is
  // negative makes the blend take the shorter way.
  if (dot(a, b) < 0) b = Quat{-b.x, -b.y, -b.z, -b.w};
  return Quat{lerp(a.x, b.x, t), lerp(a.y, b.y, t), lerp(a.z, b.z, t), lerp(a.w, b.w, t)}.normalized();
}

bool look_from_to(Vec3 from, Vec3 to, Quat& out) {
  Vec3 d = to - from;
  // On failure out is left untouched, so it may be used only after a true result.
  if (!finite(d) || d.sqr_length() < kSamePoint) return false;
  out = Quat::look_rotation(d);
  return true;
}

float ping_pong(double t, float length) {
  if (length <= 0 || !std::isfinite(t)) return 0;
  // Folds time into one round trip. With length 1, 0.25 gives 0.25, 1.25 gives 0.75 on the way
  // back, and -0.25 becomes 1.75 and gives 0.25.
  double r = std::fmod(t, 2.0 * length);
  if (r < 0) r += 2.0 * length;
  return static_cast<float>(length - std::fabs(r - length));
}

// ---- rotate, rotateme_

void rotate::describe(ClassBuilder<rotate>& c) { c.action("resetme", &rotate::resetme); }

void rotate::resetme() {
  SceneObject* t = target.get();
  Quat look;
  if (!t || !look_from_to(transform().position(), t->transform().position(), look)) return;
  if (!std::isfinite(speed)) return;
  // Here speed is the share of the way covered per call, without frame time: 0.25 turns a quarter
  // of the way, 1 or more faces the target at once.
  transform().set_rotation(nlerp_clamped(transform().rotation(), look, speed));
}

void rotateme_::describe(ClassBuilder<rotateme_>& c) { c.action("resetme", &rotateme_::resetme); }

// ---- rotate_ (the dial)

bool rotate_::pointer_angle(Vec2 p, float& degrees) const {
  Camera* cam = main_camera(game());
  if (!cam) return false;
  Vec3 s = cam->world_to_screen(transform().position());
  degrees = std::atan2(p.y - s.y, p.x - s.x) * kRadToDeg;
  return std::isfinite(degrees);
}

void rotate_::on_pointer_down(const PointerEvent& e) {
  float a;
  if (!pointer_angle(e.position, a)) return;
  Vec3 r = transform().right();
  // Stores the pointer's lead over the object's right axis, so the dial does not jump when
  // grabbed: pressed at 90 degrees with the axis at 30, the base is 60, and dragging to 120 sets
  // 60.
  baseAngle = a - std::atan2(r.y, r.x) * kRadToDeg;
}

void rotate_::on_pointer_drag(const PointerEvent& e) {
  float a;
  if (!pointer_angle(e.position, a)) return;
  // Sets the whole rotation, so a tilt about x or y is lost.
  transform().set_rotation(Quat::angle_axis(a - baseAngle, Vec3::forward()));
}

// ---- rotate_xyz

void rotate_xyz::on_pointer_drag(const PointerEvent&) {
  const Input& in = game().input();
  float dx = in.axis("Mouse X"), dy = in.axis("Mouse Y");
  if (!std::isfinite(dx) || !std::isfinite(dy)) return;
  Vec3 p = transform().position();
  // Both turns use world axes through the object's own position, so it stays in place; yaw comes
  // first, and the order affects the result.
  transform().rotate_around(p, Vec3::up(), -dx * rotSpeed);
  transform().rotate_around(p, Vec3::right(), dy * rotSpeed);
}

// ---- Transform_rotation3

void Transform_rotation3::on_first_frame() {
  target = Handle<SceneObject>(game().find("Transform"));
  if (!target)
    game().log().log("Transform_rotation3 on '" + object().path() +
                     "': the scene has no object named \"Transform\": it keeps its rotation");
}

void Transform_rotation3::on_frame() {
  SceneObject* t = target.get();
  if (!t) return;
  Vec3 own = transform().position(), tp = t->transform().position();
  Quat look;
  // The target is taken at the object's own height, so this only yaws. A target straight above or
  // below leaves no direction, and the rotation stays.
  if (look_from_to(own, {tp.x, own.y, tp.z}, look)) transform().set_rotation(look);
}

// ---- the delayed look-ats

template <const DelayedLookRow& R>
Routine DelayedLook<R>::turn() {
  co_await seconds(1.0f);
  readynow = false;
  if (SceneObject* t = target.get()) {
    Vec3 own = transform().position(), tp = t->transform().position();
    Quat look;
    // One run makes a single step, sized by the current frame: rotSpeed 10 at 0.02 s covers a
    // fifth of the way.
    float f = rotSpeed * game().time().delta_time;
    if (look_from_to(own, {tp.x, own.y, tp.z}, look) && std::isfinite(f))
      transform().set_rotation(slerp(transform().rotation(), look, f));
  } else {
    tell_missing_target(*this, "SmoothlookatDelay", told_);
  }
  // Reached with or without a target, so readynow always becomes true again after the pause.
  co_await seconds(R.pause);
  readynow = true;
}

SG_FAMILY_COMPONENT(SmoothlookatDelay, DelayedLook, SmoothlookatDelay_row);
SG_FAMILY_COMPONENT(SmoothlookatDelay2, DelayedLook, SmoothlookatDelay2_row);

// ---- the eased turns

template <const EasedTurnRow& R>
void EasedTurn<R>::on_frame() {
  if (game().input().key_down("Space")) {
    SceneObject* t = target.get();
    Vec3 own = transform().position();
    Vec3 tp = t ? t->transform().position() : own;
    if constexpr (R.level) tp.y = own.y;
    Quat look;
    if (t && look_from_to(own, tp, look)) {
      // The direction is fixed at the key press; a target that moves later is not followed until
      // the next press, which also restarts the easing.
      targetRotation = look;
      rotating = true;
      rotationTime = 0;
    } else if (!t) {
      tell_missing_target(*this, R.level ? "LerpRotation_" : "LerpRotation", told_);
    }
  }
  if (!rotating) return;
  float step = game().time().delta_time * speed;
  if (std::isfinite(step)) rotationTime += step;
  // Blends from the current rotation, not the starting one, so the turn speeds up: with steps of
  // 0.1 the part left is 0.9, then 0.72, then 0.504.
  transform().set_rotation(nlerp_clamped(transform().rotation(), targetRotation, rotationTime));
  // Tested after the rotation is set, so the last frame uses the clamped factor 1 and ends exactly
  // on the target.
  if (rotationTime > 1) rotating = false;
}

SG_FAMILY_COMPONENT(LerpRotation, EasedTurn, LerpRotation_row);
SG_FAMILY_COMPONENT(LerpRotation_, EasedTurn, LerpRotation__row);

// ---- the ping-pong movers

template <const PingPongRow& R>
void PingPongMover<R>::on_physics_step() requires(R.physics) {
  // The position comes from the clock and is not accumulated, so it cannot drift: at speed 0.5 the
  // way to pointB takes 2 s and the way back 2 s more.
  transform().set_position(lerp(pointA, pointB, ping_pong(game().time().physics_time * speed, 1)));
}

template <const PingPongRow& R>
void PingPongMover<R>::on_frame() requires(!R.physics) {
  transform().set_local_position(lerp(pointA, pointB, ping_pong(game().time().time * speed, 1)));
}

SG_FAMILY_COMPONENT(Lerprr, PingPongMover, Lerprr_row);
SG_FAMILY_COMPONENT(LerprrLocal, PingPongMover, LerprrLocal_row);

SG_COMPONENT(rotate);
SG_COMPONENT(rotate_);
SG_COMPONENT(rotate_xyz);
SG_COMPONENT(rotateme_);
SG_COMPONENT(Transform_rotation3);

}  // namespace sg
