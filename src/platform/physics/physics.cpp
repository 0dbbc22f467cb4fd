// The physics world: Bullet objects for the live colliders and bodies, pose syncing, the exact ray
// and overlap queries, the step and the contact moments.
#include "platform/physics/physics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/physics/physics_world.hpp"

namespace sg {

namespace {

/// Extra reach of the broad-phase boxes so a pose that moves a little between syncs is still found.
constexpr float kQueryMargin = 0.01f;  // units
/// Longest ray cast; an infinite length means this far.
constexpr float kMaxRayDistance = 100000;  // units
/// Smallest size a shape is built with (zero sizes are logged by the collider and clamped here).
constexpr float kMinExtent = 1e-4f;  // units

// ----- Double-precision geometry for the exact narrow phase

struct D3 {
  double x = 0, y = 0, z = 0;
  D3 operator+(D3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  D3 operator-(D3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  D3 operator*(double s) const { return {x * s, y * s, z * s}; }
  double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};
D3 d3(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 f3(D3 v) { return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)}; }
double ddot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 dcross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
D3 dnorm(D3 a) {
  double l = std::sqrt(ddot(a, a));
  return l > 0 ? a * (1.0 / l) : D3{};
}

/// A rotation matrix (rows) from a quaternion, normalised in double.
struct DRot {
  double m[3][3];
  explicit DRot(Quat q) {
    double x = q.x, y = q.y, z = q.z, w = q.w;
    double n = std::sqrt(x * x + y * y + z * z + w * w);
    if (n <= 0) n = 1, x = y = z = 0, w = 1;
    x /= n, y /= n, z /= n, w /= n;
    m[0][0] = 1 - 2 * (y * y + z * z), m[0][1] = 2 * (x * y - z * w), m[0][2] = 2 * (x * z + y * w);
    m[1][0] = 2 * (x * y + z * w), m[1][1] = 1 - 2 * (x * x + z * z), m[1][2] = 2 * (y * z - x * w);
    m[2][0] = 2 * (x * z - y * w), m[2][1] = 2 * (y * z + x * w), m[2][2] = 1 - 2 * (x * x + y * y);
  }
  D3 apply(D3 v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
  }
  D3 inverse(D3 v) const {
    return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
            m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
  }
  D3 axis(int i) const { return {m[0][i], m[1][i], m[2][i]}; }
};

float max_abs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }
float max_abs(Vec3 s) { return std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}); }
Vec3 abs3(Vec3 s) { return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}; }

/// A collider's shape in world units: box half extents, or sphere/capsule radius and half segment.
struct Geometry {
  Collider::Kind kind;
  D3 half;              // box
  double radius = 0;    // sphere, capsule
  double half_seg = 0;  // capsule: half the length of its core segment
  int axis = 1;         // capsule axis in the collider's frame
};

Geometry geometry(const Collider& c, Vec3 s) {
  Geometry g{c.kind(), {}, 0, 0, 1};
  switch (c.kind()) {
    case Collider::Kind::Box: {
      Vec3 h = scale(abs3(static_cast<const BoxCollider&>(c).size), abs3(s)) * 0.5f;
      g.half = {std::max(h.x, kMinExtent), std::max(h.y, kMinExtent), std::max(h.z, kMinExtent)};
      break;
    }
    case Collider::Kind::Sphere:
      g.radius = std::max(std::fabs(static_cast<const SphereCollider&>(c).radius) * max_abs(s), kMinExtent);
      break;
    case Collider::Kind::Capsule: {
      float r, h;
      if (c.is_controller()) {
        auto& cc = static_cast<const CharacterController&>(c);
        r = cc.radius * max_abs(s.x, s.z), h = cc.height * std::fabs(s.y), g.axis = 1;
      } else {
        auto& cap = static_cast<const CapsuleCollider&>(c);
        g.axis = std::clamp(cap.direction, 0, 2);
        float sa = std::fabs(s[g.axis]),
              so = g.axis == 0 ? max_abs(s.y, s.z) : (g.axis == 1 ? max_abs(s.x, s.z) : max_abs(s.x, s.y));
        r = cap.radius * so, h = cap.height * sa;
      }
      g.radius = std::max(std::fabs(r), kMinExtent);
      g.half_seg = std::max(0.0, static_cast<double>(std::fabs(h)) * 0.5 - g.radius);
      break;
    }
    case Collider::Kind::Mesh:
      break;
  }
  return g;
}

