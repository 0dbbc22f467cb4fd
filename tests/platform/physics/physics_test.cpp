// Ray casts and overlaps: exact hits on every collider kind, masks, triggers, disabled colliders.
#include "platform/physics/physics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>

#include "platform/physics/character_controller.hpp"
#include "platform/physics/physics2d.hpp"
#include "platform/physics/rigid_body.hpp"
#include "platform/runtime/game.hpp"

namespace sg {
namespace {

/// Spawns an object with one component of class `T`, configured before it goes live.
template <class T>
T& spawn(Game& g, Vec3 pos, std::function<void(T&)> configure, Quat rot = {}, Vec3 scl = Vec3::one(),
         int layer = 0) {
  // Scale and layer go into the template while position and rotation are arguments of the spawn
  // call. The returned reference points at a component held by the game, so it must not be used
  // after that object is destroyed.
  Template t;
  t.root.scale = scl;
  t.root.layer = layer;
  t.root.with<T>(configure);
  return *g.spawn(t, pos, rot).template get<T>();
}

// Rotation and scale come before the centre offset, so a test that only wants an offset still has
// to pass `{}` and `Vec3::one()` first.
BoxCollider& box(Game& g, Vec3 pos, Vec3 size, Quat rot = {}, Vec3 scl = Vec3::one(), Vec3 center = {}) {
  return spawn<BoxCollider>(
      g, pos, [&](BoxCollider& c) { c.size = size, c.center = center; }, rot, scl);
}
SphereCollider& sphere(Game& g, Vec3 pos, float radius, Vec3 scl = Vec3::one(), Quat rot = {}) {
  return spawn<SphereCollider>(
      g, pos, [&](SphereCollider& c) { c.radius = radius; }, rot, scl);
}
// `height` is the full length, caps included, and `direction` picks the axis: 0 is X, 1 is Y, 2 is
// Z. There is no scale parameter, so the reference test can use the radius and height as they
// stand.
CapsuleCollider& capsule(Game& g, Vec3 pos, float radius, float height, int direction = 1, Quat rot = {}) {
  return spawn<CapsuleCollider>(
      g, pos, [&](CapsuleCollider& c) { c.radius = radius, c.height = height, c.direction = direction; },
      rot);
}
// `name` is either a built-in such as "builtin:cube" or a path below the game's assets directory.
MeshCollider& mesh(Game& g, Vec3 pos, std::string name, Vec3 scl = Vec3::one(), Quat rot = {}) {
  return spawn<MeshCollider>(
      g, pos, [&](MeshCollider& c) { c.mesh = name; }, rot, scl);
}

// ----- Table of single rays

struct RayCase {
  const char* name;
  std::function<void(Game&)> build;
  // `dir` need not have unit length; the checks normalise it before they work out the expected
  // point.
  Vec3 origin, dir;
  float max_distance;
  // When this is false the loop stops after checking that nothing was hit, so `distance` and
  // `normal` are only placeholders in such rows.
  bool hit;
  float distance;
  Vec3 normal;
};

// Every row gets a fresh Game, so colliders of one case can't block the ray of the next. The
// expected distances are worked out by hand from the shapes built in each row.
TEST(PhysicsRaycast, TableOfCases) {
  const RayCase cases[] = {
      {"box face",
       [](Game& g) {
         // The box is 2 deep around z = 10, so its near face lies at z = 9 and the normal points
         // back at the ray.
         box(g, {0, 0, 10}, {2, 2, 2});
       },
       {0, 0, 0},
       {0, 0, 1},
       100,
       true,
       9,
       {0, 0, -1}},
      {"box turned 45 degrees",
       [](Game& g) {
         // Seen from above the box is a diamond whose near corner lies sqrt(2) before z = 10, at
         // 8.586. The ray runs 0.3 to the side of that corner, and a 45 degree face recedes by the
         // same 0.3, which gives 8.886.
         box(g, {0, 0, 10}, {2, 2, 2}, Quat::euler(0, 45, 0));
       },
       {0.3f, 0, 0},
       {0, 0, 1},
       100,
       true,
       10 + 0.3f - std::sqrt(2.0f),
       {0.7071f, 0, -0.7071f}},
      {"scaled box",
       [](Game& g) {
         // Size 1 times scale 4 gives a half depth of 2, so the near face is at 10 - 2 = 8.
         box(g, {0, 0, 10}, {1, 1, 1}, {}, {1, 1, 4});
       },
       {0, 0, 0},
       {0, 0, 1},
       100,
       true,
       8,
       {0, 0, -1}},
      {"box centre offset",
       [](Game& g) {
         // The offset moves the box's centre to z = 7, and half its depth of 1 puts the near face
         // at 6.5.
         box(g, {0, 0, 10}, {1, 1, 1}, {}, Vec3::one(), {0, 0, -3});
       },
       {0, 0, 0},
       {0, 0, 1},
       100,
       true,
       6.5f,
       {0, 0, -1}},
      {"non-unit direction is normalised",
       [](Game& g) {
         // The direction is 5 long, yet the distance must come back in world units: 9, not 9 / 5 =
         // 1.8.
         box(g, {0, 0, 10}, {2, 2, 2});
       },
       {0, 0, 0},
       {0, 0, 5},
       100,
       true,
       9,
       {0, 0, -1}},
      {"too short",
       [](Game& g) {
         // The face is at 9, so a ray limited to 8.9 ends just before it.
         box(g, {0, 0, 10}, {2, 2, 2});
       },
       {0, 0, 0},
       {0, 0, 1},
       8.9f,
       false,
       0,
       {}},
      {"zero direction",
       [](Game& g) {
         // A zero vector can't be normalised; the query has to answer with a miss and not with NaN
         // values.
         box(g, {0, 0, 10}, {2, 2, 2});
       },
       {0, 0, 0},
       {0, 0, 0},
       100,
       false,
       0,
       {}},
      {"starts inside the box",
       [](Game& g) {
         // A ray that begins within a solid doesn't report it, not even where it leaves through
         // the far face at z = 1. `RefShape::entry` follows the same rule.
         box(g, {0, 0, 0}, {2, 2, 2});
       },
       {0, 0, 0},
       {0, 0, 1},
       100,
       false,
       0,
       {}},
      {"sphere",
       [](Game& g) {
         // The top of the sphere is at 3 + 1 = 4, and 20 - 4 = 16.
         sphere(g, {0, 3, 0}, 1);
       },
       {0, 20, 0},
       {0, -1, 0},
       100,
       true,
       16,
       {0, 1, 0}},
      {"sphere uses the largest scale",
       [](Game& g) {
         // A sphere stays round under uneven scale and takes the largest factor: radius 1 * 3 = 3,
         // top at y = 6, distance 14. The Z factor of 2 would have given 15.
         sphere(g, {0, 3, 0}, 1, {1, 3, 2});
       },
       {0, 20, 0},
       {0, -1, 0},
       100,
       true,
       14,
       {0, 1, 0}},
      {"capsule side",
       [](Game& g) {
         // The straight part runs from y = -1.5 to 1.5, so a ray at y = 1 meets the side and not a
         // cap: 5 - 0.5 = 4.5.
         capsule(g, {5, 0, 0}, 0.5f, 4);
       },
       {0, 1, 0},
       {1, 0, 0},
       100,
       true,
       4.5f,
       {-1, 0, 0}},
      {"capsule cap",
       [](Game& g) {
         // This pins down that the height includes the caps: the top is at 4 / 2 = 2 and the
         // distance 8. Caps added on top of the height would give 7.5.
         capsule(g, {0, 0, 0}, 0.5f, 4);
       },
       {0, 10, 0},
       {0, -1, 0},
       100,
       true,
       8,
       {0, 1, 0}},
      {"capsule along Z",
       [](Game& g) {
         // With direction 2 the 6 units of height lie along Z, so the near end is at z = -3 and 20
         // - 3 = 17.
         capsule(g, {0, 0, 0}, 1, 6, 2);
       },
       {0, 0, -20},
       {0, 0, 1},
       100,
       true,
       17,
       {0, 0, -1}},
      {"mesh cube",
       [](Game& g) {
         mesh(g, {0, 0, 10}, "builtin:cube", {2, 2, 2});
       },
       {0, 0, 0},
       {0, 0, 1},
       100,
       true,
       9,
       {0, 0, -1}},
      {"mesh plane from above",
       [](Game& g) {
         mesh(g, {0, -1, 0}, "builtin:plane");
       },
       {1, 5, 1},
       {0, -1, 0},
       100,
       true,
       6,
       {0, 1, 0}},
      {"mesh plane is not hit from below",
       [](Game& g) {
         // Mesh triangles are one-sided: the same plane that stops a ray from above lets one from
         // below through.
         mesh(g, {0, -1, 0}, "builtin:plane");
       },
       {1, -5, 1},
       {0, 1, 0},
       100,
       false,
       0,
       {}},
      {"nearest of two",
       [](Game& g) {
         // The farther box is built first, so a query that returned the first collider it came
         // across would report 29 here.
         box(g, {0, 0, 30}, {2, 2, 2}), box(g, {0, 0, 10}, {2, 2, 2});
       },
       {0, 0, 0},
       {0, 0, 1},
       100,
       true,
       9,
       {0, 0, -1}},
  };
  for (const RayCase& rc : cases) {
    SCOPED_TRACE(rc.name);
    Game g;
    rc.build(g);
    auto hit = physics_of(g).raycast(rc.origin, rc.dir, rc.max_distance);
    ASSERT_EQ(hit.has_value(), rc.hit);
    if (!hit) continue;
    EXPECT_NEAR(hit->distance, rc.distance, 1e-4f);
    EXPECT_NEAR(hit->normal.x, rc.normal.x, 1e-3f);
    EXPECT_NEAR(hit->normal.y, rc.normal.y, 1e-3f);
    EXPECT_NEAR(hit->normal.z, rc.normal.z, 1e-3f);
    // Only rows with a hit get this far, so the zero direction is never normalised here.
    Vec3 expected_point = rc.origin + rc.dir.normalized() * rc.distance;
    EXPECT_NEAR(distance(hit->point, expected_point), 0, 1e-3f);
    ASSERT_NE(hit->collider, nullptr);
    // The hit's transform is that of the collider itself; for a collider below a rigid body it is
    // the child's, not the body's.
    EXPECT_EQ(hit->transform, &hit->collider->transform());
  }
}

// ----- Long rays against an independent double-precision reference

/// Distance (double) from a point to a collider's solid, from its pose: 0 inside.
struct RefShape {
  int kind;  // 0 box, 1 sphere, 2 capsule
  // `c` is the world centre with the collider's offset applied, and the columns of `rot` are the
  // local axes in world space. `half` is used for boxes only, `radius` for spheres and capsules,
  // and `half_seg` is half the capsule's core line without its caps.
  double c[3], rot[3][3], half[3], radius, half_seg;
  int axis;
  Collider* collider;

