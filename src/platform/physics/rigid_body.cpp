// The rigid body: joining and leaving the world, velocities, forces, torques and explosions.
#include "platform/physics/rigid_body.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "platform/physics/physics_world.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

RigidBody::~RigidBody() {
  if (!registered_) return;
  // A game freeing its objects without moments: take the body out without re-homing colliders
  // (their transforms may be gone).
  if (Physics* p = game().service<Physics>()) {
    std::vector<Collider*> members = colliders_;
    for (Collider* c : members) p->remove_collider(*c);
    if (body_) p->world().world.removeRigidBody(body_.get());
    std::erase(p->bodies_, this);
  }
}

void RigidBody::on_created() {
  if (!is_kinematic && !(mass > 0)) {
    game().log().log(fmt::format("{}: mass {} must be positive; using 1", where(*this, "RigidBody"), mass));
    mass = 1;
  }
  if (drag < 0 || angular_drag < 0) {
    game().log().log(fmt::format("{}: drag {} and angular_drag {} must not be negative; using 0",
                                 where(*this, "RigidBody"), drag, angular_drag));
    drag = std::max(drag, 0.0f), angular_drag = std::max(angular_drag, 0.0f);
  }
}
void RigidBody::on_enabled() { physics_of(game()).add_body(*this); }
void RigidBody::on_disabled() {
  if (registered_) physics_of(game()).remove_body(*this);
}
void RigidBody::on_destroyed() { on_disabled(); }

Vec3 RigidBody::velocity() const { return body_ ? from_bt(body_->getLinearVelocity()) : pending_velocity_; }
void RigidBody::set_velocity(Vec3 v) {
  if (!body_) return void(pending_velocity_ = v);
  body_->setLinearVelocity(to_bt(v));
  body_->activate(true);
}
Vec3 RigidBody::angular_velocity() const {
  return body_ ? from_bt(body_->getAngularVelocity()) : pending_angular_;
}
void RigidBody::set_angular_velocity(Vec3 w) {
  if (!body_) return void(pending_angular_ = w);
  body_->setAngularVelocity(to_bt(w));
  body_->activate(true);
}

Vec3 RigidBody::point_velocity(Vec3 p) const {
  if (!body_) return pending_velocity_;
  return from_bt(body_->getVelocityInLocalPoint(to_bt(p) - body_->getCenterOfMassPosition()));
}

namespace {
/// Force modes as Bullet calls: a continuous force, or an impulse, per unit of mass or not.
struct Applied {
  bool impulse;
  float factor;
};
Applied applied(ForceMode mode, float mass) {
  switch (mode) {
    case ForceMode::Force:
      return {false, 1};
    case ForceMode::Acceleration:
      return {false, mass};
    case ForceMode::Impulse:
      return {true, 1};
    case ForceMode::VelocityChange:
      return {true, mass};
  }
  return {false, 1};
}
}  // namespace

void RigidBody::add_force(Vec3 force, ForceMode mode) {
  if (!body_ || is_kinematic) return;
  physics_of(game()).ready(*this);
  Applied a = applied(mode, mass);
  if (a.impulse)
    body_->applyCentralImpulse(to_bt(force * a.factor));
  else
    body_->applyCentralForce(to_bt(force * a.factor));
  body_->activate(true);
}

void RigidBody::add_force_at_position(Vec3 force, Vec3 position, ForceMode mode) {
  if (!body_ || is_kinematic) return;
  physics_of(game()).ready(*this);
  Applied a = applied(mode, mass);
  btVector3 rel = to_bt(position) - body_->getCenterOfMassPosition();
  if (a.impulse)
    body_->applyImpulse(to_bt(force * a.factor), rel);
  else
    body_->applyForce(to_bt(force * a.factor), rel);
  body_->activate(true);
}

void RigidBody::add_torque(Vec3 torque, ForceMode mode) {
  if (!body_ || is_kinematic) return;
  physics_of(game()).ready(*this);
  Applied a = applied(mode, mass);
  // A torque "per unit of mass" uses the inertia, as an angular acceleration does.
  btVector3 t = to_bt(torque);
  if (a.factor != 1) {
    btVector3 inv = body_->getInvInertiaDiagLocal();
    btMatrix3x3 rot = body_->getWorldTransform().getBasis();
    btVector3 local = t * rot;
    for (int i = 0; i < 3; ++i) local[i] = inv[i] > 0 ? local[i] / inv[i] : 0;
    t = rot * local;
  }
  if (a.impulse)
    body_->applyTorqueImpulse(t);
  else
    body_->applyTorque(t);
  body_->activate(true);
}

void RigidBody::add_explosion_force(float power, Vec3 position, float radius, float upwards, ForceMode mode) {
  if (!body_ || is_kinematic) return;
  physics_of(game()).ready(*this);
  Vec3 com = from_bt(body_->getCenterOfMassPosition());
  // Distance from the blast to the body: to the nearest point of its colliders' bounds.
  float dist = distance(position, com);
  for (Collider* c : colliders_)
    dist = std::min(dist, distance(position, c->closest_point_on_bounds(position)));
  if (radius > 0 && dist >= radius) return;
  float falloff = radius > 0 ? 1.0f - dist / radius : 1.0f;
  // The push comes from a point `upwards` below the blast, so it tilts upward.
  Vec3 from = position - Vec3::up() * upwards;
  Vec3 dir = (com - from).normalized();
  if (dir.sqr_length() == 0) dir = Vec3::up();
  add_force(dir * (power * falloff), mode);
}

SG_COMPONENT(RigidBody);

}  // namespace sg
