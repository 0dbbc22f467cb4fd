#include "platform/input/input.hpp"

#include <gtest/gtest.h>

namespace sg {
namespace {

TEST(Gyroscope, FedRatesIntegrateIntoTheAttitude) {
  // A steady yaw of 90 degrees per second for one second, in 60 readings: an aimer reading the
  // attitude and one summing rate × dt end up turned the same way.
  Gyroscope g;
  const Vec3 rate{0, 90 * kDeg2Rad, 0}, bias{0.01f, 0.01f, 0.01f};
  float summed_deg = 0;
  for (int i = 0; i < 60; ++i) {
    g.feed_rate(rate, 1 / 60.0f, bias);
    summed_deg += g.rotation_rate_unbiased.y * kRad2Deg / 60.0f;
  }
  EXPECT_NEAR(summed_deg, 90, 1e-3f);
  EXPECT_LT(angle(g.attitude, Quat::euler(0, 90, 0)), 0.05f);
  EXPECT_FLOAT_EQ(g.rotation_rate.x - g.rotation_rate_unbiased.x, 0.01f);
  // A pitch after the yaw turns about the device's own (turned) x axis.
  for (int i = 0; i < 30; ++i) g.feed_rate({-60 * kDeg2Rad, 0, 0}, 1 / 60.0f);
  Vec3 fwd = g.attitude * Vec3::forward();
  EXPECT_NEAR(fwd.x, std::cos(30 * kDeg2Rad), 1e-3f);  // still facing right (+X), tilted 30 degrees up
  EXPECT_NEAR(fwd.y, std::sin(30 * kDeg2Rad), 1e-3f);
}

}  // namespace
}  // namespace sg
