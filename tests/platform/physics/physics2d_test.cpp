// The 2D point query: which screen collider lies at a point, topmost first.
#include "platform/physics/physics2d.hpp"

#include <gtest/gtest.h>

#include "platform/runtime/game.hpp"

namespace sg {
namespace {

template <class T>
T& sprite(Game& g, const char* name, Vec2 pos, int order, std::function<void(T&)> configure) {
  Template t;
  t.root.name = name;
  t.root.with<T>([&](T& c) {
    c.sorting_order = order;
    configure(c);
  });
  return *g.spawn(t, {pos.x, pos.y, 0}, {}).template get<T>();
}

TEST(Physics2D, TopmostColliderAtAPoint) {
  Game g;
  auto& back = sprite<BoxCollider2D>(g, "Back", {100, 100}, 0, [](BoxCollider2D& c) { c.size = {200, 100}; });
  auto& button =
      sprite<CircleCollider2D>(g, "Button", {150, 100}, 5, [](CircleCollider2D& c) { c.radius = 20; });
  auto& same_order = sprite<BoxCollider2D>(g, "Later", {60, 100}, 0, [](BoxCollider2D& c) {
    c.size = {20, 20};
  });
  Physics2D& p = physics2d_of(g);
  struct Case {
    Vec2 at;
    std::vector<Collider2D*> expected;
  };
  const Case cases[] = {
      {{150, 100}, {&button, &back}},     // higher order on top
      {{169, 100}, {&button, &back}},     // inside the circle's rim
      {{150, 125}, {&back}},              // outside the circle
      {{60, 100}, {&same_order, &back}},  // same order: the one drawn last on top
      {{0, 100}, {&back}},                // the box's left edge
      {{-1, 100}, {}},
      {{100, 151}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.at.x << ", " << k.at.y);
    EXPECT_EQ(p.overlap_point_all(k.at), k.expected);
    EXPECT_EQ(p.overlap_point(k.at), k.expected.empty() ? nullptr : k.expected.front());
  }
  // Disabled, deactivated, scaled and destroyed sprites.
  button.set_enabled(false);
  EXPECT_EQ(p.overlap_point({150, 100}), &back);
  button.set_enabled(true);
  button.transform().set_local_scale({2, 2, 1});
  EXPECT_EQ(p.overlap_point({150, 135}), &button);
  back.object().set_active(false);
  EXPECT_EQ(p.overlap_point({100, 100}), nullptr);
  g.destroy(button.object());
  g.step(0.02f);
  EXPECT_EQ(p.overlap_point({150, 100}), nullptr);
}

}  // namespace
}  // namespace sg