/// Entry distance of a ray (unit `d`) into a sphere; false when it misses or starts inside.
bool ray_sphere(D3 o, D3 d, D3 c, double r, double& t, D3& n) {
  D3 oc = o - c;
  double b = ddot(oc, d), cc = ddot(oc, oc) - r * r;
  if (cc < 0) return false;
  double disc = b * b - cc;
  if (disc < 0) return false;
  t = -b - std::sqrt(disc);
  if (t < 0) return false;
  n = dnorm(oc + d * t);
  return true;
}

/// Closest point to `p` on the segment a..b.
D3 closest_on_segment(D3 p, D3 a, D3 b) {
  D3 ab = b - a;
  double l2 = ddot(ab, ab);
  double s = l2 > 0 ? std::clamp(ddot(p - a, ab) / l2, 0.0, 1.0) : 0.0;
  return a + ab * s;
}

/// Mesh ray test: Bullet's mesh tree finds the triangles near the ray, each is tested in double.
struct TriangleRay : btTriangleCallback {
  const MeshData* mesh;
  D3 o, d;  // mesh-local ray (d not unit: the ray parameter is the world distance)
  double best_t;
  int best_index = -1;
  D3 best_normal;
  void processTriangle(btVector3*, int, int index) override {
    const auto& v = mesh->tris.vertices;
    const auto& ix = mesh->tris.indices;
    D3 a = d3(v[ix[3 * index]]), b = d3(v[ix[3 * index + 1]]), c = d3(v[ix[3 * index + 2]]);
    D3 e1 = b - a, e2 = c - a;
    D3 p = dcross(d, e2);
    double det = ddot(e1, p);
    if (det <= 0) return;  // back face or edge-on: meshes are hit from their front side only
    D3 s = o - a;
    double u = ddot(s, p);
    if (u < 0 || u > det) return;
    D3 q = dcross(s, e1);
    double w = ddot(d, q);
    if (w < 0 || u + w > det) return;
    double t = ddot(e2, q) / det;
    if (t < 0 || t > best_t) return;
    best_t = t, best_index = index, best_normal = dcross(e1, e2);
  }
};

/// Clips the parameter range [t0, t1] of the ray o + t d to a box; false when it misses.
bool clip_to_box(D3 o, D3 d, D3 lo, D3 hi, double& t0, double& t1) {
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0) {
      if (o[i] < lo[i] || o[i] > hi[i]) return false;
      continue;
    }
    double a = (lo[i] - o[i]) / d[i], b = (hi[i] - o[i]) / d[i];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a), t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  return true;
}

}  // namespace

void detail::BulletDeleter::operator()(btCollisionShape* p) const { delete p; }
void detail::BulletDeleter::operator()(btCollisionObject* p) const { delete p; }
void detail::BulletDeleter::operator()(btRigidBody* p) const { delete p; }

// ----- Bounds

