#include "core/bullet.hpp"

#include <set>

#include "platform/runtime/game.hpp"

namespace sg {

namespace {
/// How far a miss effect stands off the surface it marks, units (keeps it out of the wall).
constexpr float kMissEffectStandOff = 0.01f;
/// A homing bullet's blast has no destroy time of its own: its template removes itself.
constexpr std::optional<float> kBlastStays = std::nullopt;

/// Bullet objects already reported for a configuration problem (one line each, not one per shot).
struct BulletConfigReports {
  std::set<std::string> reported;
};
}  // namespace

template <const BulletRow& R>
void Bullet<R>::describe(ClassBuilder<Bullet>& c) {
  c.action("SetAsHoming", &Bullet::SetAsHoming).action("SetDistToDetonate", &Bullet::SetDistToDetonate);
}

template <const BulletRow& R>
void Bullet<R>::on_created() {
  myTransform = &transform();
  physics_ = &physics_of(game());  // looked up once: a thousand bullets ask every frame
  if (layerMask.empty() &&
      game().template shared<BulletConfigReports>().reported.insert(object().name()).second)
    game().log().log(std::string(class_info().name) + " on '" + object().name() +
                     "': the layer mask (layerMask) is empty, so its bullets hit nothing");
  // The first step runs inside the spawn, so it follows the spawn rotation; a direction the
  // shooter sets afterwards takes over from the next frame.
  step(game().time().delta_time);
  start_routine(lifetime_routine());
}

template <const BulletRow& R>
void Bullet<R>::SetAsHoming(SceneObject* t) {
  target = Handle<SceneObject>(t);
  minDistToDetonateSqr = minDistToDetonate * minDistToDetonate;
}

template <const BulletRow& R>
void Bullet<R>::on_frame() {
  step(game().time().delta_time);
}

template <const BulletRow& R>
inline void Bullet<R>::step(float dt) {
  // The path of every frame of every bullet in flight: kept short, the hit and homing are apart.
  Transform& me = *myTransform;
  const float length = speed * dt;
  const Vec3 from = me.position(), ahead = me.forward();
  // The bullet moves on before its path is tested, so the write is done while the ray is cast; a
  // hit moves it back to the point hit. One that carries a collider moves after the test, so that
  // the ray never meets it.
  const bool carries_collider = me.moves_physics();
  if (!carries_collider) me.set_position(from + ahead * length);
  // A paused frame (length 0) tests nothing: the bullet waits where it is.
  bool struck = false;
  if (length > 0 && !layerMask.empty())
    if (std::optional<RaycastHit> found = physics_->raycast(from, ahead, length, layerMask.bits)) {
      strike(*found);
      struck = true;
    }
  if (carries_collider && !struck) me.set_position(from + ahead * length);
  if (target) home(dt);
}

template <const BulletRow& R>
void Bullet<R>::strike(const RaycastHit& found) {
  hit = found;
  myTransform->set_position(found.point);
  if (auto& hook = game().template shared<BulletEvents>().hit) hook(*this, found);
  start_routine(damage_routine());
}

template <const BulletRow& R>
void Bullet<R>::home(float dt) {
  SceneObject* homing = target.get();
  if (!homing) return;
  Transform& me = *myTransform;
  Vec3 to_target = homing->transform().position() - me.position();
  targetRotation = Quat::look_rotation(to_target);
  me.set_rotation(slerp(me.rotation(), targetRotation, homingTrackingSpeed * dt));
  if (to_target.sqr_length() < minDistToDetonateSqr) {
    spawn_effect(hitEffect, me.position(), me.rotation(), kBlastStays);
    game().destroy(object());
  }
}

template <const BulletRow& R>
void Bullet<R>::spawn_effect(const TemplateRef& effect, Vec3 at, Quat rotation,
                             std::optional<float> lifetime) {
  SceneObject* fx = game().spawn(effect, at, rotation);
  // A destroy time of 0 or less (or not a number) goes at the end of this frame.
  if (fx && lifetime) game().destroy(*fx, *lifetime > 0 ? *lifetime : 0);
}

template <const BulletRow& R>
void Bullet<R>::impact_effects(const RaycastHit& h) {
  const SceneObject& struck = h.transform->object();
  Quat rot = myTransform->rotation();
  if constexpr (R.effects == BulletEffects::HitOrMiss) {
    if (struck.compare_tag(tag_name_(hitEffectTag)) && hitEffect)
      spawn_effect(hitEffect, h.point, rot, hitEffectDestroyTime);
    else if (missEffect)
      spawn_effect(missEffect, h.point + h.normal * kMissEffectStandOff, Quat::look_rotation(h.normal),
                   missEffectDestroyTime);
  } else {
    if (struck.compare_tag(tag_name_(hitEffectTag)) && hitEffect)
      spawn_effect(hitEffect, h.point, rot, hitEffectDestroyTime);
    if (struck.compare_tag(tag2_name_(hitEffect2Tag)) && hitEffect2)
      spawn_effect(hitEffect2, h.point, rot, hitEffectDestroyTime);
  }
}

template <const BulletRow& R>
Routine Bullet<R>::damage_routine() {
  RaycastHit h = *hit;
  hit_body_ = Handle<RigidBody>(h.rigidbody);
  // Only the object that owns the collider hears it, not its parents.
  const Name message = message_name_(R.named_message ? std::string_view(damageMethodName) : "Damage");
  h.collider->object().send_message(message, damage);
  impact_effects(h);
  set_enabled(false);
  co_await next_frame();

  if (RigidBody* body = hit_body_.get())
    body->add_force_at_position(myTransform->forward() * bulletForce, h.point, ForceMode::Impulse);
  game().destroy(object(), timeToDestroyAfterHitting);
}

template <const BulletRow& R>
Routine Bullet<R>::lifetime_routine() {
  co_await seconds(maxLifeTime);
  if (target) spawn_effect(hitEffect, myTransform->position(), myTransform->rotation(), kBlastStays);
  game().destroy(object());
}

// One line per class: its name and its row.
SG_FAMILY_COMPONENT(BulletScript1, Bullet, BulletScript1_row);
SG_FAMILY_COMPONENT(BulletScript_r, Bullet, BulletScript_r_row);

}  // namespace sg
