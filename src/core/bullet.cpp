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

template <ClassName N>
[[gnu::used]] void Bullet<N>::describe(ClassBuilder<Bullet>& c) {
  c.action("SetAsHoming", &Bullet::SetAsHoming).action("SetDistToDetonate", &Bullet::SetDistToDetonate);
}

template <ClassName N>
[[gnu::used]] void Bullet<N>::on_created() {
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

template <ClassName N>
[[gnu::used]] void Bullet<N>::SetAsHoming(SceneObject* t) {
  target = Handle<SceneObject>(t);
  minDistToDetonateSqr = minDistToDetonate * minDistToDetonate;
}

template <ClassName N>
[[gnu::used]] void Bullet<N>::on_frame() {
  step(game().time().delta_time);
}

template <ClassName N>
[[gnu::used]] void Bullet<N>::on_frame_run(MomentRun& run) {
  // What on_frame of each bullet in turn does, with the rays of plain flights cast together, so
  // that the physics world's tree stays in the cache from one to the next. A plain flight is a
  // bullet at the root with nothing below it, nothing physics mirrors and no homing target: its
  // move changes nothing another bullet reads. So the plain flights ahead are moved on first, as
  // each would move in its turn (before its path is tested), and then their rays are cast in
  // order up to the first that hits. Those after the one hit are put back where they were, exactly,
  // before it strikes, and go on from there afterwards, as they stand then. Anything else steps
  // on its own in its turn. The same rays are cast in the same order, and every move and strike
  // happens where on_frame would make it.
  struct Path {
    Transform* me;  // null: an empty place
    Vec3 from, ahead;
    float length;
    uint32_t mask;  // 0: no ray is cast
  };
  constexpr size_t kStretch = 64;  // flights moved ahead at most
  Path paths[kStretch];
  const size_t size = run.size();
  for (size_t i = 0; i < size;) {
    // 1. The plain flights from here on move, up to one that is not plain.
    size_t end = i;
    float dt = 0;
    Physics* physics = nullptr;
    for (; end < size && end - i < kStretch; ++end) {
      Path& p = paths[end - i];
      Bullet* b = run.get<Bullet>(end);
      p.me = b ? b->myTransform : nullptr;
      if (!b) continue;
      Transform& me = *p.me;
      if (!me.moves_alone() || b->target) break;
      if (!physics) physics = b->physics_, dt = b->game().time().delta_time;
      p.from = me.position();
      p.ahead = me.forward();
      p.length = b->speed * dt;
      p.mask = p.length > 0 ? b->layerMask.bits : 0;
      me.set_position(p.from + p.ahead * p.length);
    }
    if (end == i) {  // not a plain flight: on its own
      if (Bullet* b = run.get<Bullet>(i)) b->on_frame();
      ++i;
      continue;
    }
    // 2. Their rays, in order, up to the first that hits.
    size_t struck = end;
    std::optional<RaycastHit> found;
    for (size_t k = i; k < end; ++k)
      if (const Path& p = paths[k - i]; p.me && p.mask)
        // Only a hit is copied: the miss reads nothing of the answer but its flag.
        if (std::optional<RaycastHit> h = physics->raycast(p.from, p.ahead, p.length, p.mask)) {
          found = *h;
          struck = k;
          break;
        }
    if (struck == end) {
      i = end;
      continue;
    }
    // 3. The flights after the one hit have not had their turn yet: back where they were (last
    // first, so that two on one transform come back right), then the strike.
    for (size_t k = end; k-- > struck + 1;)
      if (const Path& p = paths[k - i]; p.me) p.me->set_position(p.from);
    Bullet* b = run.get<Bullet>(struck);
    b->strike(*found);
    if (b->target) b->home(dt);
    i = struck + 1;
  }
}

template <ClassName N>
[[gnu::used]] inline void Bullet<N>::step(float dt) {
  // One bullet's frame on its own (the step inside the spawn, and in a run a bullet that is not a
  // plain flight): kept short, the hit and homing are apart.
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

template <ClassName N>
[[gnu::used]] void Bullet<N>::strike(const RaycastHit& found) {
  hit = found;
  myTransform->set_position(found.point);
  if (auto& hook = game().template shared<BulletEvents>().hit) hook(*this, found);
  start_routine(damage_routine());
}

template <ClassName N>
[[gnu::used]] void Bullet<N>::home(float dt) {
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

template <ClassName N>
[[gnu::used]] void Bullet<N>::spawn_effect(const TemplateRef& effect, Vec3 at, Quat rotation,
                                           std::optional<float> lifetime) {
  SceneObject* fx = game().spawn(effect, at, rotation);
  // A destroy time of 0 or less (or not a number) goes at the end of this frame.
  if (fx && lifetime) game().destroy(*fx, *lifetime > 0 ? *lifetime : 0);
}

template <ClassName N>
[[gnu::used]] void Bullet<N>::impact_effects(const RaycastHit& h) {
  const SceneObject& struck = h.transform->object();
  Quat rot = myTransform->rotation();
  if (struck.compare_tag(tag_name_(hitEffectTag)) && hitEffect) {
    spawn_effect(hitEffect, h.point, rot, hitEffectDestroyTime);
  } else if constexpr (R.miss_effect) {
    if (missEffect)
      spawn_effect(missEffect, h.point + h.normal * kMissEffectStandOff, Quat::look_rotation(h.normal),
                   missEffectDestroyTime);
  }
  if constexpr (R.second_effect)
    if (struck.compare_tag(tag2_name_(hitEffect2Tag)) && hitEffect2)
      spawn_effect(hitEffect2, h.point, rot, hitEffectDestroyTime);
}

template <ClassName N>
[[gnu::used]] Routine Bullet<N>::damage_routine() {
  RaycastHit h = *hit;
  hit_body_ = Handle<RigidBody>(h.rigidbody);
  // Only the object that owns the collider hears it, not its parents.
  const Name message = message_name_(R.named_message ? std::string_view(damageMethodName) : kDamageMessage);
  h.collider->object().send_message(message, damage);
  impact_effects(h);
  set_enabled(false);
  co_await next_frame();

  if (RigidBody* body = hit_body_.get())
    body->add_force_at_position(myTransform->forward() * bulletForce, h.point, ForceMode::Impulse);
  game().destroy(object(), timeToDestroyAfterHitting);
}

template <ClassName N>
[[gnu::used]] Routine Bullet<N>::lifetime_routine() {
  co_await seconds(maxLifeTime);
  if (target) spawn_effect(hitEffect, myTransform->position(), myTransform->rotation(), kBlastStays);
  game().destroy(object());
}

SG_FAMILY(Bullet, kBullets);

}  // namespace sg
