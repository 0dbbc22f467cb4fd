// The physics world: the Bullet world, gravity, the layer matrix and the pair filter.
#include "platform/physics/physics.hpp"

#include "platform/physics/physics_world.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

void detail::BulletDeleter::operator()(btCollisionShape* p) const { delete p; }
void detail::BulletDeleter::operator()(btCollisionObject* p) const { delete p; }
void detail::BulletDeleter::operator()(btRigidBody* p) const { delete p; }

namespace {
// Bullet flags kinematic bodies static too (they have no mass): "fixed" means truly static here.
bool fixed(const btCollisionObject* o) { return o->isStaticObject() && !o->isKinematicObject(); }
}  // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
  auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
  auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
  // Statics never meet statics; kinematic and static things only meet through a trigger.
  if (fixed(oa) && fixed(ob)) return false;
  if (oa->isStaticOrKinematicObject() && ob->isStaticOrKinematicObject() && !is_trigger_object(oa) &&
      !is_trigger_object(ob))
    return false;
  return physics->layers_collide(layer_of(oa), layer_of(ob));
}

// ----- World

Physics::Physics(Game& game) : game_(game), w_(std::make_unique<World>()) {
  w_->filter.physics = this;
  w_->world.getPairCache()->setOverlapFilterCallback(&w_->filter);
  w_->world.setGravity(to_bt(gravity_));
  // Boxes of statics are refreshed when they move (sync_transforms), not every step.
  w_->world.setForceUpdateAllAabbs(false);
  for (uint32_t& m : collide_mask_) m = kAllLayers;
  for (auto [a, b] : game.manifest().ignored_layer_pairs)
    if (a >= 0 && a < kLayerCount && b >= 0 && b < kLayerCount) set_layers_collide(a, b, false);
}

// The components take their Bullet objects out of the world as they go (see Collider::~Collider).
Physics::~Physics() = default;

Physics& physics_of(Game& game) { return game.system_service<Physics>(); }

void Physics::set_gravity(Vec3 g) {
  gravity_ = g;
  w_->world.setGravity(to_bt(g));
  for (RigidBody* b : bodies_)
    if (b->body_ && b->use_gravity) b->body_->setGravity(to_bt(g)), b->body_->activate(true);
}

bool Physics::layers_collide(int a, int b) const {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
  return (collide_mask_[a] >> b) & 1u;
}

void Physics::set_layers_collide(int a, int b, bool collide) {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return;
  if (collide) {
    collide_mask_[a] |= 1u << b, collide_mask_[b] |= 1u << a;
  } else {
    collide_mask_[a] &= ~(1u << b), collide_mask_[b] &= ~(1u << a);
  }
}

Physics::Stats Physics::stats() const {
  Stats s;
  s.colliders = colliders_.size();
  s.bodies = bodies_.size();
  s.broadphase_pairs =
      static_cast<size_t>(w_->broadphase.getOverlappingPairCache()->getNumOverlappingPairs());
  s.narrowphase_tests = narrow_tests_;
  return s;
}

}  // namespace sg
