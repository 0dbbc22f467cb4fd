// Exact sweeps of an upright capsule against boxes turned about Y, spheres and upright capsules: the
// shapes a walker meets most (floors, walls, crates, other walkers), solved in closed form instead of
// by Bullet's iterated convex cast.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/physics/exact_geometry.hpp"

namespace sg::exact {

namespace {

/// How near (units) two shapes may start and still be left to Bullet's cast, which reports contact
/// within a millimetre.
constexpr double kStartClearance = 1e-3;
/// How far from vertical (cosine deficit) an axis may be and still count as upright.
constexpr double kUpright = 1e-6;

D3 axis_unit(int axis, double v) { return axis == 0 ? D3{v, 0, 0} : (axis == 1 ? D3{0, v, 0} : D3{0, 0, v}); }

/// First contact of o + t d (t in 0..1) with a sphere of radius r about c, from outside.
bool segment_sphere(D3 o, D3 d, D3 c, double r, double& t, D3& n) {
  D3 oc = o - c;
  double a = ddot(d, d), b = ddot(oc, d), cc = ddot(oc, oc) - r * r;
  if (a <= 0 || cc < 0 || b >= 0) return false;  // still, inside, or moving away
  double disc = b * b - a * cc;
  if (disc < 0) return false;
  double at = (-b - std::sqrt(disc)) / a;
  if (at < 0 || at > 1) return false;
  t = at;
  n = dnorm(oc + d * at);
  return true;
}

/// Where o + t d (t in 0..1) enters a box of half extents `half` about the origin from outside, and
/// through the faces across which axis.
bool enter_box(D3 o, D3 d, D3 half, double& t, int& through) {
  double t0 = -std::numeric_limits<double>::infinity(), t1 = std::numeric_limits<double>::infinity();
  through = -1;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0) {
      if (o[i] < -half[i] || o[i] > half[i]) return false;
      continue;
    }
    double a = (-half[i] - o[i]) / d[i], b = (half[i] - o[i]) / d[i];
    if (a > b) std::swap(a, b);
    if (a > t0) t0 = a, through = i;
    t1 = std::min(t1, b);
  }
  if (through < 0 || t0 > t1 || t0 < 0 || t0 > 1) return false;
  t = t0;
  return true;
}

}  // namespace

bool segment_axis_capsule(D3 o, D3 d, int axis, double half, double r, double& t, D3& n) {
  const int u = (axis + 1) % 3, v = (axis + 2) % 3;
  bool hit = false;
  double best = std::numeric_limits<double>::infinity();
  // The side: the infinite cylinder, where it lies between the two ends.
  double a = d[u] * d[u] + d[v] * d[v];
  if (a > 0) {
    double b = o[u] * d[u] + o[v] * d[v], c = o[u] * o[u] + o[v] * o[v] - r * r;
    double disc = b * b - a * c;
    if (c >= 0 && b < 0 && disc >= 0) {
      double at = (-b - std::sqrt(disc)) / a;
      double along = o[axis] + d[axis] * at;
      if (at >= 0 && at <= 1 && along >= -half && along <= half) {
        best = at, hit = true;
        D3 p = o + d * at;
        D3 radial = p - axis_unit(axis, along);
        n = dnorm(radial);
      }
    }
  }
  // The two ends.
  for (double end : {-half, half}) {
    double at;
    D3 en;
    if (segment_sphere(o, d, axis_unit(axis, end), r, at, en) && at < best) best = at, n = en, hit = true;
  }
  if (hit) t = best;
  return hit;
}

bool segment_rounded_box(D3 o, D3 d, D3 half, double r, double& t, D3& n) {
  // The box grown by r: a miss there misses the rounded box, and entering it through the flat part
  // of a face is the contact. (A start inside it lies off a corner or edge, outside the rounding.)
  const D3 grown = half + D3{r, r, r};
  if (std::fabs(o.x) > grown.x || std::fabs(o.y) > grown.y || std::fabs(o.z) > grown.z) {
    double t0;
    int through;
    if (!enter_box(o, d, grown, t0, through)) return false;
    D3 p = o + d * t0;
    bool flat = true;
    for (int j = 0; j < 3; ++j)
      if (j != through && std::fabs(p[j]) > half[j]) flat = false;
    if (flat) {
      t = t0;
      n = axis_unit(through, o[through] > 0 ? 1 : -1);
      return true;
    }
  }
  // Near an edge or corner. Past the grown box's surface only the rounded edges and corners are left
  // to enter (its flat faces lie on that surface): the twelve edges as capsules, corners included.
  bool hit = false;
  double best = std::numeric_limits<double>::infinity();
  for (int axis = 0; axis < 3; ++axis) {
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    for (double su : {-1.0, 1.0})
      for (double sv : {-1.0, 1.0}) {
        D3 centre = axis_unit(u, su * half[u]) + axis_unit(v, sv * half[v]);
        double at;
        D3 en;
        if (segment_axis_capsule(o - centre, d, axis, half[axis], r, at, en) && at < best)
          best = at, n = en, hit = true;
      }
  }
  if (hit) t = best;
  return hit;
}

