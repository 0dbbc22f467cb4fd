// The exact narrow phase's geometry, in double precision: shapes in world units and the ray tests
// against them. Internal to the physics sources.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/physics/character_controller.hpp"
#include "platform/physics/physics_world.hpp"

namespace sg::exact {

/// Smallest size a shape is built with (zero sizes are logged by the collider and clamped here).
constexpr float kMinExtent = 1e-4f;  // units

struct D3 {
  double x = 0, y = 0, z = 0;
  D3 operator+(D3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  D3 operator-(D3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  D3 operator*(double s) const { return {x * s, y * s, z * s}; }
  double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};
inline D3 d3(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 f3(D3 v) { return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)}; }
inline double ddot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline D3 dcross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline D3 dnorm(D3 a) {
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

inline float max_abs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }
inline float max_abs(Vec3 s) { return std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}); }
inline Vec3 abs3(Vec3 s) { return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}; }

/// A collider's shape in world units: box half extents, or sphere/capsule radius and half segment.
struct Geometry {
  Collider::Kind kind;
  D3 half;              // box
  double radius = 0;    // sphere, capsule
  double half_seg = 0;  // capsule: half the length of its core segment
  int axis = 1;         // capsule axis in the collider's frame
};

inline Geometry geometry(const Collider& c, Vec3 s) {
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
inline bool ray_sphere(D3 o, D3 d, D3 c, double r, double& t, D3& n) {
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
inline D3 closest_on_segment(D3 p, D3 a, D3 b) {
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
inline bool clip_to_box(D3 o, D3 d, D3 lo, D3 hi, double& t0, double& t1) {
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

// ---- Sweeps of an upright capsule (exact_sweep.cpp)
//
// A capsule that keeps its rotation, swept through a convex shape, is a point moving along a segment
// through the Minkowski sum of the two: against an upright capsule or a sphere an upright capsule,
// against a box turned only about Y a box with its edges rounded. Motions are given whole (t runs
// 0..1 over the move), and shapes start clear of each other.

/// First contact of o + t d (t in 0..1) with a capsule along `axis` (its core from -half to half on
/// that axis, about the origin) of radius r; the outward normal there.
bool segment_axis_capsule(D3 o, D3 d, int axis, double half, double r, double& t, D3& n);
/// First contact of o + t d (t in 0..1) with a box of half extents `half` about the origin whose
/// edges and corners are rounded by r (the box grown by r in every direction); the outward normal.
bool segment_rounded_box(D3 o, D3 d, D3 half, double r, double& t, D3& n);

enum class SweepAnswer { Miss, Hit, Unsure };
/// The sweep of `cast`, an upright capsule (Y up) centred at `from`, by `motion` against the Bullet
/// object `target`, solved exactly when the target's shape is a box turned only about Y, a sphere or
/// an upright capsule. On a hit: the fraction of the motion travelled and the normal facing the
/// capsule. Unsure for any other shape, or when the two start within a millimetre of each other
/// (where Bullet's own cast decides).
SweepAnswer sweep_upright_capsule(const btCapsuleShape& cast, const btVector3& from, const btVector3& motion,
                                  const btCollisionObject& target, double& fraction, btVector3& normal);

}  // namespace sg::exact
