#include "targets/trigger_zones.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/physics/rigid_body.hpp"
#include "platform/runtime/game.hpp"

namespace sg {
namespace {

constexpr float kFrame = 1 / 50.0f;  // one frame, one physics step

SceneObject& spawn_with(Game& g, std::string name, Vec3 pos, const std::function<void(ObjectDesc&)>& build) {
  Template t;
  t.root.name = std::move(name);
  build(t.root);
  return g.spawn(t, pos, {});
}

/// A kinematic ball with a tag, moved by the test.
SceneObject& ball(Game& g, const std::string& name, const char* tag, Vec3 at) {
  SceneObject& b = spawn_with(g, name, at, [](ObjectDesc& d) {
    d.with<SphereCollider>([](SphereCollider& c) { c.radius = 0.5f; });
    d.with<RigidBody>([](RigidBody& r) { r.is_kinematic = true; });
  });
  b.set_tag(tag);
  return b;
}

int lines_with(Game& g, const std::string& text) {
  int n = 0;
  for (auto& l : g.log().lines()) n += l.find(text) != std::string::npos;
  return n;
}

/// A trigger zone at the origin with the zone switch of row `I`, and the component it switches.
template <size_t I>
struct Zone {
  static constexpr const ZoneRow& R = kZoneSwitches[I];
  Game g;
  SceneObject& zone = spawn_with(g, "Zone", {}, [](ObjectDesc& d) {
    d.with<BoxCollider>([](BoxCollider& c) { c.size = {2, 2, 2}, c.is_trigger = true; });
  });
  Component* switched = nullptr;
  Zone() {
    auto& z = zone.add<ZoneSwitch<ClassName(R.name)>>();
    SceneObject& o = g.create_object("Switched");
    if constexpr (R.light) {
      Light& l = o.add<Light>();
      z.myLight = &l;
      switched = &l;
    } else {
      Smoothlookat& s = o.add<Smoothlookat>();
      s.target = &zone;
      z.SunLight = &s;
      switched = &s;
    }
  }
  bool on() const { return switched->enabled(); }
  void move(SceneObject& b, float z) {
    b.transform().set_position({0, 0, z});
    g.step(kFrame);
  }
};

/// `tags`: the tag each switch answers, and one that differs from it only in case.
template <size_t I>
void zone_switching(const std::map<std::string_view, std::pair<const char*, const char*>>& tags) {
  constexpr const ZoneRow& row = kZoneSwitches[I];
  SCOPED_TRACE(row.name);
  ASSERT_TRUE(tags.contains(row.name)) << "no tags for this zone switch";
  const auto [tag, other_tag] = tags.at(row.name);
  Zone<I> s;
  SceneObject& a = ball(s.g, "A", tag, {0, 0, -5});
  SceneObject& b = ball(s.g, "B", tag, {0, 0, 5});
  SceneObject& stranger = ball(s.g, "Stranger", other_tag, {0, 0, -5});
  s.g.step(kFrame);
  s.move(stranger, 0);  // tags are compared exactly
  EXPECT_TRUE(s.on());
  s.move(a, 0);
  EXPECT_FALSE(s.on());
  s.move(b, 0.3f);
  s.move(a, -5);  // the first to leave switches it on, though B is still inside
  EXPECT_TRUE(s.on());
  s.move(a, 0);  // re-entry
  EXPECT_FALSE(s.on());
  s.move(a, -5);
  EXPECT_TRUE(s.on());
  s.move(b, 5);
  s.move(b, 0);
  EXPECT_FALSE(s.on());
  // Destroyed inside: no exit comes, and its going switches the component back on.
  s.g.destroy(b);
  s.g.step(kFrame);
  s.g.step(kFrame);
  EXPECT_TRUE(s.on());
  // A zone deactivated while something is inside forgets it.
  s.move(a, 0);
  EXPECT_FALSE(s.on());
  s.zone.set_active(false);
  s.g.step(kFrame);
  s.g.destroy(a);
  s.g.step(kFrame);
  s.g.step(kFrame);
  EXPECT_FALSE(s.on());
}

TEST(TriggerZones, ZoneSwitchesAnswerTheirOwnTagOnly) {
  const std::map<std::string_view, std::pair<const char*, const char*>> tags = {
      {"OnTriger_Exit_Component", {"Turn", "turn"}},
      {"Enter_Exit_Tag", {"turn", "Turn"}},
  };
  [&]<size_t... I>(std::index_sequence<I...>) { (zone_switching<I>(tags), ...); }
  (std::make_index_sequence<std::size(kZoneSwitches)>{});
}

TEST(TriggerZones, HalfPointArmsTheLapOnAnyCollider) {
  Game g;
  SceneObject& lap = g.create_object("LapComplete");
  lap.set_active(false);
  SceneObject& half = spawn_with(g, "HalfLap", {}, [](ObjectDesc& d) {
    d.with<BoxCollider>([](BoxCollider& c) { c.size = {2, 2, 2}, c.is_trigger = true; });
  });
  auto& h = half.add<HalfPointTrigger>();
  h.LapCompleteTrig = &lap;
  h.HalfLapTrig = &half;
  SceneObject& crate = ball(g, "Crate", "", {0, 0, -5});
  g.step(kFrame);
  EXPECT_FALSE(lap.active_self());
  crate.transform().set_position({});
  g.step(kFrame);
  EXPECT_TRUE(lap.active_self());
  EXPECT_FALSE(half.active_self());
}

TEST(TriggerZones, TeleportAndCountTag) {
  {
    Game g;
    SceneObject& exit = g.create_object("Exit");
    exit.transform().set_pose({3, 1, 9}, Quat::euler(0, 90, 0));
    SceneObject& player = g.create_object("Player");
    auto& t = g.create_object("Door").add<Teleport_Action>();
    t.Player = &player;
    t.GetOut();  // no exit point: logged, nobody moves
    t.GetOut();
    EXPECT_EQ(player.transform().position(), Vec3{});
    EXPECT_EQ(lines_with(g, "Teleport_Action on 'Door': GetOutPosition is not set"), 1);
    t.GetOutPosition = &exit;
    t.GetOut();
    EXPECT_EQ(player.transform().position(), (Vec3{3, 1, 9}));
    EXPECT_GT(std::fabs(dot(player.transform().rotation(), exit.transform().rotation())), 0.9999f);
  }
  {
    // No "Rash" at the start: the item comes on the first frame.
    Game g;
    SceneObject& item = g.create_object("Item");
    item.set_active(false);
    g.create_object("Counter").add<CountTag_>().item_ = &item;
    g.step(kFrame);
    EXPECT_TRUE(item.active_self());
  }
  {
    Game g;
    SceneObject& item = g.create_object("Item");
    item.set_active(false);
    SceneObject& r1 = g.create_object("Rash1");
    SceneObject& r2 = g.create_object("Rash2");
    r1.set_tag("Rash");
    r2.set_tag("Rash");
    g.create_object("Counter").add<CountTag_>().item_ = &item;
    g.step(kFrame);
    g.destroy(r1);
    g.step(kFrame);
    g.step(kFrame);
    EXPECT_FALSE(item.active_self());
    g.destroy(r2);
    g.step(kFrame);  // r2 goes at the end of this frame
    g.step(kFrame);
    EXPECT_TRUE(item.active_self());
  }
}

TEST(TriggerZones, SmoothlookatTurnsTowardItsTarget) {
  Game g;
  SceneObject& target = g.create_object("Target");
  target.transform().set_position({10, 0, 0});
  auto& s = g.create_object("Sun").add<Smoothlookat>();
  s.target = &target;
  s.rotSpeed = 5;
  float before = angle(s.transform().forward(), Vec3{1, 0, 0});
  g.step(kFrame);
  float after = angle(s.transform().forward(), Vec3{1, 0, 0});
  EXPECT_LT(after, before);
  EXPECT_GT(after, 1);
  for (int i = 0; i < 200; ++i) g.step(kFrame);
  EXPECT_LT(angle(s.transform().forward(), Vec3{1, 0, 0}), 0.5f);
  s.target = nullptr;
  g.step(kFrame);
  g.step(kFrame);
  EXPECT_EQ(lines_with(g, "Smoothlookat on 'Sun': target is not set"), 1);
}

}  // namespace
}  // namespace sg
