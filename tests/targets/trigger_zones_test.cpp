/*
 * Builds small scenes around trigger zones and related components, runs whole frames, and checks
 * what was switched, moved or logged. Each test, and each block of the teleport and tag test,
 * makes its own Game, so no state passes between them. The zone switches share one scenario: a
 * templated fixture sets up the zone, balls are moved in and out by setting their transforms, and
 * the switched component is read after a step. The order of moves matters there, since every check
 * starts from the state the earlier ones left.
 */
#include "targets/trigger_zones.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/physics/rigid_body.hpp"
#include "platform/runtime/game.hpp"
#include "support/family_members.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

using testkit::case_named;
using testkit::for_each_member;

using sg::testkit::kPhysicsStepFrame;

// Fills in the root of a one-object template and then spawns it. `build` runs before the spawn, so
// the colliders and the body already have their settings when the object comes into the game.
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

// Counts lines, not occurrences: a line that holds the text twice adds one. Tests compare the
// count with 1 to show that a message is not repeated.
int lines_with(Game& g, const std::string& text) {
  int n = 0;
  for (auto& l : g.log().lines()) n += l.find(text) != std::string::npos;
  return n;
}

/// A trigger zone at the origin with a zone switch of class `Z`, and the component its row switches.
template <class Z>
struct Zone {
  // Declared before `zone`, because members are initialised in the order of declaration and the
  // initialiser of `zone` spawns into this game.
  Game g;
  SceneObject& zone = spawn_with(g, "Zone", {}, [](ObjectDesc& d) {
    d.with<BoxCollider>([](BoxCollider& c) { c.size = {2, 2, 2}, c.is_trigger = true; });
  });
  Component* switched = nullptr;
  explicit Zone(const ZoneRow& row) {
    Z& z = zone.add<Z>();
    SceneObject& o = g.create_object("Switched");
    // A plain `if`, so both branches are compiled for every `Z` and each class needs both fields.
    // Only the field that the row uses is filled.
    if (row.light) {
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
  // Sets the position and runs one frame, so the zone has met the ball at its new place before the
  // caller looks. The balls have a radius of 0.5 and the box is 2 wide: z of 5 or -5 is well
  // outside, 0 and 0.3 are inside.
  void move(SceneObject& b, float z) {
    b.transform().set_position({0, 0, z});
    g.step(kPhysicsStepFrame);
  }
};

// Runs one zone class through a fixed story: a wrong tag, entry, overlap, re-entry, destruction
// inside and deactivation. The component is on while the zone is empty and goes off when a ball
// with the right tag enters.
template <class Z>
void zone_switching(const ZoneRow& row, const char* tag, const char* other_tag) {
  Zone<Z> s(row);
  SceneObject& a = ball(s.g, "A", tag, {0, 0, -5});
  SceneObject& b = ball(s.g, "B", tag, {0, 0, 5});
  SceneObject& stranger = ball(s.g, "Stranger", other_tag, {0, 0, -5});
  // A first frame with all three balls outside, so that the moves below count as entries.
  s.g.step(kPhysicsStepFrame);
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
  // B has been inside since its move to 0.3, so it has to go out first; only then is the move back
  // to 0 a new entry that switches the component off.
  s.move(b, 5);
  s.move(b, 0);
  EXPECT_FALSE(s.on());
  // Destroyed inside: no exit comes, and its going switches the component back on.
  s.g.destroy(b);
  // A destroyed object goes at the end of the frame, so the first step removes B and the second
  // gives the zone a frame in which to notice.
  s.g.step(kPhysicsStepFrame);
  s.g.step(kPhysicsStepFrame);
  EXPECT_TRUE(s.on());
  // A zone deactivated while something is inside forgets it.
  s.move(a, 0);
  EXPECT_FALSE(s.on());
  s.zone.set_active(false);
  // The zone is inactive for this frame, before A is destroyed. Had the zone still remembered A,
  // its going would switch the component on as B's did; it stays off instead.
  s.g.step(kPhysicsStepFrame);
  s.g.destroy(a);
  s.g.step(kPhysicsStepFrame);
  s.g.step(kPhysicsStepFrame);
  EXPECT_FALSE(s.on());
}

// The two cases use the same pair of tags the other way round, so a comparison that ignored case
// would fail for both classes.
TEST(TriggerZones, ZoneSwitchesAnswerTheirOwnTagOnly) {
  // The tag each switch answers, and one that differs from it only in case.
  const struct Case {
    const char* name;
    const char* tag;
    const char* other_tag;
  } cases[] = {{"OnTriger_Exit_Component", "Turn", "turn"}, {"Enter_Exit_Tag", "turn", "Turn"}};
  for_each_member<ZoneSwitch, kZoneSwitches>([&]<class Z>(const ZoneRow& row) {
    SCOPED_TRACE(row.name);
    const Case* c = case_named(cases, row.name);
    // A row added to the table without a case here fails instead of being passed over. The
    // assertion returns from this lambda only.
    ASSERT_NE(c, nullptr) << "no tags for this zone switch";
    zone_switching<Z>(row, c->tag, c->other_tag);
  });
}

// The crate has an empty tag and still sets the trigger off, which shows that no tag is asked for.
TEST(TriggerZones, HalfPointArmsTheLapOnAnyCollider) {
  Game g;
  SceneObject& lap = g.create_object("LapComplete");
  lap.set_active(false);
  SceneObject& half = spawn_with(g, "HalfLap", {}, [](ObjectDesc& d) {
    d.with<BoxCollider>([](BoxCollider& c) { c.size = {2, 2, 2}, c.is_trigger = true; });
  });
  auto& h = half.add<HalfPointTrigger>();
  h.LapCompleteTrig = &lap;
  // The trigger gets its own object here, so arming the lap also turns the half-way zone off.
  h.HalfLapTrig = &half;
  SceneObject& crate = ball(g, "Crate", "", {0, 0, -5});
  g.step(kPhysicsStepFrame);
  EXPECT_FALSE(lap.active_self());
  crate.transform().set_position({});
  g.step(kPhysicsStepFrame);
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
    // The second call is there for the count below: two failed calls, but one line in the log.
    t.GetOut();
    EXPECT_EQ(player.transform().position(), Vec3{});
    EXPECT_EQ(lines_with(g, "Teleport_Action on 'Door': GetOutPosition is not set"), 1);
    t.GetOutPosition = &exit;
    t.GetOut();
    EXPECT_EQ(player.transform().position(), (Vec3{3, 1, 9}));
    // A quaternion and its negative are the same rotation, so the absolute value of the dot
    // product is compared; a value near 1 means the player faces as the exit does.
    EXPECT_GT(std::fabs(dot(player.transform().rotation(), exit.transform().rotation())), 0.9999f);
  }
  {
    // No "Rash" at the start: the item comes on the first frame.
    Game g;
    SceneObject& item = g.create_object("Item");
    item.set_active(false);
    g.create_object("Counter").add<CountTag_>().item_ = &item;
    g.step(kPhysicsStepFrame);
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
    g.step(kPhysicsStepFrame);
    // One of the two tagged objects goes. After two frames the item must still be hidden, because
    // r2 carries the tag.
    g.destroy(r1);
    g.step(kPhysicsStepFrame);
    g.step(kPhysicsStepFrame);
    EXPECT_FALSE(item.active_self());
    g.destroy(r2);
    g.step(kPhysicsStepFrame);  // r2 goes at the end of this frame
    g.step(kPhysicsStepFrame);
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
  g.step(kPhysicsStepFrame);
  float after = angle(s.transform().forward(), Vec3{1, 0, 0});
  EXPECT_LT(after, before);
  // One frame must bring it closer without finishing the turn; a snap to the target would leave an
  // angle near 0 and fail here.
  EXPECT_GT(after, 1);
  for (int i = 0; i < 200; ++i) g.step(kPhysicsStepFrame);
  EXPECT_LT(angle(s.transform().forward(), Vec3{1, 0, 0}), 0.5f);
  // Two frames without a target, and one line in the log: the component reports the loss once and
  // not per frame.
  s.target = nullptr;
  g.step(kPhysicsStepFrame);
  g.step(kPhysicsStepFrame);
  EXPECT_EQ(lines_with(g, "Smoothlookat on 'Sun': target is not set"), 1);
}

}  // namespace
}  // namespace sg
