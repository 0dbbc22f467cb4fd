/*
 * Runs each ping-pong mover for whole seconds and checks that the trip from pointA to pointB takes
 * 1 / speed seconds, and the way back as long.
 */
#include "aiming/ping_pong_movers.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/runtime/game.hpp"
#include "support/family_members.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

using testkit::for_each_member;

using sg::testkit::kExactFrame;

TEST(PingPong, MoversTakeOneOverSpeedEachWay) {
  for_each_member<PingPongMover, kPingPongMovers>([]<class Mover>(const PingPongRow& row) {
    Game game;
    auto seconds = [&](float s) {
      // Rounded, because truncating a quotient just under a whole number would lose a frame.
      for (int i = 0, n = static_cast<int>(std::lround(s / kExactFrame)); i < n; ++i) game.step(kExactFrame);
    };
    SceneObject& parent = game.create_object("Rail");
    parent.transform().set_position({0, 5, 0});
    SceneObject& m = game.create_object("Car", &parent);
    auto& c = m.add<Mover>();
    // One way takes two seconds: x is 2 after one, 4 after two and 0 again after four.
    c.speed = 0.5f;
    c.pointA = {0, 0, 0};
    c.pointB = {4, 0, 0};
    auto x = [&] { return row.world ? m.transform().position().x : m.transform().local_position().x; };
    seconds(1);
    EXPECT_NEAR(x(), 2, 0.1f) << row.name;
    seconds(1);
    EXPECT_NEAR(x(), 4, 0.1f) << row.name;
    seconds(2);
    EXPECT_NEAR(x(), 0, 0.1f) << row.name;
    float held = x();
    game.time().time_scale = 0;
    seconds(1);
    EXPECT_EQ(x(), held) << row.name;
  });
}

}  // namespace
}  // namespace sg
