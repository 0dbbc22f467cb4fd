// The exact sweeps of an upright capsule against Bullet's own convex cast, on the shapes they solve:
// boxes turned about Y (thin, large, flat floors), spheres and upright capsules, from many random
// starts and motions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>

#include "platform/physics/exact_geometry.hpp"

namespace sg::exact {
namespace {

/// The distance from a point to a target, in the target's Minkowski form (core and radius).
struct Target {
  std::unique_ptr<btCollisionShape> shape;
  btCollisionObject object;
  std::function<double(D3)> distance;  // from a capsule centre to the target, minus both radii
};

/// A walker's capsule: radius 0.5, height 2 (core half 0.5).
constexpr double kRadius = 0.5, kHalf = 0.5;

double clamp_len(double v, double h) { return std::max(std::fabs(v) - h, 0.0); }

std::unique_ptr<Target> make_box(D3 half, double yaw, D3 at) {
  auto t = std::make_unique<Target>();
  auto* box = new btBoxShape(
      btVector3(static_cast<float>(half.x), static_cast<float>(half.y), static_cast<float>(half.z)));
  t->shape.reset(box);
  t->object.setCollisionShape(box);
  btTransform tr(btQuaternion(btVector3(0, 1, 0), static_cast<float>(yaw)),
                 btVector3(static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z)));
  t->object.setWorldTransform(tr);
  btVector3 core = box->getHalfExtentsWithoutMargin();
  double margin = box->getMargin();
  t->distance = [tr, core, margin](D3 p) {
    btVector3 l =
        tr.inverse()(btVector3(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)));
    D3 out{clamp_len(l.x(), core.x()), clamp_len(l.y(), core.y() + kHalf), clamp_len(l.z(), core.z())};
    return std::sqrt(ddot(out, out)) - margin - kRadius;
  };
  return t;
}

std::unique_ptr<Target> make_round(double radius, double half, D3 at) {
  auto t = std::make_unique<Target>();
  if (half > 0)
    t->shape.reset(new btCapsuleShape(static_cast<float>(radius), static_cast<float>(2 * half)));
  else
    t->shape.reset(new btSphereShape(static_cast<float>(radius)));
  t->object.setCollisionShape(t->shape.get());
  t->object.setWorldTransform(
      btTransform(btQuaternion::getIdentity(),
                  btVector3(static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z))));
  t->distance = [at, radius, half](D3 p) {
    D3 l = p - at;
    D3 gap = l - D3{0, std::clamp(l.y, -(half + kHalf), half + kHalf), 0};
    return std::sqrt(ddot(gap, gap)) - radius - kRadius;
  };
  return t;
}

struct Outcome {
  int compared = 0, hits = 0, unsure = 0;
};

/// Sweeps from random starts clear of the target (about `centre`) by random motions (about towards
/// `aim`), with both methods, and holds the
/// exact answer to Bullet's: the same hits (Bullet stops within a millimetre of touching), contact
/// where the exact sweep says, and the same surface normal.
Outcome compare(const Target& target, D3 centre, double spread, D3 aim, std::mt19937& rng, int cases) {
  btCapsuleShape cast(static_cast<float>(kRadius), static_cast<float>(2 * kHalf));
  std::uniform_real_distribution<double> u(-1, 1);
  Outcome out;
  for (int i = 0; i < cases; ++i) {
    D3 from = centre + D3{u(rng) * spread, u(rng) * spread, u(rng) * spread};
    if (target.distance(from) < 0.01) continue;
    // Mostly towards the target, so that many of them hit.
    D3 towards = aim - from;
    D3 motion = towards * (0.5 + u(rng)) + D3{u(rng), u(rng), u(rng)} * (spread * 0.3);
    btVector3 f(static_cast<float>(from.x), static_cast<float>(from.y), static_cast<float>(from.z));
    btVector3 m(static_cast<float>(motion.x), static_cast<float>(motion.y), static_cast<float>(motion.z));
    // The same float values both ways.
    from = {f.x(), f.y(), f.z()}, motion = {m.x(), m.y(), m.z()};
    double t = 0;
    btVector3 n;
    SweepAnswer a = sweep_upright_capsule(cast, f, m, target.object, t, n);
    if (a == SweepAnswer::Unsure) {
      ++out.unsure;
      continue;
    }
    btCollisionWorld::ClosestConvexResultCallback bullet(f, f + m);
    btCollisionWorld::objectQuerySingle(&cast, btTransform(btQuaternion::getIdentity(), f),
                                        btTransform(btQuaternion::getIdentity(), f + m),
                                        const_cast<btCollisionObject*>(&target.object), target.shape.get(),
                                        target.object.getWorldTransform(), bullet, 0);
    ++out.compared;
    SCOPED_TRACE(testing::Message() << "case " << i << " from " << from.x << " " << from.y << " " << from.z
                                    << " by " << motion.x << " " << motion.y << " " << motion.z);
    if (a == SweepAnswer::Hit) {
      ++out.hits;
      // Touching at the contact, and clear before it.
      EXPECT_NEAR(target.distance(from + motion * t), 0, 1e-4);
      EXPECT_GT(target.distance(from + motion * (t * 0.99)), -1e-4);
      EXPECT_TRUE(bullet.hasHit());
      if (!bullet.hasHit()) continue;
      double bt = bullet.m_closestHitFraction;
      // Bullet stops where the two are within its millimetre (and not inside each other).
      EXPECT_GT(target.distance(from + motion * bt), -1e-4);
      EXPECT_LT(target.distance(from + motion * bt), 2e-3);
      D3 bn{bullet.m_hitNormalWorld.x(), bullet.m_hitNormalWorld.y(), bullet.m_hitNormalWorld.z()};
      EXPECT_GT(ddot(dnorm(bn), D3{n.x(), n.y(), n.z()}), 0.99);
    } else if (bullet.hasHit()) {
      // A miss for the exact sweep: Bullet may only have come within its millimetre.
      EXPECT_LT(target.distance(from + motion * bullet.m_closestHitFraction), 2e-3);
    }
  }
  return out;
}

