/*
 * Checks rotations and matrices by what they do to known directions and points, within a small
 * tolerance, and a repeating function at chosen inputs.
 */
#include "platform/base/math.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace sg {
namespace {

void expect_near(Vec3 a, Vec3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Math, EulerTurnsForwardAsDocumented) {
  expect_near(Quat::euler(0, 90, 0) * Vec3::forward(), Vec3::right());
  expect_near(Quat::euler(90, 0, 0) * Vec3::forward(), -Vec3::up());
  expect_near(Quat::euler(0, 0, 90) * Vec3::right(), Vec3::up());
}

TEST(Math, EulerRoundTrips) {
  for (Vec3 e : {Vec3{10, 20, 30}, Vec3{350, 5, 0}, Vec3{45, 270, 180}, Vec3{0, 0, 0}}) {
    Quat q = Quat::euler(e);
    // The rotations are compared, not the angles: different Euler triples can describe one
    // rotation, so 350 degrees may rightly come back as -10.
    Quat back = Quat::euler(q.to_euler());
    EXPECT_LT(angle(q, back), 0.05f) << e.x << "," << e.y << "," << e.z;
  }
}

TEST(Math, LookRotationPointsForward) {
  Vec3 dir = Vec3{1, 2, -3}.normalized();
  expect_near(Quat::look_rotation(dir) * Vec3::forward(), dir);
  expect_near(Quat::from_to(Vec3::forward(), dir) * Vec3::forward(), dir);
}

TEST(Math, PingPongRisesAndFallsOverTwiceItsLength) {
  EXPECT_FLOAT_EQ(ping_pong(0, 1), 0);
  EXPECT_FLOAT_EQ(ping_pong(0.25, 1), 0.25f);
  // With length 1 the value repeats every 2: at 1.5 it is 0.5 past the peak and has fallen to 2 -
  // 1.5 = 0.5.
  EXPECT_FLOAT_EQ(ping_pong(1.5, 1), 0.5f);
  EXPECT_FLOAT_EQ(ping_pong(2, 1), 0);
  EXPECT_FLOAT_EQ(ping_pong(std::numeric_limits<double>::quiet_NaN(), 1), 0);
}

TEST(Math, MatrixInverse) {
  Mat4 m = Mat4::trs({1, 2, 3}, Quat::euler(10, 20, 30), {2, 2, 2});
  Vec3 p{4, 5, 6};
  expect_near(m.inverse().transform_point(m.transform_point(p)), p);
}

}  // namespace
}  // namespace sg