  // Brings the point into the shape's local frame first, so each kind can be measured against its
  // own axes. The result is clamped at exactly 0 inside, and `entry` depends on that when it
  // compares with 0.
  double dist(const double p[3]) const {
    double l[3];
    for (int i = 0; i < 3; ++i)
      l[i] = rot[0][i] * (p[0] - c[0]) + rot[1][i] * (p[1] - c[1]) + rot[2][i] * (p[2] - c[2]);
    // Each axis adds only what sticks out beyond the half extent. With half extents of 1, the
    // local point (4, 5, 0) overshoots by 3 and 4, so it is 5 away.
    if (kind == 0) {
      double s = 0;
      for (int i = 0; i < 3; ++i) {
        double e = std::max(0.0, std::fabs(l[i]) - half[i]);
        s += e * e;
      }
      return std::sqrt(s);
    }
    // Taking away the nearest point of the core line leaves the vector from that line to the
    // point; the rest is then the same as for a sphere. With half_seg 1.5 and radius 0.5, a point
    // 4 up the axis keeps 2.5 and is 2 away.
    if (kind == 2) l[axis] -= std::clamp(l[axis], -half_seg, half_seg);
    return std::max(0.0, std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]) - radius);
  }

  /// First distance along the ray at which it touches the solid (convex: search, then bisect).
  std::optional<double> entry(const double o[3], const double d[3], double len) const {
    auto at = [&](double t) {
      double p[3] = {o[0] + d[0] * t, o[1] + d[1] * t, o[2] + d[2] * t};
      return dist(p);
    };
    if (at(0) == 0) return std::nullopt;  // starts inside
    double lo = 0, hi = len;
    // The distance to a convex solid along a straight line falls and then rises, so the third
    // beyond the larger sample can't hold the minimum. A tie keeps the part nearer the origin.
    // After 120 rounds the interval has shrunk past what a double resolves.
    for (int i = 0; i < 120; ++i) {
      double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
      if (at(m1) <= at(m2))
        hi = m2;
      else
        lo = m1;
    }
    double tmin = (lo + hi) / 2;
    // Even the closest point of the ray stays clear of the solid, so it is a miss. The small
    // margin absorbs rounding on rays that only graze the surface.
    if (at(tmin) > 1e-9) return std::nullopt;
    // From here `a` is outside and `b` is touching, to within that margin. Each halving keeps this
    // true, so `b` closes in on the entry point and not on the exit.
    double a = 0, b = tmin;
    for (int i = 0; i < 100; ++i) {
      double m = (a + b) / 2;
      (at(m) > 0 ? a : b) = m;
    }
    return b;
  }
};

