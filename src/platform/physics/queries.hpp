// What the world's ray casts and overlaps take and give: layer masks, options and ray hits. The
// queries themselves are the world's (`Physics::raycast`, `raycast_all`, `overlap_sphere`).
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/math.hpp"
#include "platform/classes/field_codec.hpp"
#include "platform/runtime/fwd.hpp"

namespace sg {

class Collider;
class RigidBody;

/// A layer mask that takes every layer.
inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

/// What a ray cast hit.
struct RaycastHit {
  Vec3 point;
  Vec3 normal;  ///< surface normal at the hit, unit length, facing the ray
  float distance = 0;
  Collider* collider = nullptr;
  RigidBody* rigidbody = nullptr;
  Transform* transform = nullptr;  ///< the collider's transform
  int triangle_index = -1;         ///< mesh colliders: the triangle hit
};

/// A hit held as a state field: where, the surface normal, how far and what was hit.
template <>
struct FieldCodec<RaycastHit> {
  static std::string type_name() { return "ray hit"; }
  static Value encode(const RaycastHit& h);
};

/// Options of a query.
struct QueryOptions {
  uint32_t layer_mask = kAllLayers;
  bool hit_triggers = false;  ///< ray casts and overlaps skip trigger colliders unless set
};

}  // namespace sg