Bounds Collider::bounds() const {
  Vec3 s = transform().lossy_scale();
  DRot R(world_rotation());
  D3 c = d3(world_center());
  D3 ext;
  if (kind_ == Kind::Mesh) {
    auto* data = static_cast<MeshData*>(static_cast<const MeshCollider&>(*this).bullet_mesh_.get());
    if (!data) return {f3(c), f3(c)};
    // The mesh's own box, turned and scaled into the world.
    Bounds lb = data->local_bounds;
    D3 lc = d3(scale(lb.center(), s)), le = d3(scale(lb.extents(), abs3(s)));
    c = d3(transform().position()) + R.apply(lc);
    for (int i = 0; i < 3; ++i) {
      double e = 0;
      for (int k = 0; k < 3; ++k) e += std::fabs(R.m[i][k]) * le[k];
      (i == 0 ? ext.x : i == 1 ? ext.y : ext.z) = e;
    }
  } else {
    Geometry g = geometry(*this, s);
    for (int i = 0; i < 3; ++i) {
      double e = 0;
      if (g.kind == Kind::Box) {
        for (int k = 0; k < 3; ++k) e += std::fabs(R.m[i][k]) * g.half[k];
      } else {
        e = g.radius + std::fabs(R.m[i][g.axis]) * g.half_seg;
      }
      (i == 0 ? ext.x : i == 1 ? ext.y : ext.z) = e;
    }
  }
  return {f3(c - ext), f3(c + ext)};
}

bool Bounds::contains(Vec3 p) const {
  return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}
Vec3 Bounds::closest_point(Vec3 p) const {
  return {std::clamp(p.x, min.x, max.x), std::clamp(p.y, min.y, max.y), std::clamp(p.z, min.z, max.z)};
}

// ----- Pair filter

Vec3 Collider::world_center() const {
  if (controller_) return transform().position() + scale(center, transform().lossy_scale());
  return transform().transform_point(center);
}
Quat Collider::world_rotation() const { return controller_ ? Quat::identity() : transform().rotation(); }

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

Physics& physics_of(Game& game) {
  if (Physics* p = game.service<Physics>()) return *p;
  Physics& p = game.set_service(std::make_shared<Physics>(game));
  game.add_system(&p);
  return p;
}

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

// ----- Registration

