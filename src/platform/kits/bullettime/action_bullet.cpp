#include "platform/kits/bullettime/action_bullet.hpp"

#include <algorithm>

#include "platform/kits/bullettime/action_preset.hpp"
#include "platform/kits/bullettime/bullet_hitter.hpp"
#include "platform/kits/pool/object_pool.hpp"
#include "platform/physics/bullet_events.hpp"
#include "platform/physics/rigid_body.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {
/// Step of the simulated arc that a bullet under gravity walks on its first frame, seconds.
constexpr float kArcStep = 0.02f;
/// Seconds before a flow effect goes back to the pool once its bullet is spent.
constexpr float kFlowLinger = 0.5f;
/// A hit this close to the start of a step, on the collider struck last, is the same impact, units.
constexpr float kSameImpact = 1e-3f;

/// The hit reaction on the object that owns the hit collider (never one of its parents), or null.
BulletHitter* reaction_of(const RaycastHit& h) {
  return h.collider ? h.collider->object().get<BulletHitter>() : nullptr;
}
}  // namespace

void ActionBullet::on_created() {
  // A copy from the pool comes here again: everything of the last flight starts over.
  physics_ = &physics_of(game());
  damage_name_ = Name(damageMessage);
  hit_name_ = Name(hitMessage);
  velocity = {};
  impacts = 0;
  flying = targetSeen = false;
  flow_ = Handle<SceneObject>();
  last_struck_ = nullptr;
  preset = Handle<ActionPreset>();
  if (ActionCamera* cam = action_camera_of(game()))
    if (ActionPreset* p = cam->PickPreset()) {
      preset = Handle<ActionPreset>(p);
      cam->LookAlongShot(transform().position(), transform().forward());
      if (auto& f = game().shared<BulletTimeEvents>().preset_picked) f(*this, *p);
      p->Shoot(object());
    }
}

ActionPreset* ActionBullet::picked() const { return preset.get(); }

Vec3 ActionBullet::direction() const {
  return flying && velocity.sqr_length() > 0 ? velocity.normalized() : transform().forward();
}

void ActionBullet::on_first_frame() {
  // The shooter has set the direction by now.
  launchTime = game().time().time;
  Transform& me = transform();
  auto first = physics_->raycast_all(me.position(), me.forward(), firstRayLength, layerMask.bits);
  if (!first.empty()) {
    // Point-blank: the impacts are handled now, and no preset hook after Shoot runs.
    preset = Handle<ActionPreset>();
    if (!impact_all(first, firstRayLength, true)) return;
    me.set_position(me.position() + me.forward() * first.back().distance);  // flies on from the last
  } else {
    // The shooter may have turned the bullet since it was made: the camera takes the final direction.
    if (ActionPreset* p = preset.get())
      if (ActionCamera* cam = p->camera()) cam->LookAlongShot(me.position(), me.forward());
    scan_path();
  }
  velocity = me.forward() * muzzleSpeed;
  flying = true;
}

void ActionBullet::scan_path() {
  ActionPreset* p = preset.get();
  if (!p) return;
  Transform& me = transform();
  if (!useGravity) {
    for (const RaycastHit& h : physics_->raycast_all(me.position(), me.forward(), pathLength, layerMask.bits))
      if (BulletHitter* r = reaction_of(h)) {
        p->FirstDetected(*this, *r, h.point);
        if (!preset) return;  // the hook spent the bullet
      }
    return;
  }
  // Under gravity: walk the arc the bullet will fly, up to the path length, and report the first target.
  Vec3 pos = me.position(), v = me.forward() * muzzleSpeed, g = physics_->gravity();
  for (float walked = 0; walked < pathLength;) {
    Vec3 next_v = v + g * kArcStep;
    Vec3 d = (v + next_v) * (0.5f * kArcStep);
    float len = d.length();
    if (len <= 0) break;
    if (auto h = physics_->raycast(pos, d, len, layerMask.bits)) {
      if (BulletHitter* r = reaction_of(*h)) p->FirstDetected(*this, *r, h->point);
      return;
    }
    pos = pos + d, v = next_v, walked += len;
  }
}