// Fills in the centre, rotation and collider only. The caller sets the kind and its sizes, because
// those come from different fields for each collider class.
void fill_pose(RefShape& r, const Collider& c) {
  Quat q = c.world_rotation();
  // A float quaternion is only nearly of unit length. Normalising it again in double keeps the
  // matrix below a pure rotation, which `dist` needs because it uses the transpose as the inverse.
  double x = q.x, y = q.y, z = q.z, w = q.w, n = std::sqrt(x * x + y * y + z * z + w * w);
  x /= n, y /= n, z /= n, w /= n;
  double m[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                    {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                    {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  std::copy(&m[0][0], &m[0][0] + 9, &r.rot[0][0]);
  Vec3 s = c.transform().lossy_scale(), p = c.transform().position();
  // The offset is scaled first, then rotated and added to the position. Any other order would
  // misplace the centre of a box that is both turned and unevenly scaled.
  double off[3] = {c.center.x * double(s.x), c.center.y * double(s.y), c.center.z * double(s.z)};
  for (int i = 0; i < 3; ++i) r.c[i] = double(p[i]) + m[i][0] * off[0] + m[i][1] * off[1] + m[i][2] * off[2];
  r.collider = const_cast<Collider*>(&c);
}

// Compares ray casts over long distances with a brute-force search in double precision, which
// shares no intersection code with the engine. Boxes, spheres and capsules go through `RefShape`,
// meshes through their world-space triangles.
TEST(PhysicsRaycast, LongRaysMatchAnExactReference) {
  Game g;
  // The seed is fixed so that a failing ray number can be found again. Adding, removing or moving
  // a draw from `rng` changes every collider and ray that comes after it.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-300, 300), unit(0, 1), ang(0, 360);
  std::vector<RefShape> refs;
  struct Tri {
    double a[3], b[3], c[3];
    Collider* collider;
  };
  std::vector<Tri> tris;
  // The four kinds take turns, which gives 30 of each. Heights are squeezed to a fifth, so the
  // scene is a wide slab of 600 by 120 by 600 units.
  for (int i = 0; i < 120; ++i) {
    Vec3 p{pos(rng), pos(rng) * 0.2f, pos(rng)};
    Quat q = Quat::euler(ang(rng), ang(rng), ang(rng));
    RefShape r{};
    switch (i % 4) {
      case 0: {
        Vec3 size{0.2f + 5 * unit(rng), 0.05f + 3 * unit(rng), 0.2f + 5 * unit(rng)};
        Vec3 scl{0.5f + unit(rng), 0.5f + unit(rng), 0.5f + unit(rng)};
        auto& c = box(g, p, size, q, scl, {unit(rng) - 0.5f, 0, unit(rng) - 0.5f});
        r.kind = 0;
        for (int k = 0; k < 3; ++k) r.half[k] = double(std::fabs(size[k] * scl[k])) / 2;
        fill_pose(r, c);
        refs.push_back(r);
        break;
      }
      case 1: {
        // The scale stays at one so that the collider's radius can serve as the world radius of
        // the reference.
        auto& c = sphere(g, p, 0.1f + 3 * unit(rng), Vec3::one(), q);
        r.kind = 1, r.radius = c.radius;
        fill_pose(r, c);
        refs.push_back(r);
        break;
      }
      case 2: {
        // The height is never less than twice the radius, so the capsule doesn't degenerate. `i %
        // 3` runs through all three directions over the capsules built here.
        float radius = 0.1f + unit(rng);
        auto& c = capsule(g, p, radius, 2 * radius + 4 * unit(rng), i % 3, q);
        r.kind = 2, r.radius = c.radius, r.half_seg = std::max(0.0, double(c.height) / 2 - c.radius),
        r.axis = c.direction;
        fill_pose(r, c);
        refs.push_back(r);
        break;
      }
      case 3: {
        // All scale factors are positive. A mirrored scale would flip the winding, and with it the
        // side that `tri_hit` takes for the front.
        Vec3 scl{0.5f + 4 * unit(rng), 0.5f + 4 * unit(rng), 0.5f + 4 * unit(rng)};
        auto& c = mesh(g, p, "builtin:cube", scl, q);
        Transform& t = c.transform();
        const auto& m = *c.triangles();
        for (size_t k = 0; k + 2 < m.indices.size(); k += 3) {
          Tri tr{};
          Vec3 v[3] = {t.transform_point(m.vertices[m.indices[k]]),
                       t.transform_point(m.vertices[m.indices[k + 1]]),
                       t.transform_point(m.vertices[m.indices[k + 2]])};
          for (int j = 0; j < 3; ++j) tr.a[j] = v[0][j], tr.b[j] = v[1][j], tr.c[j] = v[2][j];
          tr.collider = &c;
          tris.push_back(tr);
        }
        break;
      }
    }
  }
  // A ray against a world-space triangle, front side only (the reference for meshes).
  auto tri_hit = [](const Tri& t, const double o[3], const double d[3]) -> std::optional<double> {
    double e1[3], e2[3], n[3];
    for (int i = 0; i < 3; ++i) e1[i] = t.b[i] - t.a[i], e2[i] = t.c[i] - t.a[i];
    // The normal keeps the length of the cross product. That is harmless: the length cancels in
    // `t0`, and elsewhere only the sign matters.
    n[0] = e1[1] * e2[2] - e1[2] * e2[1], n[1] = e1[2] * e2[0] - e1[0] * e2[2],
    n[2] = e1[0] * e2[1] - e1[1] * e2[0];
    double dn = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
    // Zero means the ray runs parallel to the triangle, and a positive value that it comes from
    // behind; neither counts as a hit.
    if (dn >= 0) return std::nullopt;
    double t0 = (n[0] * (t.a[0] - o[0]) + n[1] * (t.a[1] - o[1]) + n[2] * (t.a[2] - o[2])) / dn;
    if (t0 < 0) return std::nullopt;
    double p[3] = {o[0] + d[0] * t0, o[1] + d[1] * t0, o[2] + d[2] * t0};
    // Inside when the point is on the inner side of all three edges.
    const double* v[3] = {t.a, t.b, t.c};
    for (int k = 0; k < 3; ++k) {
      const double* a = v[k];
      const double* b = v[(k + 1) % 3];
      double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
      double cr[3] = {ab[1] * ap[2] - ab[2] * ap[1], ab[2] * ap[0] - ab[0] * ap[2],
                      ab[0] * ap[1] - ab[1] * ap[0]};
      // A point exactly on an edge gives 0 and counts as inside, so a ray through the seam between
      // two triangles isn't lost.
      if (cr[0] * n[0] + cr[1] * n[1] + cr[2] * n[2] < 0) return std::nullopt;
    }
    return t0;
  };

  Physics& ph = physics_of(g);
  constexpr float kLength = 1500;  // a long sniper shot, units
  std::vector<Vec3> centres;
  for (const RefShape& r : refs) centres.push_back(r.collider->transform().position());
  // A mesh adds its position once per triangle, so rays are aimed at meshes more often than at the
  // other shapes.
  for (const Tri& t : tris) centres.push_back(t.collider->transform().position());
  std::uniform_int_distribution<size_t> pick(0, centres.size() - 1);
  std::uniform_real_distribution<float> jitter(-3, 3);
  int hits = 0, rays = 1500;
  for (int i = 0; i < rays; ++i) {
    // From far outside the scene towards (near) one of the colliders.
    Vec3 dir = Vec3{unit(rng) - 0.5f, (unit(rng) - 0.5f) * 0.3f, unit(rng) - 0.5f}.normalized();
    // The aim point is up to 3 units off on each axis, so near misses and grazing hits turn up as
    // well as plain hits.
    Vec3 aim = centres[pick(rng)] + Vec3{jitter(rng), jitter(rng), jitter(rng)};
    // The ray starts 700 before the aim point and, at 1500 long, goes on for 800 beyond it, so it
    // can also meet colliders behind the one it was aimed at.
    Vec3 origin = aim - dir * 700.0f;
    double o[3] = {origin.x, origin.y, origin.z};
    // The float direction is normalised again in double, so that `t` in the reference is a true
    // distance.
    double dl = std::sqrt(double(dir.x) * dir.x + double(dir.y) * dir.y + double(dir.z) * dir.z);
    double d[3] = {dir.x / dl, dir.y / dl, dir.z / dl};
    double best = std::numeric_limits<double>::infinity();
    Collider* best_c = nullptr;
    for (const RefShape& r : refs)
      if (auto t = r.entry(o, d, kLength); t && *t < best) best = *t, best_c = r.collider;
    for (const Tri& t : tris)
      if (auto h = tri_hit(t, o, d); h && *h <= kLength && *h < best) best = *h, best_c = t.collider;
    auto hit = ph.raycast(origin, dir, kLength);
    // A wrong hit or miss ends the test at once, while a wrong collider or distance below is
    // recorded and the loop goes on.
    ASSERT_EQ(hit.has_value(), best_c != nullptr) << "ray " << i;
    if (!hit) continue;
    ++hits;
    EXPECT_EQ(hit->collider, best_c) << "ray " << i << " reference at " << best << ", got " << hit->distance;
    // Floats near 700 are about 0.00006 apart, so the tolerance leaves room for several rounding
    // steps but not for a wrong surface.
    EXPECT_NEAR(hit->distance, best, 1e-3) << "ray " << i;
  }
  EXPECT_GT(hits, rays / 5);  // a good share of the rays hit something
}

// ----- Masks, triggers, enabled flags, moved colliders

TEST(PhysicsRaycast, MasksTriggersAndDisabledColliders) {
  Game g;
  Physics& ph = physics_of(g);
  BoxCollider& near = box(g, {0, 0, 10}, {2, 2, 2});
  near.object().set_layer(3);
  BoxCollider& far = box(g, {0, 0, 20}, {2, 2, 2});
  BoxCollider& zone = spawn<BoxCollider>(g, {0, 0, 5}, [](BoxCollider& c) { c.is_trigger = true; });
  // Returns the nearest collider on the ray along +Z, or null. The three boxes stand in line on
  // it, so the answer shows which of them the query skipped.
  auto first = [&](uint32_t mask = kAllLayers, bool triggers = false) {
    auto h = ph.raycast({0, 0, 0}, {0, 0, 1}, 100, QueryOptions{mask, triggers});
    return h ? h->collider : nullptr;
  };
  EXPECT_EQ(first(), &near);                  // the trigger in front is not hit by default
  EXPECT_EQ(first(kAllLayers, true), &zone);  // unless asked
  EXPECT_EQ(first(~(1u << 3)), &far);         // layer 3 masked out
  // An empty mask matches no layer at all.
  EXPECT_EQ(first(0), nullptr);

  near.set_enabled(false);  // a disabled collider lets the bullet through
  EXPECT_EQ(first(), &far);
  near.set_enabled(true);
  EXPECT_EQ(first(), &near);
  // Turning off the whole object must have the same effect as disabling the component, and must be
  // undone just as completely.
  near.object().set_active(false);
  EXPECT_EQ(first(), &far);
  near.object().set_active(true);
  EXPECT_EQ(first(), &near);

  // Game code moves a static collider: the next query sees it.
  near.transform().set_position({0, 0, 30});
  EXPECT_EQ(first(), &far);
  // Being out of the way isn't enough: this ray from above shows that the collider can be hit at
  // its new place.
  EXPECT_EQ(ph.raycast({0, 5, 30}, {0, -1, 0}, 10)->collider, &near);

  // Hits come sorted by distance, far's face at 19 before near's at 29. The trigger at z = 5 is
  // left out here too, hence two hits and not three.
  auto all = ph.raycast_all({0, 0, 0}, {0, 0, 1}, 100);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].collider, &far);
  EXPECT_EQ(all[1].collider, &near);
  EXPECT_LT(all[0].distance, all[1].distance);

  // Destroyed: gone at the end of the frame.
  g.destroy(far.object());
  g.step(1 / 60.0f);
  EXPECT_EQ(first(), &near);
}

// The body sits on the parent and the collider on a child 2 units up. The hit has to name the
// parent's body but the child's transform; the part's near face is at 10 - 0.5 = 9.5.
TEST(PhysicsRaycast, HitReportsTheRigidBodyOfAChildCollider) {
  Game g;
  Template t;
  t.root.with<RigidBody>([](RigidBody& b) { b.use_gravity = false; });
  t.root.child("Part").with<BoxCollider>([](BoxCollider& c) { c.size = {1, 1, 1}; });
  t.root.children[0].position = {0, 2, 0};
  SceneObject& o = g.spawn(t, {0, 0, 10}, {});
  auto hit = physics_of(g).raycast({0, 2, 0}, {0, 0, 1}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->rigidbody, o.get<RigidBody>());
  EXPECT_EQ(hit->transform, &o.transform().child(0));
  EXPECT_NEAR(hit->distance, 9.5f, 1e-4f);
}

TEST(PhysicsOverlap, SphereFindsTouchingCollidersOnly) {
  Game g;
  Physics& ph = physics_of(g);
  BoxCollider& b = box(g, {3, 0, 0}, {2, 2, 2});              // face at x = 2
  SphereCollider& s = sphere(g, {0, 0, 3.5f}, 1);             // surface at z = 2.5
  CapsuleCollider& c = capsule(g, {-4, 0, 0}, 0.5f, 4);       // surface at x = -3.5
  MeshCollider& m = mesh(g, {0, -2.5f, 0}, "builtin:plane");  // y = -2.5
  BoxCollider& corner = box(g, {2.5f, 2.5f, 0}, {1, 1, 1}, Quat::euler(0, 0, 45));
  struct Case {
    float radius;
    std::vector<Collider*> expected;
  };
  // The radii step past the surfaces one group at a time: 2 for the box, 2.5 for the sphere and
  // the plane, 3.5 for the capsule.
  for (const Case& k :
       {Case{1.9f, {}}, Case{2.1f, {&b}}, Case{2.6f, {&b, &s, &m}}, Case{3.6f, {&b, &s, &c, &m}}}) {
    SCOPED_TRACE(k.radius);
    auto got = ph.overlap_sphere({0, 0, 0}, k.radius);
    // The nearest face of the turned box is 3.54 - 0.5 = 3.04 from the origin, so the largest
    // radius does reach it.
    std::erase(got, &corner);  // checked below
    // The order of overlap results isn't part of what is tested, so both lists are sorted by
    // address before they are compared.
    std::sort(got.begin(), got.end());
    auto want = k.expected;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
  }
  // The turned box's bounds reach the sphere but the box itself does not.
  auto got = ph.overlap_sphere({1.2f, 1.2f, 0}, 0.6f);
  EXPECT_EQ(std::count(got.begin(), got.end(), &corner), 0);
  b.object().set_layer(5);
  got = ph.overlap_sphere({0, 0, 0}, 2.1f, 1u << 5);
  EXPECT_EQ(got, std::vector<Collider*>{&b});
  EXPECT_TRUE(ph.overlap_sphere({0, 0, 0}, 2.1f, ~(1u << 5)).empty());
}

TEST(PhysicsColliders, BoundsAndClosestPoint) {
  Game g;
  BoxCollider& b = box(g, {10, 0, 0}, {2, 4, 6});
  // The tolerance of 0.05 allows for bounds slightly larger than the shape. The closest point is
  // therefore compared with the reported bounds and not with 9.
  Bounds bb = b.bounds();
  EXPECT_NEAR(bb.min.x, 9, 0.05f);
  EXPECT_NEAR(bb.max.y, 2, 0.05f);
  EXPECT_NEAR(bb.max.z, 3, 0.05f);
  Vec3 p = b.closest_point_on_bounds({0, 0, 0});
  EXPECT_NEAR(p.x, bb.min.x, 1e-5f);
  // A point already inside the bounds comes back unchanged.
  EXPECT_EQ(b.closest_point_on_bounds(bb.center()), bb.center());
}

TEST(PhysicsColliders, BadConfigurationIsLoggedAndSafe) {
  Game g;
  struct Case {
    std::function<void(Game&)> build;
    const char* log_part;
  };
  const Case cases[] = {
      {[](Game& gg) {
         box(gg, {}, {0, 1, -2});
       },
       "BoxCollider on \"Object\": size (0, 1, -2) must be positive"},
      {[](Game& gg) { sphere(gg, {}, -1); }, "SphereCollider on \"Object\": radius -1 must be positive"},
      {[](Game& gg) { capsule(gg, {}, 0.5f, 2, 7); }, "direction 7 is not 0 (X), 1 (Y) or 2 (Z); using 1"},
      {[](Game& gg) { mesh(gg, {}, "walls/none.glb"); }, "is missing; the collider is left out of the world"},
      {[](Game& gg) { mesh(gg, {}, "../secret.glb"); }, "is not a valid asset name"},
      {[](Game& gg) { mesh(gg, {}, "builtin:teapot"); }, "unknown built-in mesh"},
      {[](Game& gg) { mesh(gg, {}, ""); }, "no mesh is set"},
      {[](Game& gg) { spawn<RigidBody>(gg, {}, [](RigidBody& b) { b.mass = 0; }); },
       "mass 0 must be positive; using 1"},
  };
  for (const Case& k : cases) {
    Game gg;
    k.build(gg);
    // The assertion also guards the `back()` calls that follow. The expected message must be the
    // last line logged, so a later message from the same build would fail the case.
    ASSERT_FALSE(gg.log().lines().empty()) << k.log_part;
    EXPECT_NE(gg.log().lines().back().find(k.log_part), std::string::npos) << gg.log().lines().back();
    // Whatever was built, queries and steps go on.
    physics_of(gg).raycast({0, 10, 0}, {0, -1, 0}, 100);
    physics_of(gg).overlap_sphere({}, 3);
    gg.step(0.05f);
  }
  // The zero-size box is still a (thin) box where it stands.
  box(g, {0, 0, 10}, {2, 0, 2});
  auto hit = physics_of(g).raycast({0, 5, 10}, {0, -1, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 5, 1e-3f);
}

TEST(PhysicsColliders, SceneDataNamesAndFields) {
  // Scene files reach the components by these names; a class dropped by the linker would vanish here.
  const std::pair<const char*, std::vector<const char*>> classes[] = {
      {"BoxCollider", {"center", "is_trigger", "size"}},
      {"SphereCollider", {"center", "is_trigger", "radius"}},
      {"CapsuleCollider", {"center", "is_trigger", "radius", "height", "direction"}},
      {"MeshCollider", {"center", "is_trigger", "mesh"}},
      {"RigidBody", {"mass", "is_kinematic", "use_gravity", "drag", "angular_drag"}},
      {"CharacterController", {"center", "radius", "height", "step_offset", "slope_limit"}},
      {"BoxCollider2D", {"offset", "sorting_order", "size"}},
      {"CircleCollider2D", {"offset", "sorting_order", "radius"}},
  };
  for (const auto& [name, fields] : classes) {
    const ClassInfo* info = Registry::find(name);
    // This has to be an assertion, since the next line goes through the pointer.
    ASSERT_NE(info, nullptr) << name;
    for (const char* f : fields) EXPECT_NE(info->field(f), nullptr) << name << "." << f;
  }
}

TEST(PhysicsColliders, BuiltFromSceneData) {
  const char* text = R"({"objects": [
    {"name": "Wall", "position": [0, 0, 10], "layer": 2,
     "components": [{"class": "BoxCollider", "fields": {"size": [4, 4, 1], "center": [0, 1, 0]}}]},
    {"name": "Floor", "components": [{"class": "MeshCollider", "fields": {"mesh": "builtin:plane"}}]},
    {"name": "Crate", "position": [2, 3, 0],
     "components": [{"class": "BoxCollider"}, {"class": "RigidBody", "fields": {"mass": 4}}]}]})";
  auto scene = parse_scene(text, "test.json", SceneReadOptions{});
  ASSERT_TRUE(scene) << (scene.errors.empty() ? "" : scene.errors[0]);
  Game g;
  g.activate_scene(*scene.value);
  Physics& ph = physics_of(g);
  // The ray at y = 2.5 meets the wall only because its centre offset lifts it to span -1 to 3;
  // without the offset it would end at 2. The front face is at 10 - 0.5 = 9.5.
  auto hit = ph.raycast({0, 2.5f, 0}, {0, 0, 1}, 100, 1u << 2);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->object().name(), "Wall");
  EXPECT_NEAR(hit->distance, 9.5f, 1e-4f);
  EXPECT_FALSE(ph.raycast({0, 2.5f, 0}, {0, 0, 1}, 100, 1u << 0));
  EXPECT_EQ(ph.raycast({1, 5, 1}, {0, -1, 0}, 100)->collider->object().name(), "Floor");
  // Two seconds of steps let the crate fall 2.5 units and come to rest, with its centre half its
  // height above the floor.
  for (int i = 0; i < 100; ++i) g.step(0.02f);
  EXPECT_NEAR(g.find("Crate")->transform().position().y, 0.5f, 0.05f);  // fell onto the floor

  // A mesh asset that is not there, and a mistyped built-in, are errors of the file.
  SceneReadOptions in_build_dir{{}, std::filesystem::path(SG_BINARY_DIR), nullptr, {}};
  const std::pair<const char*, const char*> bad_cases[] = {
      {R"({"mesh": {"asset": "walls/none.glb"}})", "mesh \"walls/none.glb\" not found"},
      {R"({"mesh": "builtin:cub"})",
       "or \"builtin:cube\", \"builtin:plane\", \"builtin:quad\", got the string"},
  };
  for (const auto& [fields, message] : bad_cases) {
    // The closing brackets must match those opened in the first part, or the parser would report
    // broken JSON and not the mesh.
    std::string bad_text =
        std::string(R"({"objects": [{"components": [{"class": "MeshCollider", "fields": )") + fields +
        "}]}]}";
    auto bad = parse_scene(bad_text, "bad.json", in_build_dir);
    ASSERT_FALSE(bad);
    // Exactly one error is expected, so a bad mesh must not set off further complaints about the
    // same component.
    ASSERT_EQ(bad.errors.size(), 1u);
    EXPECT_NE(bad.errors[0].find(message), std::string::npos) << bad.errors[0];
  }
}

