// What the contact moments receive (`on_collision_enter/stay/exit(const Collision&)`): the other
// side of a contact and its points.
#pragma once

#include <vector>

#include "platform/base/math.hpp"
#include "platform/runtime/fwd.hpp"

namespace sg {

class Collider;
class RigidBody;

/// One contact point of a collision.
struct ContactPoint {
  Vec3 point;
  Vec3 normal;           ///< from the other collider towards this one
  float separation = 0;  ///< negative when penetrating, units
};

/// What a collision moment receives: the other side of the contact.
struct Collision {
  Collider* collider = nullptr;    ///< the other collider
  RigidBody* rigidbody = nullptr;  ///< its rigid body, or null
  Transform* transform = nullptr;  ///< its transform
  Vec3 relative_velocity;          ///< velocity of the other side relative to this one, units/s
  std::vector<ContactPoint> contacts;
};

}  // namespace sg