void Physics::add_collider(Collider& c) {
  if (c.registered_) return;
  c.registered_ = true;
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
  for (auto it = w_->pairs.begin(); it != w_->pairs.end();) {
    if (it->first.first == &c || it->first.second == &c) {
      w_->ended.push_back(std::move(it->second));
      it = w_->pairs.erase(it);
    } else {
      ++it;
    }
  }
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
  // Colliders already live on this object or below it (not owned by a nearer body) join it.
  std::vector<Collider*> moving;
  for (Collider* c : colliders_)
    if (!c->controller_ && (c->transform().is_child_of(b.transform()) || &c->object() == &b.object()))
      moving.push_back(c);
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

// ----- Poses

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

// ----- Queries

bool Physics::accepts(const Collider& c, const QueryOptions& q) const {
  if (!c.registered_ || (c.is_trigger && !q.hit_triggers)) return false;
  return (q.layer_mask >> c.object().layer()) & 1u;
}

namespace {
/// A ray prepared for box tests in float (conservative: boxes are widened by kQueryMargin, which is
/// far more than float rounding over the longest ray).
struct BoxRay {
  float o[3], inv[3];
  int neg[3];
  BoxRay(const double od[3], const double d[3]) {
    for (int i = 0; i < 3; ++i) {
      o[i] = static_cast<float>(od[i]);
      // A huge finite inverse instead of infinity keeps 0 * inv out of NaN.
      inv[i] = d[i] == 0 ? 1e30f : static_cast<float>(1.0 / d[i]);
      neg[i] = inv[i] < 0;
    }
  }
  /// Where the ray enters the box, if it does within `max_t`.
  bool enters(const btDbvtVolume& v, float max_t, float& t_in) const {
    float t0 = 0, t1 = max_t;
    for (int i = 0; i < 3; ++i) {
      float lo = v.Mins()[i] - kQueryMargin, hi = v.Maxs()[i] + kQueryMargin;
      float a = ((neg[i] ? hi : lo) - o[i]) * inv[i], b = ((neg[i] ? lo : hi) - o[i]) * inv[i];
      t0 = std::max(t0, a), t1 = std::min(t1, b);
    }
    t_in = t0;
    return t0 <= t1;
  }
};
}  // namespace

template <class F>
void Physics::each_candidate(const double o[3], const double d[3], const double& max_t, F&& f) {
  // Both trees of the broad phase (moving and resting objects), nearer children first, so that a
  // nearest-hit query shrinks `max_t` early and skips what lies beyond its best hit.
  BoxRay ray(o, d);
  auto reach = [&] { return static_cast<float>(max_t) * (1 + 1e-6f) + kQueryMargin; };
  auto& stack = w_->ray_stack;
  for (const btDbvt& tree : w_->broadphase.m_sets) {
    if (!tree.m_root) continue;
    stack.clear();
    float t_root;
    if (ray.enters(tree.m_root->volume, reach(), t_root)) stack.push_back({tree.m_root, t_root});
    while (!stack.empty()) {
      auto [node, t_in] = stack.back();
      stack.pop_back();
      float limit = reach();
      if (t_in > limit) continue;
      if (node->isleaf()) {
        auto* proxy = static_cast<const btBroadphaseProxy*>(node->data);
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (Collider* c = collider_of(obj))
          f(*c);
        else if (RigidBody* b = body_of(obj))
          for (Collider* c2 : b->colliders_) f(*c2);
        continue;
      }
      float ta, tb;
      bool ha = ray.enters(node->childs[0]->volume, limit, ta);
      bool hb = ray.enters(node->childs[1]->volume, limit, tb);
      if (ha && hb) {
        bool a_first = ta <= tb;
        stack.push_back({node->childs[a_first ? 1 : 0], a_first ? tb : ta});
        stack.push_back({node->childs[a_first ? 0 : 1], a_first ? ta : tb});
      } else if (ha) {
        stack.push_back({node->childs[0], ta});
      } else if (hb) {
        stack.push_back({node->childs[1], tb});
      }
    }
  }
}

bool Physics::exact_ray(const Collider& c, const double o_in[3], const double d_in[3], double max_t,
                        RaycastHit& hit) {
  ++narrow_tests_;
  D3 o{o_in[0], o_in[1], o_in[2]}, d{d_in[0], d_in[1], d_in[2]};
  const Transform& tr = c.transform();
  Vec3 s = tr.lossy_scale();
  DRot R(tr.rotation());
  double t = 0;
  D3 n;
  int tri = -1;
  if (c.kind() == Collider::Kind::Mesh) {
    auto* data = static_cast<MeshData*>(static_cast<const MeshCollider&>(c).bullet_mesh_.get());
    if (!data || !data->shape) return false;
    // Into the mesh's own unscaled frame; the ray parameter stays the world distance.
    D3 inv_s{s.x != 0 ? 1.0 / s.x : 0, s.y != 0 ? 1.0 / s.y : 0, s.z != 0 ? 1.0 / s.z : 0};
    D3 p = d3(tr.position());
    D3 lo = R.inverse(o - p), ld = R.inverse(d);
    lo = {lo.x * inv_s.x, lo.y * inv_s.y, lo.z * inv_s.z};
    ld = {ld.x * inv_s.x, ld.y * inv_s.y, ld.z * inv_s.z};
    double t0 = 0, t1 = max_t;
    const Bounds& lb = data->local_bounds;
    constexpr double kPad = 1e-3;  // keeps triangles lying in a face of the box inside it
    if (!clip_to_box(lo, ld, d3(lb.min) - D3{kPad, kPad, kPad}, d3(lb.max) + D3{kPad, kPad, kPad}, t0, t1))
      return false;
    TriangleRay cb;
    cb.mesh = data, cb.o = lo, cb.d = ld, cb.best_t = max_t;
    // The tree search runs in float on the clipped (short) piece, widened a little either way.
    double span = std::max(t1 - t0, 1e-6);
    D3 a = lo + ld * (t0 - span * 0.01), b = lo + ld * (t1 + span * 0.01);
    data->shape->performRaycast(&cb, to_bt(f3(a)), to_bt(f3(b)));
    if (cb.best_index < 0) return false;
    t = cb.best_t, tri = cb.best_index;
    D3 ln = cb.best_normal;
    n = dnorm(R.apply({ln.x * inv_s.x, ln.y * inv_s.y, ln.z * inv_s.z}));
  } else {
    Geometry g = geometry(c, s);
    // The centre in double from the float pose (as Bullet's shapes would place it).
    if (c.controller_) R = DRot(Quat::identity());  // controllers stand upright whatever the rotation
    D3 off{c.center.x * static_cast<double>(s.x), c.center.y * static_cast<double>(s.y),
           c.center.z * static_cast<double>(s.z)};
    D3 cw = d3(tr.position()) + (c.controller_ ? off : R.apply(off));
    switch (g.kind) {
      case Collider::Kind::Box: {
        // Slab test in the box's frame.
        D3 lo = R.inverse(o - cw), ld = R.inverse(d);
        double tmin = -std::numeric_limits<double>::infinity(),
               tmax = std::numeric_limits<double>::infinity();
        int axis = -1;
        double sign = 0;
        for (int i = 0; i < 3; ++i) {
          double h = g.half[i];
          if (ld[i] == 0) {
            if (lo[i] < -h || lo[i] > h) return false;
            continue;
          }
          double inv = 1.0 / ld[i];
          double ta = (-h - lo[i]) * inv, tb = (h - lo[i]) * inv;
          double sg = -1;  // entering through the -h face
          if (ta > tb) std::swap(ta, tb), sg = 1;
          if (ta > tmin) tmin = ta, axis = i, sign = sg;
          tmax = std::min(tmax, tb);
          if (tmin > tmax) return false;
        }
        if (axis < 0 || tmin < 0) return false;  // starts inside: not hit
        t = tmin;
        n = R.axis(axis) * sign;
        break;
      }
      case Collider::Kind::Sphere:
        if (!ray_sphere(o, d, cw, g.radius, t, n)) return false;
        break;
      case Collider::Kind::Capsule: {
        D3 ax = R.axis(g.axis);
        D3 p0 = cw - ax * g.half_seg, p1 = cw + ax * g.half_seg;
        D3 near = closest_on_segment(o, p0, p1);
        if (ddot(o - near, o - near) < g.radius * g.radius) return false;  // starts inside
        double best = std::numeric_limits<double>::infinity();
        D3 bn;
        // Side of the cylinder between the caps.
        D3 m = o - p0;
        double md = ddot(m, ax), nd = ddot(d, ax);
        D3 mp = m - ax * md, np = d - ax * nd;
        double A = ddot(np, np), B = ddot(mp, np), C = ddot(mp, mp) - g.radius * g.radius;
        if (A > 1e-18) {
          double disc = B * B - A * C;
          if (disc < 0) return false;  // misses the infinite cylinder, so the capsule too
          double tc = (-B - std::sqrt(disc)) / A;
          double sc = md + tc * nd;
          if (tc >= 0 && sc >= 0 && sc <= 2 * g.half_seg) best = tc, bn = dnorm(mp + np * tc);
        }
        double ts;
        D3 ns;
        if (ray_sphere(o, d, p0, g.radius, ts, ns) && ts < best) best = ts, bn = ns;
        if (ray_sphere(o, d, p1, g.radius, ts, ns) && ts < best) best = ts, bn = ns;
        if (!(best < std::numeric_limits<double>::infinity())) return false;
        t = best, n = bn;
        break;
      }
      case Collider::Kind::Mesh:
        return false;
    }
  }
  if (t > max_t) return false;
  hit.point = f3(o + d * t);
  hit.normal = f3(n);
  hit.distance = static_cast<float>(t);
  hit.collider = const_cast<Collider*>(&c);
  hit.rigidbody = c.attached_rigidbody();
  hit.transform = &c.transform();
  hit.triangle_index = tri;
  return true;
}

std::optional<RaycastHit> Physics::raycast(Vec3 origin, Vec3 dir, float max_distance, uint32_t layer_mask) {
  return raycast(origin, dir, max_distance, QueryOptions{layer_mask, false});
}

std::optional<RaycastHit> Physics::raycast(Vec3 origin, Vec3 dir, float max_distance, const QueryOptions& q) {
  max_distance = std::min(max_distance, kMaxRayDistance);
  D3 d = dnorm(d3(dir));
  if (ddot(d, d) == 0 || !(max_distance > 0)) return std::nullopt;
  sync_if_moved();
  double o[3] = {origin.x, origin.y, origin.z}, dd[3] = {d.x, d.y, d.z};
  std::optional<RaycastHit> best;
  double best_t = max_distance;
  each_candidate(o, dd, best_t, [&](Collider& c) {
    if (!accepts(c, q)) return;
    RaycastHit h;
    if (exact_ray(c, o, dd, best_t, h)) best_t = h.distance, best = h;
  });
  return best;
}

std::vector<RaycastHit> Physics::raycast_all(Vec3 origin, Vec3 dir, float max_distance, uint32_t layer_mask) {
  return raycast_all(origin, dir, max_distance, QueryOptions{layer_mask, false});
}

std::vector<RaycastHit> Physics::raycast_all(Vec3 origin, Vec3 dir, float max_distance,
                                             const QueryOptions& q) {
  std::vector<RaycastHit> out;
  max_distance = std::min(max_distance, kMaxRayDistance);
  D3 d = dnorm(d3(dir));
  if (ddot(d, d) == 0 || !(max_distance > 0)) return out;
  sync_if_moved();
  double o[3] = {origin.x, origin.y, origin.z}, dd[3] = {d.x, d.y, d.z};
  double reach = max_distance;
  each_candidate(o, dd, reach, [&](Collider& c) {
    if (!accepts(c, q)) return;
    RaycastHit h;
    if (exact_ray(c, o, dd, max_distance, h)) out.push_back(h);
  });
  std::sort(out.begin(), out.end(),
            [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return out;
}

std::optional<RaycastHit> Physics::bullet_raycast(Vec3 origin, Vec3 dir, float max_distance,
                                                  uint32_t layer_mask) {
  sync_if_moved();
  Vec3 to = origin + dir.normalized() * max_distance;
  struct Callback : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    uint32_t mask = kAllLayers;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      return !is_trigger_object(o) && ((mask >> layer_of(o)) & 1u);
    }
  } cb(to_bt(origin), to_bt(to));
  cb.mask = layer_mask;
  w_->world.rayTest(to_bt(origin), to_bt(to), cb);
  if (!cb.hasHit()) return std::nullopt;
  RaycastHit h;
  h.point = from_bt(cb.m_hitPointWorld);
  h.normal = from_bt(cb.m_hitNormalWorld);
  h.distance = cb.m_closestHitFraction * max_distance;
  h.collider = collider_of(cb.m_collisionObject);
  if (RigidBody* b = body_of(cb.m_collisionObject))
    h.rigidbody = b, h.collider = b->colliders_.empty() ? nullptr : b->colliders_[0];
  if (h.collider) h.transform = &h.collider->transform();
  return h;
}

std::vector<Collider*> Physics::overlap_sphere(Vec3 center, float radius, uint32_t layer_mask) {
  return overlap_sphere(center, radius, QueryOptions{layer_mask, false});
}

std::vector<Collider*> Physics::overlap_sphere(Vec3 center, float radius, const QueryOptions& q) {
  std::vector<Collider*> out;
  if (!(radius >= 0) || !std::isfinite(radius)) return out;
  sync_if_moved();
  struct Callback : btBroadphaseAabbCallback {
    std::vector<const btCollisionObject*> hits;
    bool process(const btBroadphaseProxy* proxy) override {
      hits.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
      return true;
    }
  } cb;
  btVector3 c = to_bt(center), r(radius, radius, radius);
  w_->broadphase.aabbTest(c - r, c + r, cb);
  // Exact test: the sphere against each candidate's own shape.
  btSphereShape sphere(std::max(radius, kMinExtent));
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), c));
  auto test = [&](Collider& col, const btCollisionObject* owner) {
    if (!accepts(col, q) || std::find(out.begin(), out.end(), &col) != out.end()) return;
    ++narrow_tests_;
    bool touching = false;
    if (col.kind() == Collider::Kind::Sphere || (col.kind() == Collider::Kind::Capsule)) {
      // Analytic for round shapes.
      Vec3 s = col.transform().lossy_scale();
      Geometry g = geometry(col, s);
      DRot R(col.world_rotation());
      D3 cw = d3(col.world_center());
      D3 ax = R.axis(g.axis);
      D3 near = closest_on_segment(d3(center), cw - ax * g.half_seg, cw + ax * g.half_seg);
      D3 dv = d3(center) - near;
      double rr = g.radius + radius;
      touching = ddot(dv, dv) <= rr * rr;
    } else if (owner && col.shape_) {
      // Boxes and meshes: Bullet's contact test against the collider's own object (or a stand-in
      // placed where the collider sits on its body).
      struct Result : btCollisionWorld::ContactResultCallback {
        bool any = false;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
          if (cp.getDistance() <= 0) any = true;
          return 0;
        }
      } res;
      btCollisionObject standin;
      const btCollisionObject* target = owner;
      if (col.body_) {
        standin.setCollisionShape(col.shape_.get());
        standin.setWorldTransform(shape_pose(col));
        target = &standin;
      }
      w_->world.contactPairTest(&probe, const_cast<btCollisionObject*>(target), res);
      touching = res.any;
    }
    if (touching) out.push_back(&col);
  };
  for (const btCollisionObject* o : cb.hits) {
    if (Collider* col = collider_of(o))
      test(*col, o);
    else if (RigidBody* b = body_of(o))
      for (Collider* c2 : b->colliders_) test(*c2, o);
  }
  return out;
}