TEST(PhysicsColliders, MeshFromAGltfFile) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(SG_BINARY_DIR) / "physics_gltf_test";
  fs::create_directories(dir / "assets" / "walls");
  // A 2 x 2 quad facing -Z, moved 5 along +Z by its node.
  float pos[12] = {-1, -1, 0, -1, 1, 0, 1, 1, 0, 1, -1, 0};
  // Both triangles run in the order that makes the cross product of their edges point to -Z,
  // towards the ray below. The reverse order would make the quad invisible to it.
  uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
  {
    // The inner block closes the stream, so the bytes are on disk before the mesh is loaded. Four
    // corners take 48 bytes and six 16-bit indices 12, which are the offsets and the total of 60
    // in the glTF text.
    std::ofstream bin(dir / "assets" / "walls" / "quad.bin", std::ios::binary);
    bin.write(reinterpret_cast<const char*>(pos), sizeof pos);
    bin.write(reinterpret_cast<const char*>(idx), sizeof idx);
  }
  std::ofstream(dir / "assets" / "walls" / "quad.gltf") << R"({
    "asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
    "nodes": [{"mesh": 0, "translation": [0, 0, 5]}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
    "buffers": [{"uri": "quad.bin", "byteLength": 60}],
    "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 48}, {"buffer": 0, "byteOffset": 48, "byteLength": 12}],
    "accessors": [
      {"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3", "min": [-1, -1, 0], "max": [1, 1, 0]},
      {"bufferView": 1, "componentType": 5123, "count": 6, "type": "SCALAR"}]})";
  std::ofstream(dir / "assets" / "walls" / "broken.gltf") << "{ not json";
  Game::Options opt;
  // Asset names are resolved below `assets` in this directory, so it is the parent that is passed.
  opt.game_dir = dir;
  Game g(opt);
  MeshCollider& m = mesh(g, {0, 0, 10}, "walls/quad.gltf");
  ASSERT_TRUE(m.triangles());
  EXPECT_EQ(m.triangles()->indices.size(), 6u);
  auto hit = physics_of(g).raycast({0.5f, 0.5f, 0}, {0, 0, 1}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, &m);
  // The object stands at z = 10 and the node inside the file adds 5; a loader that dropped node
  // transforms would give 10.
  EXPECT_NEAR(hit->distance, 15, 1e-4f);
  EXPECT_NEAR(hit->normal.z, -1, 1e-5f);
  EXPECT_GE(hit->triangle_index, 0);
  EXPECT_FALSE(physics_of(g).raycast({1.5f, 0, 0}, {0, 0, 1}, 100));  // beside the quad
  // A file that can't be parsed must leave a log line and let the game carry on.
  mesh(g, {}, "walls/broken.gltf");
  EXPECT_NE(g.log().lines().back().find("cannot read"), std::string::npos) << g.log().lines().back();
}

}  // namespace
}  // namespace sg
