#include "targets/practice_targets.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/presentation/animation.hpp"
#include "platform/runtime/game.hpp"
#include "support/family_members.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

using testkit::case_named;
using testkit::for_each_member;

using sg::testkit::kFrame;

/// The swing angle of a board's pivot about its Z axis, degrees in (-180, 180].
float angle_of(SceneObject& pivot) {
  Quat q = pivot.transform().local_rotation();
  return std::atan2(2 * (q.w * q.z + q.x * q.y), 1 - 2 * (q.y * q.y + q.z * q.z)) * kRad2Deg;
}

using Target = SwingTarget<"Target">;
using Target2 = SwingTarget<"Target2">;
using TargetManager = TargetSequencer<"TargetManager">;
using ObjectDamage = DamageRelay<"ObjectDamage">;

/// A range with a sequencer of class `Manager` and `n` of its targets (each with its pivot, or mesh
/// and box, and a relay of class `Relay`), and a log of what the targets do: "+Board1" raised,
/// "-Board1" lowered, "xBoard1" a hit ignored, "#2" a state.
template <ClassName Manager, ClassName Relay>
struct Range {
  using M = TargetSequencer<Manager>;
  using T = typename M::TargetType;
  Game g;
  M* manager = nullptr;
  std::vector<T*> boards;
  std::vector<std::string> events;

  explicit Range(int n, uint64_t seed = 1) : g(options(seed)) {
    auto& ev = g.shared<TargetEvents>();
    ev.raised.add([this](const Component& c) { events.push_back("+" + c.object().name()); });
    ev.lowered.add([this](const Component& c) { events.push_back("-" + c.object().name()); });
    ev.hit.add([this](const Component& c, bool took) {
      if (!took) events.push_back("x" + c.object().name());
    });
    ev.state.add([this](const Component&, int s) { events.push_back("#" + std::to_string(s)); });
    manager = &g.create_object("Drill").add<M>();
    for (int i = 0; i < n; ++i) {
      SceneObject& root = g.create_object("Board" + std::to_string(i + 1));
      T& t = root.add<T>();
      if constexpr (requires { t.pivot; }) {
        SceneObject& pivot = g.create_object("Pivot", &root);
        t.pivot = Handle<SceneObject>(&pivot);
      } else {
        t.Mesh = Handle<MeshRenderer>(&root.add<MeshRenderer>());
        t.box = Handle<BoxCollider>(&root.add<BoxCollider>());
      }
      t.targetManager = manager;
      // Bullets message the collider's object: a relay there passes hits on.
      root.add<DamageRelay<Relay>>().mainDamageReceiver = &t;
      manager->allTargets.push_back(Handle<T>(&t));
      boards.push_back(&t);
    }
  }
  static Game::Options options(uint64_t seed) {
    Game::Options o;
    o.seed = seed;
    return o;
  }
  void run(float seconds) {
    for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) g.step(kFrame);
  }
  /// A bullet's message to the board's collider object (the relay's).
  void hit(int i) { boards[static_cast<size_t>(i)]->object().send_message("Damage", 25.0f); }
  SceneObject& pivot(int i) { return *boards[static_cast<size_t>(i)]->pivot; }
  std::vector<std::string> take() { return std::exchange(events, {}); }
};

using BoardRange = Range<"TargetManager", "ObjectDamage">;

TEST(PracticeTargets, FreeShootingRaisesAllAndAHitBoardComesBackAfterItsResetTime) {
  BoardRange r(2);
  r.run(1);
  EXPECT_EQ(r.take(), (std::vector<std::string>{"#0", "+Board1", "+Board2"}));
  EXPECT_NEAR(angle_of(r.pivot(0)), kRaisedAngle, 0.2f);
  r.hit(0);  // through the relay; the amount plays no part
  r.run(0.1f);
  EXPECT_TRUE(r.boards[0]->showTarget);  // still within the 0.2 s fall delay
  r.run(1);
  EXPECT_EQ(r.take(), (std::vector<std::string>{"-Board1"}));
  EXPECT_NEAR(angle_of(r.pivot(0)), 0, 0.2f);
  r.hit(0);  // down: ignored
  r.run(5.5f);
  EXPECT_EQ(r.take(), (std::vector<std::string>{"xBoard1", "+Board1"}));
}