void ActionBullet::on_physics_step() {
  if (!flying) return;
  const float dt = game().time().physics_step;
  if (dt <= 0) return;
  if (game().time().time - launchTime >= lifeTime) {
    spend();
    return;
  }
  if (useGravity) velocity = velocity + physics_->gravity() * dt;
  Transform& me = transform();
  const Vec3 from = me.position();
  const float speed = velocity.length();
  const float stretch = speed * dt;
  if (speed <= 0) return;
  const Vec3 dir = velocity * (1 / speed);
  // One ray serves both tests: the stretch flown this step (impacts) and the detection range ahead.
  // Only when it stops inside the stretch are all the impacts of the stretch gathered, in order.
  ActionPreset* p = preset.get();
  const bool looking = p && !targetSeen;
  const float reach = looking ? std::max(stretch, detectionLength) : stretch;
  auto nearest = physics_->raycast(from, dir, reach, layerMask.bits);
  if (nearest && nearest->distance > stretch) {
    if (looking)
      if (BulletHitter* r = reaction_of(*nearest)) {
        targetSeen = true;
        p->TargetDetected(*this, *r, nearest->point);
        if (!flying) return;
      }
  } else if (nearest) {
    if (!impact_all(physics_->raycast_all(from, dir, stretch, layerMask.bits), stretch, false)) return;
  }
  if (useGravity)
    me.set_pose(from + dir * stretch, Quat::look_rotation(dir));
  else
    me.set_position(from + dir * stretch);  // straight flight keeps the launch rotation
  if (SceneObject* f = flow_.get()) f->transform().set_position(me.position());
}

bool ActionBullet::impact_all(const std::vector<RaycastHit>& hits, float within, bool first_ray) {
  for (const RaycastHit& h : hits) {
    if (h.distance > within) break;
    // A step that starts on the surface it last struck finds it again at once: that is no new impact.
    if (h.collider == last_struck_ && h.distance < kSameImpact) continue;
    last_struck_ = h.collider;
    bool produced = false;
    impact(h, first_ray, produced);
    ++impacts;
    if (produced || impacts >= maxImpacts || !active_and_enabled()) {
      spend();
      return false;
    }
  }
  return true;
}

void ActionBullet::impact(const RaycastHit& h, bool first_ray, bool& produced) {
  if (auto& heard = game().shared<BulletEvents>().hit) heard(*this, h);
  const Vec3 dir = direction();
  if (RigidBody* body = h.rigidbody) body->add_force_at_position(dir * hitForce, h.point, ForceMode::Force);

  BulletHitter* r = reaction_of(h);
  ObjectPool& pool = pool_of(game());
  const TemplateRef& effect = r ? r->impactEffect : impactEffect;
  if (SceneObject* fx = pool.acquire(effect, h.point, Quat::look_rotation(h.normal))) {
    produced = true;
    pool.release(*fx, effectLifetime);
  }
  if (r && r->flowEffect && !flow_)
    if (SceneObject* f = pool.acquire(r->flowEffect, transform().position(), transform().rotation()))
      flow_ = f;

  if (r) {
    if (ActionPreset* p = preset.get(); p && !first_ray) p->TargetHited(*this, *r, h.point);
    if (auto& f = game().shared<BulletTimeEvents>().reaction) f(*r);
    r->OnHit(h, *this);
  }
  // Hit reactions may have switched the struck object off; the messages still go out.
  h.collider->object().send_message(damage_name_, damage, true);
  object().send_message(hit_name_, {}, true);
}

void ActionBullet::spend() {
  flying = false;
  if (SceneObject* f = flow_.get()) pool_of(game()).release(*f, kFlowLinger);
  flow_ = Handle<SceneObject>();
  pool_of(game()).release(object());
}

void ActionBullet::on_disabled() { flying = false; }

SG_COMPONENT(ActionBullet);

}  // namespace sg
