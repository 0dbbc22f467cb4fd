// Internals shared by the physics sources: the Bullet world and conversions. Not for game code.
#pragma once

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/physics.hpp"

namespace sg {

inline btVector3 to_bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 from_bt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion to_bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat from_bt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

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

/// One pair of colliders in contact after a step.
struct ContactPair {
  Handle<Collider> a, b;
  Collider* key_a = nullptr;  // identity of the pair while both live
  Collider* key_b = nullptr;
  bool trigger = false;
  std::vector<ContactPoint> points;  // normals point from b towards a
  Vec3 velocity_a, velocity_b;       // material velocities at the first contact, before the step
};

/// A contact moment waiting to be delivered after the step.
struct ContactEvent {
  enum Kind { Enter, Stay, Exit } kind;
  bool trigger;
  Handle<Collider> self, other;
  Collision collision;  // collision events only (the pointers are re-read at delivery)
};

struct Physics::World {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;
  std::map<std::string, std::shared_ptr<MeshData>, std::less<>> meshes;
  std::map<std::pair<Collider*, Collider*>, ContactPair> pairs;  // current contacts
  std::vector<ContactPair> ended;                                // pairs that lost a collider between steps
  std::vector<ContactEvent> events;                              // waiting for physics_contacts
  std::vector<std::pair<const btDbvtNode*, float>> ray_stack;    // scratch for ray casts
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
