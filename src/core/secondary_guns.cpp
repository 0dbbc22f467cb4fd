#include "core/secondary_guns.hpp"

#include <cmath>

#include "platform/presentation/audio.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {
/// Spawns `t` at `at`'s pose; says once, naming the field, what is missing.
void spawn_at(Component& c, const TemplateRef& t, const char* t_field, const Handle<SceneObject>& at,
              const char* at_field) {
  SceneObject* point = at.get();
  if (t && point) {
    c.game().spawn(t, point->transform().position(), point->transform().rotation());
    return;
  }
  // One topic for both fields: the first one found missing is the one told.
  c.warn_once("spawn", std::string("no ") + (t ? at_field : t_field) + ": nothing is spawned");
}
}  // namespace

void Shoot2::on_first_frame() {
  // An infinite or NaN rate would make `nextFire` a time the clock never passes, so the gun would
  // fall silent after one shot.
  if (!std::isfinite(fireRate) || fireRate < 0) {
    game().log().log("Shoot2 on '" + object().path() + "': fireRate " + std::to_string(fireRate) +
                     " is not a number of seconds: it fires every frame the button is held");
    fireRate = 0;
  }
}

void Shoot2::on_frame() {
  double now = game().time().time;
  if (!game().input().button("Fire1") || !(now > nextFire)) return;
  nextFire = now + fireRate;
  spawn_at(*this, shot, "shot", shotSpawn, "shotSpawn");
  if (AudioSource* src = get<AudioSource>()) src->play();
}

void Shoot3::describe(ClassBuilder<Shoot3>& c) { c.action("spawnsound", &Shoot3::spawnsound); }

void Shoot3::spawnsound() { spawn_at(*this, sound, "sound", soundSpawn, "soundSpawn"); }

SG_COMPONENT(Shoot2);
SG_COMPONENT(Shoot3);

// ---- IKControlHand

namespace {
/// The weight below which a goal is left alone.
constexpr float kIkMinWeight = 0.01f;
bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(Quat q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
/// A weight that counts: a number of at least 0.01 (NaN counts as none).
bool weighty(float w) { return w >= kIkMinWeight; }
}  // namespace

void IKControlHand::on_animator_ik(int) {
  Animator* a = animator.get();
  if (!a) return;
  // The four goals share one `told_`, so only the first unusable target is logged.
  hand(*a, IkGoal::RightHand, rightHandObj.get(), ikRightHandPositionAmount, ikRightHandRotationAmount,
       "right hand");
  hand(*a, IkGoal::LeftHand, leftHandObj.get(), ikLeftHandPositionAmount, ikLeftHandRotationAmount,
       "left hand");
  elbow(*a, IkHint::RightElbow, rightElbowObj.get(), ikRightElbowPositionAmount, "right elbow");
  elbow(*a, IkHint::LeftElbow, leftElbowObj.get(), ikLeftElbowPositionAmount, "left elbow");
}

void IKControlHand::hand(Animator& a, IkGoal g, SceneObject* target, float position, float rotation,
                         const char* side) {
  // Either weight is enough to go on, and then both are written: with position 1 and rotation
  // 0.005 the animator gets both.
  if (!weighty(position) && !weighty(rotation)) return;
  if (!target) return tell(side);
  Vec3 p = target->transform().position();
  Quat q = target->transform().rotation();
  // Everything is checked before the first setter runs, so a goal is updated whole or left alone.
  // The weights need their own test because infinity passes `weighty`, and a NaN can come along
  // with a good partner.
  if (!finite(p) || !finite(q) || !std::isfinite(position) || !std::isfinite(rotation)) return tell(side);
  a.set_ik_position_weight(g, position);
  a.set_ik_rotation_weight(g, rotation);
  a.set_ik_position(g, p);
  a.set_ik_rotation(g, q);
}

void IKControlHand::elbow(Animator& a, IkHint h, SceneObject* target, float weight, const char* side) {
  if (!weighty(weight)) return;
  if (!target) return tell(side);
  Vec3 p = target->transform().position();
  if (!finite(p) || !std::isfinite(weight)) return tell(side);
  a.set_ik_hint_position_weight(h, weight);
  a.set_ik_hint_position(h, p);
}

void IKControlHand::tell(const char* what) {
  // One topic for the four goals: the first one found without a target is the one told.
  warn_once("target",
            std::string("the ") + what +
                " has a weight but no target (unset, destroyed or not a number): that goal keeps its "
                "last weight and place");
}

SG_COMPONENT(IKControlHand);

}  // namespace sg
