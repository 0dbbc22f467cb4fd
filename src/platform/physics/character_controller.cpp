// The character controller: an upright capsule moved by sweeps through the world (lift by the step
// height, slide along what blocks the way, settle back down onto the ground).
#include "platform/physics/character_controller.hpp"

#include <fmt/format.h>

#include <cmath>

#include "platform/physics/exact_geometry.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {

/// Slides along blocking surfaces per move; more than this means a corner that holds it.
constexpr int kMaxSlides = 4;
/// Rounds of pushing out of overlaps before a move.
constexpr int kMaxRecoveries = 4;

/// How near (units) a sweep may pass a collider's box and still be stopped by it: the sweep reports a
/// hit a millimetre short of touching, so a box further than this from the swept volume cannot stop it.
constexpr float kSweepReach = 0.005f;

/// Gathers what a move may meet, once per move: every object the broad phase holds whose box touches
/// the box the whole move can reach, apart from the capsule itself, triggers and layers that do not
/// collide, each with its own (tighter) box.
struct Gather : btBroadphaseAabbCallback {
  std::vector<NearObject>& out;
  const btCollisionObject* self;
  const Physics& physics;
  int layer;
  Gather(std::vector<NearObject>& o, const btCollisionObject* s, const Physics& p, int l)
      : out(o), self(s), physics(p), layer(l) {}
  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (o == self || is_trigger_object(o) || !physics.layers_collide(layer, layer_of(o))) return true;
    NearObject& n = out.emplace_back();
    n.object = o;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), n.lo, n.hi);
    return true;
  }
};

/// The nearest blocking surface along a capsule sweep, ignoring surfaces the move leaves.
struct SweepResult : btCollisionWorld::ClosestConvexResultCallback {
  btVector3 motion;
  SweepResult(const btVector3& from, const btVector3& to)
      : ClosestConvexResultCallback(from, to), motion(to - from) {}
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
    btVector3 n = normal_in_world
                      ? r.m_hitNormalLocal
                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Moving away from it or along it (sliding on a wall, walking over a floor): not blocking.
    if (n.dot(motion) > -1e-3f * motion.length()) return 1;
    return ClosestConvexResultCallback::addSingleResult(r, normal_in_world);
  }
};

/// Sweeps a capsule that keeps its rotation from `from` to `to` through the objects gathered for the
/// move whose boxes come near the swept volume (the floor under a walker moving sideways does not).
/// Each is solved exactly when its shape allows (`exact::sweep_upright_capsule`), else by Bullet's
/// convex cast, as Bullet's own sweep would test it.
void sweep_near(const btConvexShape* shape, const btVector3& from, const btVector3& to,
                const btVector3& shape_lo, const btVector3& shape_hi, const std::vector<NearObject>& near,
                SweepResult& result) {
  const btVector3 reach(kSweepReach, kSweepReach, kSweepReach);
  btVector3 lo = shape_lo + from, hi = shape_hi + from;
  lo.setMin(shape_lo + to), hi.setMax(shape_hi + to);
  lo -= reach, hi += reach;
  const auto* capsule =
      shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE ? static_cast<const btCapsuleShape*>(shape) : nullptr;
  const btVector3 motion = to - from;
  const btTransform from_pose(btQuaternion::getIdentity(), from), to_pose(btQuaternion::getIdentity(), to);
  for (const NearObject& n : near) {
    if (result.m_closestHitFraction == 0) return;  // touching at the start: nothing is nearer
    if (!TestAabbAgainstAabb2(lo, hi, n.lo, n.hi)) continue;
    btCollisionObject* o = n.object;
    if (capsule) {
      double t = 0;
      btVector3 normal;
      exact::SweepAnswer answer = exact::sweep_upright_capsule(*capsule, from, motion, *o, t, normal);
      if (answer == exact::SweepAnswer::Miss) continue;
      if (answer == exact::SweepAnswer::Hit) {
        if (t < result.m_closestHitFraction) {
          btVector3 at = from + motion * static_cast<btScalar>(t) - normal * capsule->getRadius();
          btCollisionWorld::LocalConvexResult r(o, nullptr, normal, at, static_cast<btScalar>(t));
          result.addSingleResult(r, true);
        }
        continue;
      }
    }
    btCollisionWorld::objectQuerySingle(shape, from_pose, to_pose, o, o->getCollisionShape(),
                                        o->getWorldTransform(), result, 0);
  }
}

/// The push out of everything the capsule overlaps.
struct Overlaps : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* self = nullptr;
  Vec3 push;
  bool any = false;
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
  // The capsule's box about its centre (it never turns).
  btVector3 shape_lo, shape_hi;
  shape->getAabb(btTransform::getIdentity(), shape_lo, shape_hi);

  Vec3 horizontal{displacement.x, 0, displacement.z};
  float up_step = horizontal.sqr_length() > 1e-12f ? step_offset : 0;
  float rise = up_step + std::max(displacement.y, 0.0f);
  float drop_most = up_step + std::max(-displacement.y, 0.0f) + 2 * skin_width;
  // What the move may meet, gathered from the broad phase once: the way across (sliding may turn it
  // up or down a slope as far) in every direction, the lift above and the drop below.
  std::vector<NearObject>& near = p.world().controller_near;
  auto gather = [&] {
    near.clear();
    float across = horizontal.length() + kSweepReach;
    btVector3 lo = shape_lo + to_bt(c) - btVector3(across, across + drop_most, across);
    btVector3 hi = shape_hi + to_bt(c) + btVector3(across, across + rise, across);
    Gather g(near, object_.get(), p, layer);
    p.world().broadphase.aabbTest(lo, hi, g);
  };
  gather();

  // Sweeps the capsule from `from` towards `to`; the fraction travelled and the surface on a hit.
  auto sweep = [&](Vec3 from, Vec3 to, float& fraction, Vec3& normal) {
    if ((to - from).sqr_length() < 1e-12f) return false;
    SweepResult r(to_bt(from), to_bt(to));
    sweep_near(shape, to_bt(from), to_bt(to), shape_lo, shape_hi, near, r);
    if (!r.hasHit()) return false;
    fraction = r.m_closestHitFraction;
    normal = from_bt(r.m_hitNormalWorld).normalized();
    return true;
  };

  // Out of anything it was left overlapping (spawned in a wall, a body moved into it); what only
  // comes near (the floor it stands a skin above) has no box meeting the capsule's.
  for (int i = 0; i < kMaxRecoveries; ++i) {
    object_->setWorldTransform(btTransform(btQuaternion::getIdentity(), to_bt(c)));
    Overlaps o;
    o.self = object_.get();
    const btVector3 lo = shape_lo + to_bt(c), hi = shape_hi + to_bt(c);
    for (const NearObject& n : near)
      if (TestAabbAgainstAabb2(lo, hi, n.lo, n.hi)) world.contactPairTest(object_.get(), n.object, o);
    if (!o.any) break;
    c += o.push;
    gather();  // pushed: what is near has changed
  }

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