SweepAnswer sweep_upright_capsule(const btCapsuleShape& cast, const btVector3& from, const btVector3& motion,
                                  const btCollisionObject& target, double& fraction, btVector3& normal) {
  if (cast.getUpAxis() != 1) return SweepAnswer::Unsure;
  const double r = cast.getRadius(), a = cast.getHalfHeight();
  const btTransform& tr = target.getWorldTransform();
  const btMatrix3x3& basis = tr.getBasis();
  const D3 rel{static_cast<double>(from.x()) - tr.getOrigin().x(),
               static_cast<double>(from.y()) - tr.getOrigin().y(),
               static_cast<double>(from.z()) - tr.getOrigin().z()};
  const D3 m{motion.x(), motion.y(), motion.z()};
  double t = 0;
  D3 n;
  const btCollisionShape* shape = target.getCollisionShape();
  switch (shape->getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE:
    case CAPSULE_SHAPE_PROXYTYPE: {
      double R = r, H = a;
      if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        R += static_cast<const btSphereShape*>(shape)->getRadius();
      } else {
        auto* cap = static_cast<const btCapsuleShape*>(shape);
        int up = cap->getUpAxis();
        // Its axis in the world must stand vertical.
        if (1 - std::fabs(static_cast<double>(basis[1][up])) > kUpright) return SweepAnswer::Unsure;
        R += cap->getRadius(), H += cap->getHalfHeight();
      }
      // Distance from the start to the core segment of the sum.
      double along = std::clamp(rel.y, -H, H);
      D3 gap = rel - D3{0, along, 0};
      if (std::sqrt(ddot(gap, gap)) <= R + kStartClearance) return SweepAnswer::Unsure;
      if (!segment_axis_capsule(rel, m, 1, H, R, t, n)) return SweepAnswer::Miss;
      break;
    }
    case BOX_SHAPE_PROXYTYPE: {
      // Turned about Y only: its own Y axis is the world's.
      if (1 - static_cast<double>(basis[1][1]) > kUpright) return SweepAnswer::Unsure;
      auto* box = static_cast<const btBoxShape*>(shape);
      const btVector3 core = box->getHalfExtentsWithoutMargin();
      if (core.x() < 0 || core.y() < 0 || core.z() < 0)
        return SweepAnswer::Unsure;  // thinner than its margin
      const double R = r + box->getMargin();
      const D3 half{core.x(), core.y() + a, core.z()};
      // Into the box's frame (the basis is a rotation about Y: its transpose undoes it).
      auto local = [&](D3 w) {
        return D3{basis[0][0] * w.x + basis[1][0] * w.y + basis[2][0] * w.z,
                  basis[0][1] * w.x + basis[1][1] * w.y + basis[2][1] * w.z,
                  basis[0][2] * w.x + basis[1][2] * w.y + basis[2][2] * w.z};
      };
      const D3 o = local(rel), d = local(m);
      D3 out{std::max(std::fabs(o.x) - half.x, 0.0), std::max(std::fabs(o.y) - half.y, 0.0),
             std::max(std::fabs(o.z) - half.z, 0.0)};
      if (std::sqrt(ddot(out, out)) <= R + kStartClearance) return SweepAnswer::Unsure;
      D3 ln;
      if (!segment_rounded_box(o, d, half, R, t, ln)) return SweepAnswer::Miss;
      n = {basis[0][0] * ln.x + basis[0][1] * ln.y + basis[0][2] * ln.z,
           basis[1][0] * ln.x + basis[1][1] * ln.y + basis[1][2] * ln.z,
           basis[2][0] * ln.x + basis[2][1] * ln.y + basis[2][2] * ln.z};
      break;
    }
    default:
      return SweepAnswer::Unsure;
  }
  fraction = t;
  normal = btVector3(static_cast<btScalar>(n.x), static_cast<btScalar>(n.y), static_cast<btScalar>(n.z));
  return SweepAnswer::Hit;
}

}  // namespace sg::exact
