// The character controller: an upright capsule moved by sweeps through the world (lift by the step
// height, slide along what blocks the way, settle back down onto the ground).
#include <fmt/format.h>

#include <cmath>

#include "platform/physics/physics_world.hpp"

namespace sg {

namespace {

/// Slides along blocking surfaces per move; more than this means a corner that holds it.
constexpr int kMaxSlides = 4;
/// Rounds of pushing out of overlaps before a move.
constexpr int kMaxRecoveries = 4;

/// The nearest blocking surface along a capsule sweep, ignoring the capsule itself, triggers, layers
/// that do not collide and surfaces the move leaves.
struct SweepResult : btCollisionWorld::ClosestConvexResultCallback {
  const btCollisionObject* self = nullptr;
  const Physics* physics = nullptr;
  int layer = 0;
  btVector3 motion;
  SweepResult(const btVector3& from, const btVector3& to)
      : ClosestConvexResultCallback(from, to), motion(to - from) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == self || is_trigger_object(o)) return false;
    return physics->layers_collide(layer, layer_of(o));
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
    btVector3 n = normal_in_world
                      ? r.m_hitNormalLocal
                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Moving away from it or along it (sliding on a wall, walking over a floor): not blocking.
    if (n.dot(motion) > -1e-3f * motion.length()) return 1;
    return ClosestConvexResultCallback::addSingleResult(r, normal_in_world);
  }
};

struct Overlaps : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* self = nullptr;
  const Physics* physics = nullptr;
  int layer = 0;
  Vec3 push;
  bool any = false;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == self || is_trigger_object(o)) return false;
    return physics->layers_collide(layer, layer_of(o));
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    float depth = -cp.getDistance();
    if (depth <= 0) return 0;
    // The normal points from the second object towards the first.
    Vec3 n = from_bt(cp.m_normalWorldOnB);
    if (a->getCollisionObject() != self) n = -n;
    push += n * depth;
    any = true;
    return 0;
  }
};

/// Whether anything below `t` carries a collider or body (their poses would need re-reading).
bool children_move_physics(const Transform& t) {
  for (const Transform* ch : t.children())
    if (ch->moves_physics()) return true;
  return false;
}

}  // namespace

void CharacterController::on_created() {
  auto bad = [&](const std::string& what) {
    warn(fmt::format("CharacterController on \"{}\": {}", object().path(), what));
  };
  if (!(radius > 0))
    bad(fmt::format("radius {} must be positive; using its absolute value (at least 0.0001)", radius));
  if (!(height > 0)) bad(fmt::format("height {} must be positive; using its absolute value", height));
  if (!(step_offset >= 0)) {
    bad(fmt::format("step_offset {} must not be negative; using 0", step_offset));
    step_offset = 0;
  }
  if (!(slope_limit > 0 && slope_limit <= 90)) {
    bad(fmt::format("slope_limit {} must lie in (0, 90] degrees; using 45", slope_limit));
    slope_limit = 45;
  }
  if (!(skin_width > 0)) skin_width = 0.02f;
}

void CharacterController::describe(ClassBuilder<CharacterController>& c) {
  c.field<Vec3>("center", &CharacterController::center);
}

