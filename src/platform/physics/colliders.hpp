// The 3D collider components: a box, a sphere, a capsule and a triangle mesh, each a shape that
// follows its object's transform (scale included) and joins the physics world while it is live.
// The character controller is a collider too (character_controller.hpp). See docs/physics.md.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/math.hpp"
#include "platform/physics/collider_meshes.hpp"
#include "platform/runtime/component.hpp"

class btCollisionObject;
class btCollisionShape;
class btRigidBody;

namespace sg {

namespace detail {
/// Frees Bullet objects where their types are known (the header only names them).
struct BulletDeleter {
  void operator()(btCollisionShape* p) const;
  void operator()(btCollisionObject* p) const;
  void operator()(btRigidBody* p) const;
};
}  // namespace detail
template <class T>
using BulletPtr = std::unique_ptr<T, detail::BulletDeleter>;

class Physics;
class RigidBody;

/// An axis-aligned box in world space.
struct Bounds {
  Vec3 min, max;
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
  Vec3 extents() const { return (max - min) * 0.5f; }
  bool contains(Vec3 p) const;
  /// The point of the box closest to `p` (`p` itself when inside).
  Vec3 closest_point(Vec3 p) const;
};

/// The base of every 3D collider component. Its shape sits at `center` in the object's own frame
/// and follows the object's transform (scale included).
class Collider : public Component {
 public:
  enum class Kind { Box, Sphere, Capsule, Mesh };

  Vec3 center;              ///< shape centre in the object's local frame
  bool is_trigger = false;  ///< reports overlaps instead of colliding; not hit by ray casts

  ~Collider() override;
  Kind kind() const { return kind_; }
  /// Whether this is a CharacterController (an upright capsule moved by game code).
  bool is_controller() const { return controller_; }
  /// The world-space box around the collider.
  Bounds bounds() const;
  /// The point on the collider's world bounds closest to `p`.
  Vec3 closest_point_on_bounds(Vec3 p) const { return bounds().closest_point(p); }
  /// World position of the shape's centre.
  Vec3 world_center() const;
  /// World rotation of the shape (character controllers always stand upright).
  Quat world_rotation() const;
  /// The rigid body this collider moves with (on its object or an ancestor), or null.
  RigidBody* attached_rigidbody() const { return body_; }
  /// The game's physics world.
  Physics& physics() const;
  /// Re-reads the configured shape (size, radius, mesh, trigger flag...) after game code changed it.
  /// Poses need no call: moves are seen by the next query or step.
  void refresh();

  void on_enabled();
  void on_disabled();
  void on_destroyed();

 protected:
  explicit Collider(Kind k) : kind_(k) {}
  /// Logs a configuration problem with this collider's object path.
  void warn(const std::string& what) const;

 private:
  friend class Physics;
  friend class RigidBody;
  friend class CharacterController;
  // Its own state; the configured `center` and `is_trigger` are lent to each kind by describe_collider.
  SG_FIELDS_BEGIN(Collider);
  SG_STATE(bool, registered_) = false;  ///< in the physics world
  SG_FIELDS_END();
  Kind kind_;
  RigidBody* body_ = nullptr;            // owner body, or null for a static/kinematic collider
  BulletPtr<btCollisionShape> shape_;    // built with the world scale baked in
  BulletPtr<btCollisionObject> object_;  // own Bullet object (when not part of a body)
  Vec3 built_scale_{0, 0, 0};            // the scale `shape_` was built for
  Vec3 synced_pos_;                      // pose last given to Bullet
  Quat synced_rot_;
  int slot_ = -1;         // place in the world's collider list
  int child_index_ = -1;  // place in the owner body's compound shape
  uint64_t serial_ = 0;   // order of first registration: contact pairs are kept and reported in it

 protected:
  bool controller_ = false;  // a CharacterController (a capsule that stands upright)
};

/// A box of `size` (local units) around `center`.
class BoxCollider : public Collider {
 public:
  SG_FIELDS_BEGIN(BoxCollider, Collider);
  SG_FIELD(Vec3, size) = Vec3::one();
  SG_FIELDS_END();
  BoxCollider() : Collider(Kind::Box) {}
  void on_created();
  static void describe(ClassBuilder<BoxCollider>& c);
};

/// A sphere of `radius` around `center` (scaled by the largest axis of the object's scale).
class SphereCollider : public Collider {
 public:
  SG_FIELDS_BEGIN(SphereCollider, Collider);
  SG_FIELD(float, radius) = 0.5f;
  SG_FIELDS_END();
  SphereCollider() : Collider(Kind::Sphere) {}
  void on_created();
  static void describe(ClassBuilder<SphereCollider>& c);
};

/// A capsule of total `height` (caps included) and `radius` along a local axis `direction`
/// (0 = X, 1 = Y, 2 = Z).
class CapsuleCollider : public Collider {
 public:
  SG_FIELDS_BEGIN(CapsuleCollider, Collider);
  SG_FIELD(float, radius) = 0.5f;
  SG_FIELD(float, height) = 2.0f;
  SG_FIELD(int, direction) = 1;
  SG_FIELDS_END();
  CapsuleCollider() : Collider(Kind::Capsule) {}
  void on_created();
  static void describe(ClassBuilder<CapsuleCollider>& c);
};

/// A triangle mesh for static geometry: a glTF file under the game's assets folder
/// ("walls/house.glb") or a built-in shape ("builtin:cube", "builtin:plane", "builtin:quad").
class MeshCollider : public Collider {
 public:
  SG_FIELDS_BEGIN(MeshCollider, Collider);
  SG_FIELD(MeshAsset, mesh);

 private:
  SG_STATE(MeshAsset, loaded_);  ///< the mesh its triangles came from ("" while none loaded)
  SG_FIELDS_END();

 public:
  MeshCollider() : Collider(Kind::Mesh) {}
  void on_created();
  static void describe(ClassBuilder<MeshCollider>& c);

  using Triangles = MeshTriangles;
  /// Loaded triangles in the object's local frame (vertex triples); empty when the mesh failed.
  const std::shared_ptr<const Triangles>& triangles() const { return triangles_; }

 private:
  friend class Physics;
  friend class Collider;
  void load();
  std::shared_ptr<const Triangles> triangles_;
  std::shared_ptr<void> bullet_mesh_;  // the shared, unscaled Bullet mesh tree
};

}  // namespace sg