TEST(PracticeTargets, TheDrillPicksThroughTheGamesSeededGenerator) {
  // After "Action": all lowered, 5 s countdown, then one random board at a time; shooting each as
  // it stands raises the next. The picks are the game's generator's, so a seed gives one drill.
  auto drill = [](uint64_t seed) {
    BoardRange r(4, seed);
    r.run(0.5f);
    r.manager->object().send_message("Action");
    r.manager->object().send_message("Action");  // a second "Action" changes nothing
    r.run(1);
    EXPECT_EQ(r.manager->state, 1);
    r.take();
    r.run(4.2f);
    std::vector<int> picked;
    for (int shot = 0; shot < 8; ++shot) {
      for (std::string& e : r.take())
        if (e[0] == '+') picked.push_back(e.back() - '1');
      for (int i = 0; i < 4; ++i)
        if (r.boards[static_cast<size_t>(i)]->showTarget) r.hit(i);
      r.run(1.2f);
    }
    return picked;
  };
  std::vector<int> a = drill(7);
  ASSERT_EQ(a.size(), 8u);
  EXPECT_EQ(a, drill(7));
  Random expected(7);
  for (int v : a) EXPECT_EQ(v, expected.range(0, 4));
  EXPECT_NE(a, drill(8));
}

TEST(PracticeTargets, HitsWhileRisingOrFallingAndTwoHitsInOneFrame) {
  {
    // Hit while rising: it keeps standing for the fall delay, then turns down and stays there.
    BoardRange r(1);
    r.run(2 * kFrame);
    EXPECT_LT(angle_of(r.pivot(0)), -1);
    EXPECT_GT(angle_of(r.pivot(0)), -60);
    r.hit(0);
    r.run(0.25f);
    EXPECT_LT(angle_of(r.pivot(0)), -1);  // falling now: a hit is ignored
    r.hit(0);
    r.run(2);
    EXPECT_NEAR(angle_of(r.pivot(0)), 0, 0.2f);
    EXPECT_FALSE(r.boards[0]->showTarget);
    r.run(5);  // one fall, so one reset
    EXPECT_EQ(r.take(), (std::vector<std::string>{"#0", "+Board1", "-Board1", "xBoard1", "+Board1"}));
  }
  {
    // In training, two hits in one frame start two falls and each hands off: two boards rise.
    BoardRange r(3, 3);
    r.run(0.5f);
    r.manager->StartTraining();
    r.run(5.3f);
    r.take();
    int standing = -1;
    for (int i = 0; i < 3; ++i)
      if (r.boards[static_cast<size_t>(i)]->showTarget) standing = i;
    ASSERT_GE(standing, 0);
    r.hit(standing);
    r.hit(standing);
    r.run(1.5f);
    std::vector<std::string> ev = r.take();
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "-Board" + std::to_string(standing + 1)), 2);
    EXPECT_EQ(std::count_if(ev.begin(), ev.end(), [](const std::string& e) { return e[0] == '+'; }), 2);
  }
  {
    // A free-mode board hit just before "Action" stays down after its reset wait.
    BoardRange r(2);
    r.run(1);
    r.hit(0);
    r.run(0.5f);
    r.manager->Action();
    r.run(4.9f);
    EXPECT_FALSE(r.boards[0]->showTarget);
  }
}

