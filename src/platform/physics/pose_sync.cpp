// Pose sync: what game code moved is written into the Bullet world before a query or a step.
#include "platform/physics/physics.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

void Physics::sync_if_moved() {
  if (synced_version_ != game_.transform_version()) sync_transforms();
}

void Physics::sync_transforms() {
  for (RigidBody* b : bodies_) {
    if (b->shape_dirty_) rebuild_body(*b);
    Vec3 p = b->transform().position();
    Quat q = b->transform().rotation();
    if (p == b->written_pos_ && q == b->written_rot_) continue;
    // Game code moved it: kinematic bodies follow (their velocity comes from the move); dynamic ones
    // are teleported.
    b->written_pos_ = p, b->written_rot_ = q;
    btTransform tr(to_bt(q), to_bt(p));
    b->body_->setWorldTransform(tr);
    if (!b->is_kinematic) b->body_->setInterpolationWorldTransform(tr), b->body_->activate(true);
    w_->world.updateSingleAabb(b->body_.get());
  }
  for (Collider* c : colliders_) {
    if (!c->object_) continue;
    Transform& t = c->transform();
    Vec3 p = t.position();
    Quat q = t.rotation();
    Vec3 s = t.lossy_scale();
    bool rescaled = !(s == c->built_scale_);
    if (!rescaled && p == c->synced_pos_ && q == c->synced_rot_) continue;
    if (rescaled) {
      build_shape(*c);
      if (c->shape_) c->object_->setCollisionShape(c->shape_.get());
    }
    c->synced_pos_ = p, c->synced_rot_ = q;
    c->object_->setWorldTransform(shape_pose(*c));
    w_->world.updateSingleAabb(c->object_.get());
  }
  synced_version_ = game_.transform_version();
}

}  // namespace sg
