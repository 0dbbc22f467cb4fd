// World membership: colliders and rigid bodies entering and leaving the world, their Bullet objects
// and shapes.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/physics/exact_geometry.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/physics_world.hpp"

namespace sg {

using namespace exact;

void Physics::add_collider(Collider& c) {
  if (c.registered_) return;
  c.registered_ = true;
  ++joins_;
  if (!c.serial_) c.serial_ = ++colliders_registered_;
  c.transform().add_physics_user(1);
  c.slot_ = static_cast<int>(colliders_.size());
  colliders_.push_back(&c);
  home_collider(c);
}

void Physics::remove_collider(Collider& c) {
  if (!c.registered_) return;
  leave_home(c);
  c.registered_ = false;
  c.transform().add_physics_user(-1);
  // Pairs that lose this collider end now; their exits go out with the next step's contacts.
  std::erase_if(w_->pairs.pairs, [&](ContactPair& cp) {
    if (cp.key_a != &c && cp.key_b != &c) return false;
    ContactPair& gone = w_->ended.pairs.emplace_back(std::move(cp));
    const size_t first = w_->ended.points.size();
    for (uint32_t p = gone.first; p < gone.first + gone.count; ++p)
      w_->ended.points.push_back(w_->pairs.points[p]);
    gone.first = static_cast<uint32_t>(first);
    return true;
  });
  size_t slot = static_cast<size_t>(c.slot_);
  colliders_[slot] = colliders_.back();
  colliders_[slot]->slot_ = static_cast<int>(slot);
  colliders_.pop_back();
  c.slot_ = -1;
}

/// The live rigid body a collider moves with: the nearest one on its object or above it.
static RigidBody* owner_body(Collider& c) {
  for (Transform* t = &c.transform(); t; t = t->parent())
    for (RigidBody* b : t->object().get_all<RigidBody>())
      if (b->simulated()) return b;
  return nullptr;
}

void Physics::home_collider(Collider& c) {
  RigidBody* body = c.controller_ ? nullptr : owner_body(c);
  if (body) {
    c.body_ = body;
    body->colliders_.push_back(&c);
    body->shape_dirty_ = true;
    synced_version_ = ~0ull;
    return;
  }
  build_shape(c);
  if (!c.shape_) return;
  BulletPtr<btCollisionObject> obj(new btCollisionObject());
  obj->setCollisionShape(c.shape_.get());
  obj->setUserPointer(&c);
  obj->setUserIndex(kOwnerCollider);
  int flags = c.controller_ ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (c.is_trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  obj->setCollisionFlags(flags);
  // Statics rest (so a step skips them); controllers never do.
  obj->setActivationState(c.controller_ ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  c.synced_pos_ = c.transform().position();
  c.synced_rot_ = c.transform().rotation();
  btTransform tr = shape_pose(c);
  obj->setWorldTransform(tr);
  obj->setInterpolationWorldTransform(tr);
  // Filter group and mask both take everything: the pair filter above decides.
  w_->world.addCollisionObject(obj.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
  c.object_ = std::move(obj);
}

void Physics::leave_home(Collider& c) {
  if (c.body_) {
    std::erase(c.body_->colliders_, &c);
    c.body_->shape_dirty_ = true;
    c.body_ = nullptr;
    synced_version_ = ~0ull;
  }
  if (c.object_) {
    w_->world.removeCollisionObject(c.object_.get());
    c.object_.reset();
  }
  c.shape_.reset();
}

void Physics::build_shape(Collider& c) {
  Vec3 s = c.transform().lossy_scale();
  c.built_scale_ = s;
  Geometry g = geometry(c, s);
  switch (c.kind()) {
    case Collider::Kind::Box:
      c.shape_.reset(new btBoxShape(btVector3(static_cast<float>(g.half.x), static_cast<float>(g.half.y),
                                              static_cast<float>(g.half.z))));
      break;
    case Collider::Kind::Sphere:
      c.shape_.reset(new btSphereShape(static_cast<float>(g.radius)));
      break;
    case Collider::Kind::Capsule: {
      float r = static_cast<float>(g.radius), h = static_cast<float>(2 * g.half_seg);
      if (g.axis == 0)
        c.shape_.reset(new btCapsuleShapeX(r, h));
      else if (g.axis == 2)
        c.shape_.reset(new btCapsuleShapeZ(r, h));
      else
        c.shape_.reset(new btCapsuleShape(r, h));
      break;
    }
    case Collider::Kind::Mesh: {
      auto& m = static_cast<MeshCollider&>(c);
      auto* data = static_cast<MeshData*>(m.bullet_mesh_.get());
      if (!data || !data->shape) {
        c.shape_.reset();
        break;
      }
      btVector3 sc(s.x, s.y, s.z);
      for (int i = 0; i < 3; ++i)
        if (std::fabs(sc[i]) < kMinExtent) sc[i] = kMinExtent;
      c.shape_.reset(new btScaledBvhTriangleMeshShape(data->shape.get(), sc));
      break;
    }
  }
}

void Physics::add_body(RigidBody& b) {
  if (b.registered_) return;
  b.registered_ = true;
  b.transform().add_physics_user(1);
  bodies_.push_back(&b);
  b.compound_.reset(new btCompoundShape());
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, b.compound_.get());
  b.body_.reset(new btRigidBody(info));
  b.body_->setUserPointer(&b);
  b.body_->setUserIndex(kOwnerBody);
  b.written_pos_ = b.transform().position();
  b.written_rot_ = b.transform().rotation();
  btTransform tr(to_bt(b.written_rot_), to_bt(b.written_pos_));
  b.body_->setWorldTransform(tr);
  b.body_->setInterpolationWorldTransform(tr);
  b.applied_mass_ = -1;  // everything is applied below
  apply_settings(b);
  b.body_->setLinearVelocity(to_bt(b.pending_velocity_));
  b.body_->setAngularVelocity(to_bt(b.pending_angular_));
  // Colliders already live on this object or below it (not owned by a nearer body) join it, in the
  // world's order. They are looked for in the body's subtree, not among all the world's colliders:
  // a level going live adds its bodies one by one.
  std::vector<Collider*> moving;
  std::vector<const Transform*> below{&b.transform()};
  while (!below.empty()) {
    const Transform* t = below.back();
    below.pop_back();
    for (auto& comp : t->object().components())
      if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->registered_ && !c->controller_)
        moving.push_back(c);
    for (const Transform* ch : t->children()) below.push_back(ch);
  }
  std::sort(moving.begin(), moving.end(),
            [](const Collider* x, const Collider* y) { return x->slot_ < y->slot_; });
  for (Collider* c : moving) {
    if (owner_body(*c) != &b) continue;
    leave_home(*c);
    home_collider(*c);
  }
  b.shape_dirty_ = true;
  synced_version_ = ~0ull;
}

void Physics::apply_settings(RigidBody& b) {
  bool fresh = b.applied_mass_ < 0;
  if (!fresh && b.applied_kinematic_ == b.is_kinematic && b.applied_mass_ == b.mass &&
      b.applied_drag_ == b.drag && b.applied_angular_drag_ == b.angular_drag &&
      b.applied_gravity_ == b.use_gravity)
    return;
  btRigidBody& rb = *b.body_;
  // The static/kinematic flags decide which broad-phase set the body sits in: re-add it to change them.
  if (!fresh) w_->world.removeRigidBody(&rb);
  int flags = rb.getCollisionFlags() &
              ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (b.is_kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  rb.setCollisionFlags(flags);
  rb.forceActivationState(b.is_kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  // Drag is "per second" like the rest of the game; Bullet's damping is the fraction lost per second.
  rb.setDamping(1.0f - std::exp(-std::max(0.0f, b.drag)), 1.0f - std::exp(-std::max(0.0f, b.angular_drag)));
  w_->world.addRigidBody(&rb, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
  rb.setGravity(b.use_gravity ? to_bt(gravity_) : btVector3(0, 0, 0));
  b.applied_kinematic_ = b.is_kinematic, b.applied_mass_ = b.mass, b.applied_drag_ = b.drag;
  b.applied_angular_drag_ = b.angular_drag, b.applied_gravity_ = b.use_gravity;
  b.shape_dirty_ = true;  // mass and inertia are set with the shape
}

void Physics::ready(RigidBody& b) {
  if (!b.body_) return;
  apply_settings(b);
  if (b.shape_dirty_) rebuild_body(b);
}

void Physics::remove_body(RigidBody& b) {
  if (!b.registered_) return;
  b.registered_ = false;
  b.transform().add_physics_user(-1);
  std::erase(bodies_, &b);
  if (b.body_) {
    b.pending_velocity_ = from_bt(b.body_->getLinearVelocity());
    b.pending_angular_ = from_bt(b.body_->getAngularVelocity());
    w_->world.removeRigidBody(b.body_.get());
  }
  std::vector<Collider*> orphans = b.colliders_;
  for (Collider* c : orphans) leave_home(*c);
  b.body_.reset();
  b.compound_.reset();
  b.colliders_.clear();
  // Its colliders fall back to a body further up, or become static.
  for (Collider* c : orphans) home_collider(*c);
}

void Physics::rebuild_body(RigidBody& b) {
  b.shape_dirty_ = false;
  auto* compound = static_cast<btCompoundShape*>(b.compound_.get());
  while (compound->getNumChildShapes() > 0)
    compound->removeChildShapeByIndex(compound->getNumChildShapes() - 1);
  Vec3 bp = b.transform().position();
  Quat bq = b.transform().rotation();
  Quat inv = bq.conjugate();
  int index = 0;
  for (Collider* c : b.colliders_) {
    build_shape(*c);
    if (!c->shape_) {
      c->child_index_ = -1;
      continue;
    }
    if (c->kind() == Collider::Kind::Mesh && !b.is_kinematic) {
      // Moving triangle meshes are not simulated by Bullet: a dynamic body uses the mesh's box.
      Bounds lb = static_cast<MeshData*>(static_cast<MeshCollider*>(c)->bullet_mesh_.get())->local_bounds;
      Vec3 h = scale(abs3(lb.extents()), abs3(c->transform().lossy_scale()));
      c->shape_.reset(new btBoxShape(
          to_bt(Vec3{std::max(h.x, kMinExtent), std::max(h.y, kMinExtent), std::max(h.z, kMinExtent)})));
      Vec3 wc = c->transform().transform_point(lb.center());
      compound->addChildShape(btTransform(to_bt(inv * c->transform().rotation()), to_bt(inv * (wc - bp))),
                              c->shape_.get());
    } else {
      Vec3 wc = c->transform().transform_point(c->center);
      compound->addChildShape(btTransform(to_bt(inv * c->transform().rotation()), to_bt(inv * (wc - bp))),
                              c->shape_.get());
    }
    c->child_index_ = index++;
  }
  if (b.body_) {
    float mass = b.is_kinematic ? 0.0f : b.mass;
    btVector3 inertia(0, 0, 0);
    if (mass > 0 && compound->getNumChildShapes() > 0)
      compound->calculateLocalInertia(mass, inertia);
    else if (mass > 0)
      inertia = btVector3(mass, mass, mass) * 0.4f * 0.25f;  // a 0.5-unit ball
    b.body_->setMassProps(mass, inertia);
    b.body_->updateInertiaTensor();
    w_->world.updateSingleAabb(b.body_.get());
    // A body without colliders falls but touches nothing.
    if (btBroadphaseProxy* proxy = b.body_->getBroadphaseHandle())
      proxy->m_collisionFilterMask = compound->getNumChildShapes() > 0 ? btBroadphaseProxy::AllFilter : 0;
  }
}

}  // namespace sg
