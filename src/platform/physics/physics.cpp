// The physics world: the Bullet world, gravity, the layer matrix and the pair filter.
#include "platform/physics/physics.hpp"

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>

#include "platform/base/arena.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

void detail::BulletDeleter::operator()(btCollisionShape* p) const { delete p; }
void detail::BulletDeleter::operator()(btCollisionObject* p) const { delete p; }
void detail::BulletDeleter::operator()(btRigidBody* p) const { delete p; }

namespace {

// Bullet's memory comes from the small-block pool. Its collision algorithms and their child lists
// are made and freed by the step and by every contact test (a character controller makes some each
// move), so from the heap they cost steady frames allocations. Bullet's free is not told the size,
// so each block starts with it.
constexpr size_t kBlockHeader = 16;  // bytes: the size, keeping the rest aligned as a pooled block
std::atomic<uint64_t> library_blocks_taken{0};

void* bullet_allocate(size_t bytes) {
  library_blocks_taken.fetch_add(1, std::memory_order_relaxed);
  auto* block = static_cast<char*>(pool_allocate(bytes + kBlockHeader));
  *reinterpret_cast<size_t*>(block) = bytes + kBlockHeader;
  return block + kBlockHeader;
}

void bullet_free(void* p) {
  if (!p) return;
  char* block = static_cast<char*>(p) - kBlockHeader;
  pool_free(block, *reinterpret_cast<size_t*>(block));
}

// Installed before main, so no Bullet object is ever made with the heap's memory and freed with the
// pool's (the library has one allocator for the whole process).
[[maybe_unused]] const bool bullet_uses_pool = (btAlignedAllocSetCustom(bullet_allocate, bullet_free), true);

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
  // Room for what a character controller's move finds near it, made once: grown when a walker first
  // met more than ever before, it allocated in what was otherwise a steady frame.
  constexpr size_t kNearObjectsRoom = 256;
  w_->controller_near.reserve(kNearObjectsRoom);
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

uint64_t Physics::library_blocks() { return library_blocks_taken.load(std::memory_order_relaxed); }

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
