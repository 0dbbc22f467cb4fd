// The rigid body: a component simulated by the physics steps, whose shape is the colliders on its
// object and below it (down to a nearer body), pushed by forces, impulses and explosions.
#pragma once

#include <vector>

#include "platform/base/math.hpp"
#include "platform/physics/colliders.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// How a force is applied: over the step (mass-dependent or not) or at once.
enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

/// A body simulated by the physics steps; the colliders on its object and below it make its shape.
class RigidBody : public Component {
 public:
  SG_FIELDS_BEGIN(RigidBody);
  SG_FIELD(float, mass) = 1;             ///< kg
  SG_FIELD(bool, is_kinematic) = false;  ///< moved by game code only; pushes dynamic bodies
  SG_FIELD(bool, use_gravity) = true;
  SG_FIELD(float, drag) = 0;              ///< linear drag, 1/s
  SG_FIELD(float, angular_drag) = 0.05f;  ///< angular drag, 1/s

 private:
  SG_STATE(bool, registered_) = false;  ///< in the physics world
  SG_STATE(Vec3, pending_velocity_);    ///< set before the body joined the world
  SG_STATE(Vec3, pending_angular_);
  SG_FIELDS_END();

 public:
  ~RigidBody() override;
  Vec3 velocity() const;
  void set_velocity(Vec3 v);
  /// Angular velocity in radians per second about world axes.
  Vec3 angular_velocity() const;
  void set_angular_velocity(Vec3 w);
  /// Adds a force (or impulse, see ForceMode) at the centre of mass.
  void add_force(Vec3 force, ForceMode mode = ForceMode::Force);
  /// Adds a force at a world point (it also turns the body).
  void add_force_at_position(Vec3 force, Vec3 position, ForceMode mode = ForceMode::Force);
  /// Adds a torque (world axes).
  void add_torque(Vec3 torque, ForceMode mode = ForceMode::Force);
  /// Pushes the body away from an explosion at `position`: `power` at the centre, falling off linearly
  /// to nothing at `radius` (radius 0: no falloff). `upwards` lowers the apparent centre by that many
  /// units so the push also lifts.
  void add_explosion_force(float power, Vec3 position, float radius, float upwards = 0,
                           ForceMode mode = ForceMode::Force);
  /// Velocity of the body's material at a world point.
  Vec3 point_velocity(Vec3 world_point) const;
  /// Whether the body is simulated right now (live and known to the world).
  bool simulated() const { return body_ != nullptr; }

  void on_created();
  void on_enabled();
  void on_disabled();
  void on_destroyed();

 private:
  friend class Physics;
  friend class Collider;
  BulletPtr<btRigidBody> body_;
  BulletPtr<btCollisionShape> compound_;
  std::vector<Collider*> colliders_;
  Vec3 written_pos_;  // pose the body last wrote to its transform
  Quat written_rot_;
  bool shape_dirty_ = true;
  // The settings Bullet was last given (changes made by game code are applied at the next step).
  float applied_mass_ = -1, applied_drag_ = -1, applied_angular_drag_ = -1;
  bool applied_kinematic_ = false, applied_gravity_ = true;
};

}  // namespace sg
