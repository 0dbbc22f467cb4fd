#include "enemies/movers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/presentation/camera.hpp"
#include "platform/runtime/game.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

using sg::testkit::kFrame;

using Lerppoint = LerpMover<"Lerppoint">;    // between two transforms
using Lerppoint2 = LerpMover<"Lerppoint2">;  // between two fixed points

void frames(Game& g, int n) {
  for (int i = 0; i < n; ++i) g.step(kFrame);
}

TEST(Lerppoint, OneWayAtSpeedThenBackAndForthInLegsOfDurationOverSpeed) {
  Game g;
  SceneObject& a = g.create_object("A");
  SceneObject& b = g.create_object("B");
  b.transform().set_position({6, 0, 0});
  // One way, 2 units a second: 3 s to the end, then it stays.
  SceneObject& once = g.create_object("Once");
  auto& m = once.add<Lerppoint>();
  m.startPos = Handle<SceneObject>(&a), m.endPos = Handle<SceneObject>(&b), m.speed = 2;
  // Back and forth between fixed points, legs of 3 / 1.5 = 2 s.
  SceneObject& back = g.create_object("Back");
  auto& r = back.add<Lerppoint2>();
  r.startPos = {0, 0, 0}, r.endPos = {0, 4, 0}, r.repeatable = true, r.speed = 1.5f;
  frames(g, 91);  // 1.5 s after the first frame
  EXPECT_NEAR(once.transform().position().x, 3, 0.05f);
  EXPECT_NEAR(back.transform().position().y, 3, 0.1f);
  frames(g, 60);  // 2.5 s: the first leg ended exactly on the end, the way back has begun
  EXPECT_NEAR(once.transform().position().x, 5, 0.05f);
  EXPECT_NEAR(back.transform().position().y, 3, 0.1f);
  frames(g, 60);
  EXPECT_FLOAT_EQ(once.transform().position().x, 6);
  EXPECT_NEAR(back.transform().position().y, 1, 0.1f);
  // Stopping the repeat ends the legs after the one under way.
  r.repeatable = false;
  frames(g, 240);
  float y = back.transform().position().y;
  frames(g, 60);
  EXPECT_FLOAT_EQ(back.transform().position().y, y);
}

TEST(Movers, BadEndsAndTimesStandStillWithOneLine) {
  Game g;
  SceneObject& p = g.create_object("P");
  p.transform().set_position({1, 2, 3});
  auto& m = p.add<Lerppoint>();  // no transforms
  SceneObject& same = g.create_object("Same");
  auto& s = same.add<Lerppoint2>();
  s.startPos = s.endPos = {4, 0, 0};  // one-way with no distance
  SceneObject& f = g.create_object("Float");
  auto& fl = f.add<Floating_>();
  fl.speed = 0;  // legs of no length
  frames(g, 5);
  g.time().time_scale = 0;  // and time standing still
  frames(g, 5);
  EXPECT_EQ(p.transform().position(), (Vec3{1, 2, 3}));
  EXPECT_EQ(same.transform().position(), (Vec3{4, 0, 0}));
  EXPECT_TRUE(std::isfinite(f.transform().position().y));
  EXPECT_EQ(g.log().lines().size(), 2u);
  (void)m;
}

