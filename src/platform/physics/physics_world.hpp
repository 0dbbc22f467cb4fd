// Internals shared by the physics sources: the Bullet world and conversions. Not for game code.
#pragma once

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <fmt/format.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/physics.hpp"
#include "platform/physics/rigid_body.hpp"

namespace sg {

inline btVector3 to_bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 from_bt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion to_bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat from_bt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

/// How a log line names a physics component: its class and its object's path.
inline std::string where(const Component& c, const char* cls) {
  return fmt::format("{} on \"{}\"", cls, c.object().path());
}

/// What a Bullet object's user index says its user pointer is.
enum ObjectOwner : int { kOwnerCollider = 1, kOwnerBody = 2 };

/// A loaded mesh: its triangles and the Bullet mesh tree over them (shared by every collider using it).
struct MeshData {
  MeshCollider::Triangles tris;
  std::unique_ptr<btTriangleIndexVertexArray> array;
  std::unique_ptr<btBvhTriangleMeshShape> shape;
  Bounds local_bounds;
};

/// Keeps pairs Bullet would test apart: static with static, and layers the matrix separates.
struct PairFilter : btOverlapFilterCallback {
  const Physics* physics = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

/// One pair of colliders in contact after a step, someone can hear of (see `Physics::record_contacts`).
struct ContactPair {
  Handle<Collider> a, b;
  Collider* key_a = nullptr;  // the two colliders while both live
  Collider* key_b = nullptr;
  uint64_t serial_a = 0, serial_b = 0;  // their serials, serial_a < serial_b: the pair's identity and order
  bool trigger = false;
  uint32_t first = 0, count = 0;  // its points in the list of points kept with the pairs
  Vec3 velocity_a, velocity_b;    // material velocities at the first contact, before the step
  bool operator<(const ContactPair& o) const {
    return serial_a != o.serial_a ? serial_a < o.serial_a : serial_b < o.serial_b;
  }
};

/// The pairs in contact after a step, in key order, with their points (normals from b towards a).
/// Two of them take turns, so that a step reuses the room of the one before last.
struct ContactPairs {
  std::vector<ContactPair> pairs;
  std::vector<ContactPoint> points;
  void clear() { pairs.clear(), points.clear(); }
};

/// A contact point as a step finds it, before points are grouped by pair.
struct RawContact {
  Collider* key_a;  // the collider of the smaller serial
  Collider* key_b;
  uint64_t serial_a, serial_b;
  ContactPoint point;  // normal from key_b towards key_a
  uint32_t found = 0;  // its place in the step's order: points of one pair keep that order
  // By pair, then as found: the order a stable sort by pair gives, from a sort that needs no buffer.
  bool operator<(const RawContact& o) const {
    if (serial_a != o.serial_a) return serial_a < o.serial_a;
    return serial_b != o.serial_b ? serial_b < o.serial_b : found < o.found;
  }
};

/// A contact moment waiting to be delivered after the step.
struct ContactEvent {
  enum Kind { Enter, Stay, Exit } kind;
  bool trigger;
  Handle<Collider> self, other;
  Collision collision;  // collision events only (the pointers are re-read at delivery)
};

/// An object near a character controller's move, with its box (see `CharacterController::move`).
struct NearObject {
  btCollisionObject* object;
  btVector3 lo, hi;
};

/// The collision configuration's pools, sized to this game: Bullet's defaults (4,096 manifolds and
/// as many algorithms, made and linked up front) cost a headless run's start 1.5 ms. What a pool
/// cannot hold Bullet takes from its allocator, the engine's small-block pool.
inline btDefaultCollisionConstructionInfo collision_pools() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 256;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  return info;
}

struct Physics::World {
  btDefaultCollisionConfiguration config{collision_pools()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;
  std::map<std::string, std::shared_ptr<MeshData>, std::less<>> meshes;
  ContactPairs pairs;                    // current contacts
  ContactPairs gathering;                // the next step's, while it is recorded
  ContactPairs ended;                    // pairs that lost a collider between steps
  std::vector<RawContact> raw;           // scratch for the points of a step
  std::vector<ContactEvent> events;      // waiting for physics_contacts; its first `events_used` count
  size_t events_used = 0;                // (the rest keep their room for the next step)
  std::vector<ContactEvent> delivering;  // the events being delivered
  std::vector<std::pair<const btDbvtNode*, float>> ray_stack;  // scratch for ray casts
  std::vector<NearObject> controller_near;                     // scratch for character controller moves
};

/// The collider or body a Bullet object stands for.
inline Collider* collider_of(const btCollisionObject* o) {
  return o->getUserIndex() == kOwnerCollider ? static_cast<Collider*>(o->getUserPointer()) : nullptr;
}
inline RigidBody* body_of(const btCollisionObject* o) {
  return o->getUserIndex() == kOwnerBody ? static_cast<RigidBody*>(o->getUserPointer()) : nullptr;
}

inline int layer_of(const btCollisionObject* o) {
  if (Collider* c = collider_of(o)) return c->object().layer();
  if (RigidBody* b = body_of(o)) return b->object().layer();
  return 0;
}
/// Triggers are the objects Bullet detects contacts for but does not push.
inline bool is_trigger_object(const btCollisionObject* o) { return !o->hasContactResponse(); }

inline btTransform shape_pose(const Collider& c) {
  return btTransform(to_bt(c.world_rotation()), to_bt(c.world_center()));
}

}  // namespace sg