TEST(PracticeTargets, SwingEndsWhateverFormTheGoalTakes) {
  // A pivot standing at the raised pose written as -q is there already; a frame of 0.1 s or more
  // snaps the board; a board whose smooth is no number snaps too, with one log line.
  struct Case {
    const char* name;
    Quat start;
    float smooth, dt;
    int frames;  // frames until the rise has arrived
  };
  Quat up = Quat::euler(0, 0, kRaisedAngle);
  const Case cases[] = {
      {"raised as -q", {-up.x, -up.y, -up.z, -up.w}, 10, kFrame, 1},
      {"long frame", Quat::identity(), 10, 0.1f, 1},
      {"no smooth", Quat::identity(), std::numeric_limits<float>::quiet_NaN(), kFrame, 1},
      {"default", Quat::identity(), 10, kFrame, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardRange r(1);
    r.pivot(0).transform().set_local_rotation(c.start);
    r.boards[0]->smooth = c.smooth;
    for (int i = 0; i < c.frames; ++i) r.g.step(c.dt);
    EXPECT_GT(std::fabs(dot(r.pivot(0).transform().local_rotation(), up)), kSameRotation);
    r.g.step(c.dt);
    EXPECT_EQ(r.g.routines().count(), 0u);  // the rise has ended
  }
}

TEST(PracticeTargets, MeshTargetsAndTheSecondBoardKind) {
  {
    // TargetMesh: a hit hides it at once and in free mode it stays hidden; in the drill a hidden
    // one hands off after a 4 s countdown.
    Range<"meshManager", "MeshDamage"> r(3, 5);
    r.g.step(kFrame);
    r.hit(0);
    r.run(6);
    EXPECT_FALSE(r.boards[0]->Mesh->enabled());
    EXPECT_FALSE(r.boards[0]->box->enabled());
    r.take();
    r.manager->Action();
    r.run(3.9f);
    EXPECT_EQ(r.take(), (std::vector<std::string>{"-Board1", "-Board2", "-Board3", "#1"}));
    r.run(0.2f);
    std::vector<std::string> ev = r.take();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0], "#2");
    int i = ev[1].back() - '1';
    EXPECT_TRUE(r.boards[static_cast<size_t>(i)]->Mesh->enabled());
    r.hit(i);
    ev = r.take();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[1][0], '+');
  }
  {
    // Target2: falls 0.4 s after the hit and resets in free mode; its sequencer has no drill.
    Range<"TargetManager2", "ObjectDamage2"> r(1);
    r.run(1);
    r.hit(0);
    r.run(0.35f);
    EXPECT_TRUE(r.boards[0]->showTarget);
    r.run(0.1f);
    EXPECT_FALSE(r.boards[0]->showTarget);
    r.run(6.5f);
    EXPECT_TRUE(r.boards[0]->showTarget);
  }
}

TEST(PracticeTargets, EachRelayPassesHitsToItsKindOfTarget) {
  const struct Case {
    const char* name;
    const char* receiver;  // the class of the target that hears the hit
  } cases[] = {{"ObjectDamage", "Target"}, {"ObjectDamage2", "Target2"}, {"MeshDamage", "TargetMesh"}};
  for_each_member<DamageRelay, kDamageRelays>([&]<class Relay>(const RelayRow& row) {
    SCOPED_TRACE(row.name);
    const Case* c = case_named(cases, row.name);
    ASSERT_NE(c, nullptr) << "no expected receiver for this relay";
    using Receiver = std::remove_pointer_t<decltype(std::declval<Relay&>().mainDamageReceiver.get())>;
    Game g;
    std::vector<std::string> hit;
    g.shared<TargetEvents>().hit.add([&](const Component& t, bool) { hit.push_back(t.class_info().name); });
    auto& target = g.create_object("Board").add<Receiver>();
    SceneObject& collider = g.create_object("Collider");
    collider.add<Relay>().mainDamageReceiver = &target;
    collider.send_message("Damage", 25.0f);
    EXPECT_EQ(hit, std::vector<std::string>{c->receiver});
  });
}