TEST(Movers, TurnerAndMarkerWithoutWhatTheyFollowKeepStillAndSaySoOnce) {
  // What each lacks, and the line it gives.
  struct Case {
    const char* name;
    bool target, image, camera;
    const char* line;
  } cases[] = {
      {"turner without target", false, true, true, "Lerp_Time_Target on 'Turret': target is not set"},
      {"marker without target", false, true, true, "Waypoint_ on 'View': target is not set"},
      {"marker without image", true, false, true, "Waypoint_ on 'View': img is not set"},
      {"marker without camera", true, true, false, "Waypoint_ on 'View': there is no main camera"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool turner = std::string(c.name).starts_with("turner");
    Game g;
    SceneObject& view = g.create_object("View");
    if (c.camera) view.set_tag("MainCamera"), view.add<Camera>();
    SceneObject& t = g.create_object("Target");
    t.transform().set_position({0, 0, -10});  // behind the view: a marker would move to an edge
    SceneObject& ui = g.create_object("Marker");
    Image& img = ui.add<Image>();
    img.anchor_min = img.anchor_max = {0, 0};
    img.size = {50, 40};
    const ViewRect before = img.screen_rect();
    SceneObject& turret = g.create_object("Turret");
    turret.transform().set_rotation(Quat::euler(0, 30, 0));
    const Quat facing = turret.transform().rotation();
    if (turner) {
      auto& l = turret.add<Lerp_Time_Target>();
      l.speed = 2, l.period = 0.1f;
    } else {
      auto& w = view.add<Waypoint_>();
      if (c.image) w.img = Handle<Image>(&img);
      if (c.target) w.target = Handle<SceneObject>(&t);
    }
    frames(g, 30);
    EXPECT_GT(std::fabs(dot(turret.transform().rotation(), facing)), 1 - 1e-6f);  // not turned
    EXPECT_EQ(img.screen_rect().x, before.x);
    EXPECT_EQ(img.screen_rect().y, before.y);
    int n = 0;
    for (auto& l : g.log().lines()) n += l.find(c.line) != std::string::npos;
    EXPECT_EQ(n, 1);
    EXPECT_EQ(g.log().lines().size(), 1u);
  }
}

TEST(Floating_, RisesAndFallsInLegsOfSpeedSeconds) {
  Game g;
  SceneObject& o = g.create_object("Buoy");
  o.transform().set_position({0, 1, 0});
  auto& f = o.add<Floating_>();
  f.amount = 2, f.speed = 1;
  // Up over the first second, down over the next (a frame either way).
  frames(g, 30);
  EXPECT_NEAR(o.transform().position().y, 2, 0.1f);
  frames(g, 30);
  EXPECT_NEAR(o.transform().position().y, 3, 0.1f);
  frames(g, 60);
  EXPECT_NEAR(o.transform().position().y, 1, 0.1f);
}

TEST(moveTo, PlacesItselfOnceAtThePingPongOfGameTime) {
  Game g;
  SceneObject& at0 = g.create_object("AtZero");
  auto& m0 = at0.add<moveTo>();
  m0.pointA = {1, 0, 0}, m0.pointB = {5, 0, 0};
  frames(g, 1);
  EXPECT_NEAR(at0.transform().local_position().x, 1 + 1.0f / 60, 1e-4f);  // first frame at 1/60 s
  frames(g, 89);
  SceneObject& later = g.create_object("Later");
  auto& m1 = later.add<moveTo>();
  m1.pointA = {0, 0, 0}, m1.pointB = {0, 0, 0.3f}, m1.speed = 1;
  frames(g, 30);  // first frame just after 1.5 s: pingpong 0.48, but it stops on pointB
  EXPECT_FLOAT_EQ(later.transform().local_position().z, 0.3f);
  float x = at0.transform().local_position().x;
  frames(g, 30);
  EXPECT_FLOAT_EQ(at0.transform().local_position().x, x);  // it does not move afterwards
}

TEST(Random_direction2, DriftsLevelAtFourUnitsASecond) {
  Game g;
  SceneObject& o = g.create_object("Drifter");
  o.add<Random_direction2>();
  frames(g, 60);
  Vec3 p = o.transform().position();
  EXPECT_FLOAT_EQ(p.y, 0);
  EXPECT_NEAR((Vec3{p.x, 0, p.z}).length(), 4, 0.01f);
}

TEST(Lerp_Time_Target, EasesTowardsTheTargetsDirectionFromTheOrigin) {
  Game g;
  SceneObject& t = g.create_object("Target");
  t.transform().set_position({10, 0, 0});
  SceneObject& o = g.create_object("Turret");
  o.transform().set_position({0, 0, 5});  // its own place does not matter
  auto& l = o.add<Lerp_Time_Target>();
  l.target = Handle<SceneObject>(&t), l.speed = 2, l.period = 0.5f;
  frames(g, 120);
  EXPECT_NEAR(dot(o.transform().forward(), Vec3{1, 0, 0}), 1, 1e-3f);
}

struct MarkerCase {
  const char* name;
  Vec3 target;
  float x_lo, x_hi;  // where the marker's centre may be
};

TEST(Waypoint_, StaysOnScreenAndFlipsForTargetsBehind) {
  const MarkerCase cases[] = {
      {"ahead", {0, 0, 10}, 959, 961},
      {"far right", {100, 0, 10}, 1920 - 25.1f, 1920 - 24.9f},
      // Behind on the left: its projection falls on the right half, so the marker sticks left.
      {"behind left", {-5, 0, -10}, 24.9f, 25.1f},
      {"behind right", {5, 0, -10}, 1920 - 25.1f, 1920 - 24.9f},
  };
  for (const MarkerCase& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    SceneObject& view = g.create_object("View");
    view.set_tag("MainCamera");
    view.add<Camera>();
    SceneObject& t = g.create_object("Target");
    t.transform().set_position(c.target);
    SceneObject& ui = g.create_object("Marker");
    Image& img = ui.add<Image>();
    img.anchor_min = img.anchor_max = {0, 0};
    img.size = {50, 40};
    auto& w = view.add<Waypoint_>();
    w.img = Handle<Image>(&img), w.target = Handle<SceneObject>(&t);
    frames(g, 2);
    ViewRect r = img.screen_rect();
    float cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    EXPECT_GE(cx, c.x_lo);
    EXPECT_LE(cx, c.x_hi);
    EXPECT_GE(cy, 20 - 0.01f);
    EXPECT_LE(cy, 1080 - 20 + 0.01f);
  }
}

}  // namespace
}  // namespace sg