uint32_t CharacterController::move(Vec3 displacement) {
  flags_ = kCollidedNone;
  Vec3 start = transform().position();
  float dt = game().time().delta();
  if (!std::isfinite(displacement.x) || !std::isfinite(displacement.y) || !std::isfinite(displacement.z)) {
    warn(fmt::format("CharacterController on \"{}\": move by a non-finite displacement ignored",
                     object().path()));
    return flags_;
  }
  if (!registered_ || !object_ || !shape_) {
    // Not in the world (disabled or inactive): moves without collision, as game code asked.
    transform().set_position(start + displacement);
    grounded_ = false;
    velocity_ = dt > 0 ? displacement / dt : Vec3{};
    return flags_;
  }
  Physics& p = physics();
  p.sync_if_moved();
  btCollisionWorld& world = p.world().world;
  auto* shape = static_cast<btConvexShape*>(shape_.get());
  Vec3 offset = world_center() - start;
  Vec3 c = start + offset;
  int layer = object().layer();
  float walkable = std::cos(slope_limit * kDeg2Rad) - 1e-4f;

  // Sweeps the capsule from `from` towards `to`; the fraction travelled and the surface on a hit.
  auto sweep = [&](Vec3 from, Vec3 to, float& fraction, Vec3& normal) {
    if ((to - from).sqr_length() < 1e-12f) return false;
    SweepResult r(to_bt(from), to_bt(to));
    r.self = object_.get(), r.physics = &p, r.layer = layer;
    world.convexSweepTest(shape, btTransform(btQuaternion::getIdentity(), to_bt(from)),
                          btTransform(btQuaternion::getIdentity(), to_bt(to)), r, 0);
    if (!r.hasHit()) return false;
    fraction = r.m_closestHitFraction;
    normal = from_bt(r.m_hitNormalWorld).normalized();
    return true;
  };

  // Out of anything it was left overlapping (spawned in a wall, a body moved into it).
  for (int i = 0; i < kMaxRecoveries; ++i) {
    object_->setWorldTransform(btTransform(btQuaternion::getIdentity(), to_bt(c)));
    Overlaps o;
    o.self = object_.get(), o.physics = &p, o.layer = layer;
    world.contactTest(object_.get(), o);
    if (!o.any) break;
    c += o.push;
  }

  Vec3 horizontal{displacement.x, 0, displacement.z};
  float up_step = horizontal.sqr_length() > 1e-12f ? step_offset : 0;
  float rise = up_step + std::max(displacement.y, 0.0f);
  float risen = 0;
  float fraction = 0;
  Vec3 normal;
  // 1. Up: the step height (to climb steps) and any upward part of the move.
  if (rise > 0) {
    if (sweep(c, c + Vec3{0, rise, 0}, fraction, normal)) {
      risen = std::max(0.0f, fraction * rise - skin_width);
      if (displacement.y > 0 && risen < displacement.y) flags_ |= kCollidedAbove;
    } else {
      risen = rise;
    }
    c.y += risen;
  }
  float stepped = std::min(risen, up_step);
  // 2. Across, sliding along what blocks the way.
  Vec3 rest = horizontal;
  for (int i = 0; i < kMaxSlides && rest.sqr_length() > 1e-12f; ++i) {
    float len = rest.length();
    Vec3 dir = rest / len;
    if (!sweep(c, c + rest, fraction, normal)) {
      c += rest;
      break;
    }
    float travel = std::max(0.0f, fraction * len - skin_width);
    c += dir * travel;
    rest = dir * (len - travel);
    Vec3 plane = normal;
    if (normal.y < walkable) {
      // A wall (or too steep to walk): slide along it horizontally only.
      flags_ |= kCollidedSides;
      plane.y = 0;
      plane = plane.normalized();
    }
    rest -= plane * dot(rest, plane);
  }
  // 3. Down: undo the step, then any downward part of the move; land on what is walkable.
  float drop = stepped + std::max(-displacement.y, 0.0f);
  float probe = drop + 2 * skin_width;
  grounded_ = false;
  if (sweep(c, c - Vec3{0, probe, 0}, fraction, normal)) {
    float to_surface = fraction * probe;
    c.y -= std::max(0.0f, to_surface - skin_width);
    if (normal.y >= walkable) {
      grounded_ = true;
      flags_ |= kCollidedBelow;
    } else {
      flags_ |= kCollidedSides;
    }
  } else {
    c.y -= drop;
  }

  bool was_synced = p.synced_version_ == game().transform_version();
  transform().set_position(c - offset);
  Vec3 end = transform().position();
  velocity_ = dt > 0 ? (end - start) / dt : Vec3{};
  // Only this capsule moved (what hangs below it carries nothing physics mirrors, or it is re-read):
  // tell Bullet now instead of re-reading every pose.
  object_->setWorldTransform(shape_pose(*this));
  world.updateSingleAabb(object_.get());
  synced_pos_ = end, synced_rot_ = transform().rotation();
  if (was_synced && !children_move_physics(transform())) p.synced_version_ = game().transform_version();
  return flags_;
}

void CharacterController::turn(Quat q) {
  Physics& p = physics();
  bool was_synced = p.synced_version_ == game().transform_version();
  transform().set_rotation(q);
  synced_rot_ = transform().rotation();
  if (was_synced && !children_move_physics(transform())) p.synced_version_ = game().transform_version();
}

SG_COMPONENT(CharacterController);

}  // namespace sg
