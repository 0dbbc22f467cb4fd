/*
 * Turns scene objects by setting their rotation, at once or in steps. The look-ats and the eased
 * turn take their goal from look_from_to and leave the rotation alone when it fails or the target
 * is gone. The dial needs a press before its drag, because the press stores the offset that the
 * drag subtracts. The delayed look-at works through overlapping routines that share readynow,
 * while the eased turn carries its progress between frames in fields.
 */
#include "aiming/turners.hpp"

#include <cmath>

#include "platform/presentation/camera.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {
/// What a turner whose target is gone logs (once): it keeps its pose meanwhile.
constexpr const char* kNoTarget = "no target (unset or destroyed): it keeps its rotation";
}  // namespace

// ---- rotate, rotateme_

void rotate::describe(ClassBuilder<rotate>& c) { c.action("resetme", &rotate::resetme); }

void rotate::resetme() {
  SceneObject* t = target.get();
  Quat look;
  if (!t || !look_from_to(transform().position(), t->transform().position(), look)) return;
  if (!std::isfinite(speed)) return;
  transform().set_rotation(nlerp_clamped(transform().rotation(), look, speed));
}

void rotateme_::describe(ClassBuilder<rotateme_>& c) { c.action("resetme", &rotateme_::resetme); }

// ---- rotate_ (the dial)

bool rotate_::pointer_angle(Vec2 p, float& degrees) const {
  Camera* cam = main_camera(game());
  if (!cam) return false;
  Vec3 s = cam->world_to_screen(transform().position());
  degrees = std::atan2(p.y - s.y, p.x - s.x) * kRad2Deg;
  return std::isfinite(degrees);
}

void rotate_::on_pointer_down(const PointerEvent& e) {
  float a;
  if (!pointer_angle(e.position, a)) return;
  Vec3 r = transform().right();
  // Keeps the object from jumping to the finger: with the right axis at 30 degrees and a press at
  // 50, 20 is stored, so a drag to 80 sets 60.
  baseAngle = a - std::atan2(r.y, r.x) * kRad2Deg;
}

void rotate_::on_pointer_drag(const PointerEvent& e) {
  float a;
  if (!pointer_angle(e.position, a)) return;
  transform().set_rotation(Quat::angle_axis(a - baseAngle, Vec3::forward()));
}

// ---- rotate_xyz

void rotate_xyz::on_pointer_drag(const PointerEvent&) {
  const Input& in = game().input();
  float dx = in.axis("Mouse X"), dy = in.axis("Mouse Y");
  if (!std::isfinite(dx) || !std::isfinite(dy)) return;
  Vec3 p = transform().position();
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
  // A target straight above or below coincides with the own position once levelled, so the
  // rotation stays as it is.
  if (look_from_to(own, {tp.x, own.y, tp.z}, look)) transform().set_rotation(look);
}

// ---- the delayed look-ats

template <ClassName N>
[[gnu::used]] Routine DelayedLook<N>::turn() {
  co_await seconds(1.0f);
  // Stops on_frame from starting more routines; those begun during the past second still wake in
  // turn and take their own step.
  readynow = false;
  if (SceneObject* t = target.get()) {
    Vec3 own = transform().position(), tp = t->transform().position();
    Quat look;
    // A fraction of the angle still left: 0.1 with a 0.02 s frame gives 0.002.
    float f = rotSpeed * game().time().delta_time;
    if (look_from_to(own, {tp.x, own.y, tp.z}, look) && std::isfinite(f))
      transform().set_rotation(slerp(transform().rotation(), look, f));
  } else {
    warn_once("target", kNoTarget);
  }
  co_await seconds(R.pause);
  readynow = true;
}

SG_FAMILY(DelayedLook, kDelayedLooks);

// ---- the eased turns

template <ClassName N>
[[gnu::used]] void EasedTurn<N>::on_frame() {
  if (game().input().key_down("Space")) {
    SceneObject* t = target.get();
    Vec3 own = transform().position();
    Vec3 tp = t ? t->transform().position() : own;
    if constexpr (R.level) tp.y = own.y;
    Quat look;
    if (t && look_from_to(own, tp, look)) {
      targetRotation = look;
      rotating = true;
      rotationTime = 0;
    } else if (!t) {
      warn_once("target", kNoTarget);
    }
  }
  if (!rotating) return;
  float step = game().time().delta_time * speed;
  if (std::isfinite(step)) rotationTime += step;
  // The factor applies to the rotation reached so far, not the one at the key press, so the turn
  // closes in faster than rotationTime grows. Past 1 the clamp lands it on targetRotation before
  // rotating is cleared.
  transform().set_rotation(nlerp_clamped(transform().rotation(), targetRotation, rotationTime));
  if (rotationTime > 1) rotating = false;
}

SG_FAMILY(EasedTurn, kEasedTurns);

SG_COMPONENT(rotate);
SG_COMPONENT(rotate_);
SG_COMPONENT(rotate_xyz);
SG_COMPONENT(rotateme_);
SG_COMPONENT(Transform_rotation3);

}  // namespace sg