// ----- Steps and contacts

void Physics::physics_simulate(float dt) {
  if (!(dt > 0)) return;
  sync_if_moved();
  for (RigidBody* b : bodies_) {
    apply_settings(*b);
    if (b->shape_dirty_) rebuild_body(*b);
  }
  // Velocities before the solver changes them: collisions report the speed they met at.
  for (RigidBody* b : bodies_) {
    b->pending_velocity_ = from_bt(b->body_->getLinearVelocity());
    b->pending_angular_ = from_bt(b->body_->getAngularVelocity());
  }
  w_->world.stepSimulation(dt, 0, dt);
  uint64_t before = game_.transform_version();
  bool was_synced = synced_version_ == before;
  for (RigidBody* b : bodies_) {
    if (b->is_kinematic || !b->body_->isActive()) continue;
    const btTransform& tr = b->body_->getWorldTransform();
    b->transform().set_pose(from_bt(tr.getOrigin()), from_bt(tr.getRotation()));
    b->written_pos_ = b->transform().position();
    b->written_rot_ = b->transform().rotation();
  }
  // Only bodies moved, and Bullet knows where they are: no need to re-read every pose.
  if (was_synced) synced_version_ = game_.transform_version();
  record_contacts();
}

void Physics::record_contacts() {
  std::map<std::pair<Collider*, Collider*>, ContactPair> now;
  auto side = [](const btCollisionObject* o, int child) -> Collider* {
    if (Collider* c = collider_of(o)) return c;
    if (RigidBody* b = body_of(o)) {
      for (Collider* c : b->colliders_)
        if (c->child_index_ == child) return c;
      return b->colliders_.empty() ? nullptr : b->colliders_[0];
    }
    return nullptr;
  };
  auto material_velocity = [](Collider* c, Vec3 p) -> Vec3 {
    RigidBody* b = c->attached_rigidbody();
    if (!b || !b->body_) return {};
    Vec3 com = from_bt(b->body_->getCenterOfMassPosition());
    return b->pending_velocity_ + cross(b->pending_angular_, p - com);
  };
  int n = w_->dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = w_->dispatcher.getManifoldByIndexInternal(i);
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      if (pt.getDistance() > 0) continue;
      Collider* a = side(m->getBody0(), pt.m_index0);
      Collider* b = side(m->getBody1(), pt.m_index1);
      if (!a || !b || a == b || !a->registered_ || !b->registered_) continue;
      bool swap = b < a;
      auto key = swap ? std::make_pair(b, a) : std::make_pair(a, b);
      auto [it, fresh] = now.try_emplace(key);
      ContactPair& cp = it->second;
      Vec3 normal = from_bt(pt.m_normalWorldOnB);  // from b towards a
      Vec3 point = from_bt(swap ? pt.getPositionWorldOnB() : pt.getPositionWorldOnA());
      if (fresh) {
        cp.key_a = key.first, cp.key_b = key.second;
        cp.a = key.first, cp.b = key.second;
        cp.trigger = a->is_trigger || b->is_trigger;
        cp.velocity_a = material_velocity(key.first, point);
        cp.velocity_b = material_velocity(key.second, point);
      }
      cp.points.push_back({point, swap ? -normal : normal, pt.getDistance()});
    }
  }
  auto emit = [&](ContactEvent::Kind kind, const ContactPair& cp) {
    auto one = [&](const Handle<Collider>& self, const Handle<Collider>& other, bool flip) {
      ContactEvent e{kind, cp.trigger, self, other, {}};
      if (!cp.trigger) {
        e.collision.relative_velocity = flip ? cp.velocity_a - cp.velocity_b : cp.velocity_b - cp.velocity_a;
        for (const ContactPoint& p : cp.points)
          e.collision.contacts.push_back({p.point, flip ? -p.normal : p.normal, p.separation});
      }
      w_->events.push_back(std::move(e));
    };
    one(cp.a, cp.b, false);
    one(cp.b, cp.a, true);
  };
  for (const ContactPair& cp : w_->ended) emit(ContactEvent::Exit, cp);
  w_->ended.clear();
  for (auto& [key, cp] : now) emit(w_->pairs.count(key) ? ContactEvent::Stay : ContactEvent::Enter, cp);
  for (auto& [key, cp] : w_->pairs)
    if (!now.count(key)) emit(ContactEvent::Exit, cp);
  w_->pairs = std::move(now);
}

