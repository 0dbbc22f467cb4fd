// Ray and overlap queries: Bullet's broad phase finds the candidates, the exact geometry decides.
#include "platform/physics/queries.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/physics/exact_geometry.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/physics_world.hpp"

namespace sg {

using namespace exact;

namespace {

/// Extra reach of the broad-phase boxes so a pose that moves a little between syncs is still found.
constexpr float kQueryMargin = 0.01f;  // units
/// Longest ray cast; an infinite length means this far.
constexpr float kMaxRayDistance = 100000;  // units

}  // namespace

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

Value FieldCodec<RaycastHit>::encode(const RaycastHit& h) {
  auto object_of = [](const Component* c) {
    return c ? Value::map({{"ref", Value::of(c->object().path())}}) : Value::null();
  };
  return Value::map({{"point", FieldCodec<Vec3>::encode(h.point)},
                     {"normal", FieldCodec<Vec3>::encode(h.normal)},
                     {"distance", Value::of(h.distance)},
                     {"collider", object_of(h.collider)},
                     {"rigidbody", object_of(h.rigidbody)}});
}

}  // namespace sg