TEST(PracticeTargets, BadConfigurationIsLoggedAndPlayGoesOn) {
  {
    // An empty list, a board without pivot, a relay without receiver, a NaN hit.
    Game g;
    auto& m = g.create_object("Empty").add<TargetManager>();
    SceneObject& b = g.create_object("Loose");
    Target& t = b.add<Target>();
    t.showTarget = true;
    ObjectDamage& relay = g.create_object("Relay").add<ObjectDamage>();
    g.step(kFrame);
    m.Action();
    for (int i = 0; i < 400; ++i) g.step(kFrame);
    t.FinalDamage(std::numeric_limits<float>::quiet_NaN());
    relay.Damage(1);
    relay.Damage(1);
    for (int i = 0; i < 60; ++i) g.step(kFrame);
    EXPECT_FALSE(t.showTarget);
    std::vector<std::string> want = {"TargetManager on 'Empty': allTargets is empty",
                                     "Target on 'Loose': pivot is not set",
                                     "ObjectDamage on 'Relay': mainDamageReceiver is not set"};
    for (auto& w : want) {
      int n = 0;
      for (auto& l : g.log().lines()) n += l.find(w) != std::string::npos;
      EXPECT_EQ(n, 1) << w;
    }
  }
  {
    // A board destroyed while the sequencer's routine swings it, and then left out of the picks.
    BoardRange r(2);
    r.g.step(kFrame);
    r.g.destroy(r.boards[0]->object());
    r.run(0.5f);
    r.manager->StartTraining();
    r.run(5.1f);
    EXPECT_TRUE(r.boards[1]->showTarget);
    int n = 0;
    for (auto& l : r.g.log().lines()) n += l.find("holds a target that is gone") != std::string::npos;
    EXPECT_EQ(n, 1);
  }
}

TEST(PracticeTargets, PopUpTargetIgnoresHitsWhileDown) {
  Game g;
  SceneObject& o = g.create_object("Popup");
  ClipPlayer& clips = o.add<ClipPlayer>();
  for (const char* name : {"target_down", "target_up"}) {
    AnimClip c;
    c.name = name;
    c.length = 0.5f;
    clips.add_clip(c);
  }
  auto& t = o.add<TargetScript_1>();
  t.minTime = 1;
  t.maxTime = 2;
  t.audioSource = Handle<AudioSource>(&o.add<AudioSource>());
  g.step(kFrame);
  EXPECT_GE(t.randomTime, 1);
  EXPECT_LE(t.randomTime, 2);
  o.send_message("Damage", 1.0f);
  g.step(kFrame);
  EXPECT_TRUE(t.routineStarted);
  EXPECT_EQ(clips.current_clip(), "target_down");
  double down = g.time().time;
  for (int i = 0; i < 30; ++i) g.step(kFrame);
  t.DoHit = true;  // during the delay: no effect, cleared when it comes up
  o.send_message("Damage", 1.0f);
  for (int i = 0; i < 200 && t.routineStarted; ++i) g.step(kFrame);
  EXPECT_FALSE(t.routineStarted);
  EXPECT_GE(g.time().time - down, 1 - kFrame);
  EXPECT_LE(g.time().time - down, 2 + kFrame);
  EXPECT_FALSE(t.DoHit);
  EXPECT_EQ(clips.current_clip(), "target_up");
  g.step(kFrame);
  EXPECT_FALSE(t.routineStarted);
}

// A board's first rise, started in its sequencer's first frame, swings one step a frame from the
// first: with smooth 10 and frames of 0.0625 s it turns 62.5% of the way in each.
TEST(PracticeTargets, TheFirstRiseSwingsOneStepInTheFirstFrame) {
  BoardRange r(1);
  r.g.step(0.0625f);
  EXPECT_NEAR(angle_of(r.pivot(0)), -56.25f, 0.01f);
  r.g.step(0.0625f);
  EXPECT_NEAR(angle_of(r.pivot(0)), -77.34f, 0.01f);
}

}  // namespace
}  // namespace sg