TEST(ExactSweep, AgreesWithBulletsCastOnBoxesTurnedAboutUp) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> size(0.06, 3), yaw(-3.2, 3.2);
  Outcome total;
  for (int k = 0; k < 40; ++k) {
    D3 half{size(rng), size(rng), size(rng)};
    auto box = make_box(half, k % 4 == 0 ? 0.0 : yaw(rng), {1, 2, 3});
    Outcome o = compare(*box, {1, 2, 3}, 4, {1, 2, 3}, rng, 100);
    total.compared += o.compared, total.hits += o.hits, total.unsure += o.unsure;
  }
  EXPECT_GT(total.hits, 1000);  // the table reaches faces, edges and corners alike
  EXPECT_EQ(total.unsure, 0);
}

TEST(ExactSweep, AgreesWithBulletsCastOnAWideFloorAndOnRoundShapes) {
  std::mt19937 rng(11);
  auto floor = make_box({500, 0.5, 500}, 0, {0, -0.5, 0});
  Outcome f = compare(*floor, {0, 2, 0}, 0.9, {0, 0, 0}, rng, 400);
  EXPECT_GT(f.hits, 100);
  for (double half : {0.0, 0.5, 1.5}) {
    auto round = make_round(0.4, half, {-2, 1, 4});
    Outcome o = compare(*round, {-2, 1, 4}, 3, {-2, 1, 4}, rng, 600);
    EXPECT_GT(o.hits, 150) << "half " << half;
    EXPECT_EQ(o.unsure, 0);
  }
}

TEST(ExactSweep, LeavesOtherShapesAndTouchingStartsToBullet) {
  btCapsuleShape cast(0.5f, 1.0f);
  double t;
  btVector3 n;
  // A box tipped over (a ramp), a capsule lying down, a cylinder: Bullet's cast decides.
  auto ramp = make_box({2, 0.5, 2}, 0, {0, 0, 0});
  ramp->object.setWorldTransform(btTransform(btQuaternion(btVector3(1, 0, 0), 0.3f), btVector3(0, 0, 0)));
  EXPECT_EQ(sweep_upright_capsule(cast, {0, 3, 0}, {0, -2, 0}, ramp->object, t, n), SweepAnswer::Unsure);
  btCapsuleShapeX lying(0.3f, 1.0f);
  btCollisionObject lying_object;
  lying_object.setCollisionShape(&lying);
  EXPECT_EQ(sweep_upright_capsule(cast, {0, 3, 0}, {0, -2, 0}, lying_object, t, n), SweepAnswer::Unsure);
  btCylinderShape drum(btVector3(0.5f, 0.5f, 0.5f));
  btCollisionObject barrel;
  barrel.setCollisionShape(&drum);
  EXPECT_EQ(sweep_upright_capsule(cast, {0, 3, 0}, {0, -2, 0}, barrel, t, n), SweepAnswer::Unsure);
  // Starting half a millimetre above a floor, and well above it.
  auto floor = make_box({5, 0.5, 5}, 0, {0, -0.5, 0});
  EXPECT_EQ(sweep_upright_capsule(cast, {0, 1.0005f, 0}, {1, -0.1f, 0}, floor->object, t, n),
            SweepAnswer::Unsure);
  ASSERT_EQ(sweep_upright_capsule(cast, {0, 1.5f, 0}, {0, -1, 0}, floor->object, t, n), SweepAnswer::Hit);
  EXPECT_NEAR(t, 0.5, 1e-6);
  EXPECT_NEAR(n.y(), 1, 1e-6);
  EXPECT_EQ(sweep_upright_capsule(cast, {0, 1.5f, 0}, {0, 1, 0}, floor->object, t, n), SweepAnswer::Miss);
}

}  // namespace
}  // namespace sg::exact