void Physics::physics_contacts() {
  // Delivered from a list of our own: callbacks may destroy, deactivate or spawn freely.
  std::vector<ContactEvent> events = std::move(w_->events);
  w_->events.clear();
  for (ContactEvent& e : events) {
    Collider* self = e.self.get();
    Collider* other = e.other.get();
    if (!self || !other || self->object().destroy_pending()) continue;
    SceneObject& target = self->object();
    if (e.trigger) {
      auto moment = e.kind == ContactEvent::Enter  ? &Moments::trigger_enter
                    : e.kind == ContactEvent::Stay ? &Moments::trigger_stay
                                                   : &Moments::trigger_exit;
      game_.deliver_trigger(target, moment, *other);
    } else {
      auto moment = e.kind == ContactEvent::Enter  ? &Moments::collision_enter
                    : e.kind == ContactEvent::Stay ? &Moments::collision_stay
                                                   : &Moments::collision_exit;
      e.collision.collider = other;
      e.collision.rigidbody = other->attached_rigidbody();
      e.collision.transform = &other->transform();
      game_.deliver_collision(target, moment, e.collision);
      // The body's own object hears about its children's collisions too.
      RigidBody* body = self->attached_rigidbody();
      if (body && &body->object() != &target && e.self.get() && !body->object().destroy_pending())
        game_.deliver_collision(body->object(), moment, e.collision);
    }
  }
}

}  // namespace sg
