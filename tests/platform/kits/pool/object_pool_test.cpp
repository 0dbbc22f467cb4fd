#include "platform/kits/pool/object_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/game.hpp"
#include "support/frames.hpp"
#include "support/temp_game.hpp"

namespace sg {
namespace {

using sg::testkit::kFrame;

/// Counts its moments (in a game-wide tally, since the copies come and go).
struct MomentTally {
  int created = 0, enabled = 0, first = 0, disabled = 0;
};
struct MomentProbe : Component {
  SG_FIELDS_BEGIN(MomentProbe);
  SG_FIELD(int, shots) = 0;
  SG_FIELDS_END();
  void on_created() { ++game().shared<MomentTally>().created; }
  void on_enabled() { ++game().shared<MomentTally>().enabled; }
  void on_first_frame() { ++game().shared<MomentTally>().first; }
  void on_disabled() { ++game().shared<MomentTally>().disabled; }
};

std::shared_ptr<Template> with_child() {
  auto t = std::make_shared<Template>();
  t->name = "Spark";
  t->root.name = "Spark";
  t->root.with<MomentProbe>([](MomentProbe&) {});
  t->root.child("Glow").position = {0, 1, 0};
  return t;
}

TEST(ObjectPool, ReusesReleasedCopiesAsNew) {
  Game game;
  ObjectPool& pool = pool_of(game);
  auto t = with_child();
  SceneObject* a = pool.acquire(t, {1, 2, 3}, {});
  game.step(kFrame);
  a->transform().child(0).set_local_position({5, 5, 5});  // moved during its use
  pool.release(*a);
  EXPECT_FALSE(a->active_self());
  EXPECT_EQ(pool.stats().free, 1u);

  SceneObject* b = pool.acquire(t, {7, 0, 0}, Quat::euler(0, 90, 0));
  EXPECT_EQ(b, a);
  EXPECT_TRUE(b->active_in_hierarchy());
  EXPECT_EQ(b->transform().position(), (Vec3{7, 0, 0}));
  EXPECT_EQ(b->transform().child(0).local_position(), (Vec3{0, 1, 0}));  // the template's pose again
  game.step(kFrame);
  const MomentTally& m = game.shared<MomentTally>();
  EXPECT_EQ(m.created, 2);  // a reused copy runs created, enabled and first frame again
  EXPECT_EQ(m.enabled, 2);
  EXPECT_EQ(m.first, 2);
  EXPECT_EQ(m.disabled, 1);
  EXPECT_EQ(pool.stats().made, 1u);
  EXPECT_EQ(pool.stats().reused, 1u);

  // Two in use at once: the pool grows.
  SceneObject* c = pool.acquire(t, {}, {});
  EXPECT_NE(c, b);
  EXPECT_EQ(pool.stats().made, 2u);
}

/// Writes each moment with its object's name, so two runs can be compared line for line.
struct Journal {
  std::vector<std::string> lines;
};
void write(Component& c, const char* what) {
  c.game().shared<Journal>().lines.push_back(std::string(what) + " " + c.object().name());
}
struct JournalProbe : Component {
  void note(const char* what) { write(*this, what); }
  void on_created() { note("created"); }
  void on_enabled() { note("enabled"); }
  void on_first_frame() { note("first"); }
  void on_disabled() { note("disabled"); }
};

/// Figure: a probe on each part; Arm (with a Hand) stands at (0, 1, 0); Spare starts switched off.
template <class Probe = JournalProbe>
std::shared_ptr<Template> figure() {
  auto t = std::make_shared<Template>();
  t->name = t->root.name = "Figure";
  t->root.with<Probe>();
  t->root.children.reserve(2);
  ObjectDesc& arm = t->root.child("Arm");
  arm.position = {0, 1, 0};
  arm.with<Probe>();
  arm.child("Hand").with<Probe>();
  ObjectDesc& spare = t->root.child("Spare");
  spare.active = false;
  spare.with<Probe>();
  return t;
}

std::vector<std::string> take_journal(Game& game) { return std::exchange(game.shared<Journal>().lines, {}); }

TEST(ObjectPool, AReusedCopyComesBackAsAFreshOneWould) {
  auto t = figure<>();
  // What a fresh copy does and is: in a game of its own, spawned outright.
  Game fresh_game;
  SceneObject& fresh = fresh_game.spawn(*t, {}, {});
  fresh_game.step(kFrame);
  const std::vector<std::string> fresh_moments = take_journal(fresh_game);

  Game game;
  ObjectPool& pool = pool_of(game);
  SceneObject* a = pool.acquire(t, {}, {});
  game.step(kFrame);
  EXPECT_EQ(take_journal(game), fresh_moments);
  // Its use changes it every way a part can change without changing its make-up.
  SceneObject& arm = a->transform().find("Arm")->object();
  SceneObject& spare = a->transform().find("Spare")->object();
  arm.transform().set_local_position({5, 5, 5});
  arm.transform().find("Hand")->set_local_rotation(Quat::euler(0, 45, 0));
  arm.set_active(false);
  spare.set_active(true);
  a->transform().set_local_scale({2, 2, 2});
  a->get<JournalProbe>()->set_enabled(false);
  game.step(kFrame);
  pool.release(*a);
  take_journal(game);

  SceneObject* b = pool.acquire(t, {4, 0, 0}, {});
  ASSERT_EQ(b, a);
  game.step(kFrame);
  EXPECT_EQ(take_journal(game), fresh_moments);  // the same moments, in the same order
  std::vector<SceneObject*> reused, made;
  game.visit([&](SceneObject& o) { reused.push_back(&o); });
  fresh_game.visit([&](SceneObject& o) { made.push_back(&o); });
  ASSERT_EQ(reused.size(), made.size());
  for (size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(made[i]->name());
    EXPECT_EQ(reused[i]->active_self(), made[i]->active_self());
    EXPECT_EQ(reused[i]->active_in_hierarchy(), made[i]->active_in_hierarchy());
    EXPECT_EQ(reused[i]->transform().local_position(),
              i == 0 ? (Vec3{4, 0, 0}) : made[i]->transform().local_position());
    EXPECT_EQ(reused[i]->transform().local_rotation(), made[i]->transform().local_rotation());
    EXPECT_EQ(reused[i]->transform().local_scale(), made[i]->transform().local_scale());
    EXPECT_EQ(reused[i]->get<JournalProbe>()->enabled(), made[i]->get<JournalProbe>()->enabled());
  }
  EXPECT_EQ(b->transform().find("Arm/Hand")->position(), (Vec3{4, 1, 0}));  // world poses follow
  (void)fresh;

  // A part switched off during use that stays off through the release is new when next switched on.
  spare.set_active(true);
  EXPECT_EQ(take_journal(game), (std::vector<std::string>{"created Spare", "enabled Spare"}));
}

/// No created, enabled or disabled moment: writes its first frame and every frame, and starts a
/// routine that ticks each frame until its object goes off.
struct FrameProbe : Component {
  int ticks = 0;
  void note(const char* what) { write(*this, what); }
  Routine tick() {
    for (;;) {
      ++ticks;
      co_await next_frame();
    }
  }
  void on_first_frame() {
    note("first");
    start_routine(tick());
  }
  void on_frame() { note("frame"); }
};

TEST(ObjectPool, ACopyWithoutSwitchingMomentsComesBackAsAFreshOneWould) {
  auto t = figure<FrameProbe>();  // nothing for the walk to run
  Game fresh_game;
  fresh_game.spawn(*t, {}, {});
  for (int i = 0; i < 2; ++i) fresh_game.step(kFrame);
  const std::vector<std::string> fresh_frames = take_journal(fresh_game);
  ASSERT_EQ(fresh_frames.size(), 9u);  // three first frames, then two frames of three

  Game game;
  ObjectPool& pool = pool_of(game);
  SceneObject* a = pool.acquire(t, {}, {});
  for (int i = 0; i < 2; ++i) game.step(kFrame);
  EXPECT_EQ(take_journal(game), fresh_frames);
  SceneObject& arm = a->transform().find("Arm")->object();
  SceneObject& spare = a->transform().find("Spare")->object();
  arm.set_active(false);
  spare.set_active(true);
  a->get<FrameProbe>()->set_enabled(false);
  game.step(kFrame);
  FrameProbe& hand = *arm.transform().find("Hand")->object().get<FrameProbe>();
  FrameProbe& root = *a->get<FrameProbe>();
  const int root_ticks = root.ticks;  // its routine runs on while only its component is off
  pool.release(*a);
  take_journal(game);
  for (int i = 0; i < 3; ++i) game.step(kFrame);
  EXPECT_EQ(root.ticks, root_ticks) << "the release stops its routines";
  EXPECT_TRUE(take_journal(game).empty()) << "a free copy runs no moment";

  SceneObject* b = pool.acquire(t, {}, {});
  ASSERT_EQ(b, a);
  EXPECT_TRUE(arm.active_in_hierarchy());
  EXPECT_FALSE(spare.active_self());
  EXPECT_TRUE(root.enabled());
  for (int i = 0; i < 2; ++i) game.step(kFrame);
  EXPECT_EQ(take_journal(game), fresh_frames);  // first frames again, in the same order
  EXPECT_GT(hand.ticks, 0);
  spare.set_active(true);
  game.step(kFrame);
  const std::vector<std::string> lines = take_journal(game);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "first Spare");  // new when first switched on after the reuse
}

/// Runs in every list and has no other moment, so it joins the lists the moment it comes on.
struct ListProbe : Component {
  void note(const char* what) { write(*this, what); }
  void on_frame() { note("frame"); }
  void on_physics_step() { note("step"); }
  void on_gui() { note("gui"); }
};

TEST(ObjectPool, ACopyWhoseClassesJoinTheListsAtOnceRunsWhereAFreshCopyWould) {
  auto t = figure<ListProbe>();
  auto lone = std::make_shared<Template>();
  lone->name = lone->root.name = "Lone";
  lone->root.with<ListProbe>();
  // A fresh copy made after another object runs after it in every list.
  Game fresh_game;
  fresh_game.time().physics_step = kFrame;  // one step a frame
  fresh_game.spawn(*lone, {}, {});
  fresh_game.spawn(*t, {}, {});
  fresh_game.step(kFrame);
  const std::vector<std::string> fresh = take_journal(fresh_game);
  ASSERT_EQ(fresh, (std::vector<std::string>{"step Lone", "step Figure", "step Arm", "step Hand",
                                             "frame Lone", "frame Figure", "frame Arm", "frame Hand",
                                             "gui Lone", "gui Figure", "gui Arm", "gui Hand"}));

  Game game;
  game.time().physics_step = kFrame;
  ObjectPool& pool = pool_of(game);
  SceneObject* a = pool.acquire(t, {}, {});
  SceneObject& arm = a->transform().find("Arm")->object();
  SceneObject& spare = a->transform().find("Spare")->object();
  game.step(kFrame);
  arm.set_active(false);
  spare.set_active(true);
  a->get<ListProbe>()->set_enabled(false);
  game.step(kFrame);
  EXPECT_EQ(take_journal(game),
            (std::vector<std::string>{"step Figure", "step Arm", "step Hand", "frame Figure", "frame Arm",
                                      "frame Hand", "gui Figure", "gui Arm", "gui Hand", "step Spare",
                                      "frame Spare", "gui Spare"}));
  pool.release(*a);
  game.step(kFrame);
  EXPECT_TRUE(take_journal(game).empty()) << "a free copy is in no list";

  // Made new after another object came, it runs after that one, as the fresh copy does.
  game.spawn(*lone, {}, {});
  ASSERT_EQ(pool.acquire(t, {}, {}), a);
  EXPECT_FALSE(spare.active_in_hierarchy());
  game.step(kFrame);
  EXPECT_EQ(take_journal(game), fresh);
  spare.set_active(true);  // a part the template leaves off joins when it is switched on
  game.step(kFrame);
  const std::vector<std::string> lines = take_journal(game);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "frame Spare"), 1);
  pool.release(*a);
  game.step(kFrame);
  EXPECT_EQ(take_journal(game), (std::vector<std::string>{"step Lone", "frame Lone", "gui Lone"}));
}

/// No switching moment either; while it is on, a routine holds its object's sibling "B", and lets
/// it go (to the scene's root) when the routine is stopped: code that reshapes a copy while the
/// release is under way.
struct Holder : Component {
  struct Hold {
    Transform* held;
    ~Hold() {
      if (held) held->set_parent(nullptr);
    }
  };
  Routine hold() {
    Hold h{transform().parent()->find("B")};
    for (;;) co_await next_frame();
  }
  void on_first_frame() { start_routine(hold()); }
};

TEST(ObjectPool, ARoutineThatReshapesACopyAsItIsReleasedLeavesNoPartOn) {
  auto t = std::make_shared<Template>();
  t->name = t->root.name = "Rig";
  t->root.children.reserve(3);
  t->root.child("A").with<Holder>();
  t->root.child("B").with<ListProbe>();
  t->root.child("C").with<ListProbe>();
  Game game;
  game.time().physics_step = kFrame;  // one step a frame
  ObjectPool& pool = pool_of(game);
  SceneObject* a = pool.acquire(t, {}, {});
  game.step(kFrame);
  SceneObject& b = *game.find("B");
  pool.release(*a);  // A's routine ends and lets B go before the release reaches it
  EXPECT_EQ(b.transform().parent(), nullptr);
  EXPECT_TRUE(b.active_in_hierarchy());  // a root of its own, still on
  game.visit([&](SceneObject& o) {
    if (o.transform().root().object().name() == "Rig") {
      EXPECT_FALSE(o.active_in_hierarchy()) << o.name();
    }
  });
  take_journal(game);
  game.step(kFrame);
  EXPECT_EQ(take_journal(game), (std::vector<std::string>{"step B", "frame B", "gui B"}));
  SceneObject* again = pool.acquire(t, {}, {});
  EXPECT_NE(again, a);  // it lost a part: a fresh one takes its place
  EXPECT_EQ(pool.stats().remade, 1u);
}

/// Moves its object's sibling "B" under itself when enabled for the second time, and, on "Leaver",
/// hands its first child to the scene's root the first time one is disabled in the game: moments
/// that reshape a copy while it is being switched on or off.
struct Reshaper : Component {
  struct Left {
    bool once = false;
  };
  int enablings = 0;
  void on_enabled() {
    if (++enablings != 2) return;
    if (Transform* b = transform().parent()->find("B")) b->set_parent(&transform());
  }
  void on_disabled() {
    if (object().name() != "Leaver" || transform().child_count() == 0) return;
    if (!std::exchange(game().shared<Left>().once, true)) transform().child(0).set_parent(nullptr);
  }
};

TEST(ObjectPool, MomentsThatReshapeACopyWhileItIsSwitchedDoNotLeaveAPartBehind) {
  auto t = std::make_shared<Template>();
  t->name = t->root.name = "Rig";
  t->root.children.reserve(3);
  t->root.child("A").with<Reshaper>();
  t->root.child("B").with<MomentProbe>([](MomentProbe&) {});
  ObjectDesc& leaver = t->root.child("Leaver");
  leaver.with<Reshaper>();
  leaver.child("Carried").with<MomentProbe>([](MomentProbe&) {});
  Game game;
  ObjectPool& pool = pool_of(game);
  SceneObject* a = pool.acquire(t, {}, {});
  game.step(kFrame);
  pool.release(*a);  // Leaver hands Carried to the root while the walk is under way
  SceneObject& carried = *game.find("Carried");
  EXPECT_EQ(carried.transform().parent(), nullptr);
  EXPECT_TRUE(carried.active_in_hierarchy());  // a root of its own now, as set_active would leave it
  game.visit([&](SceneObject& o) {
    if (o.transform().root().object().name() == "Rig") {
      EXPECT_FALSE(o.active_in_hierarchy()) << o.name();
    }
  });

  // The copy lost a part, so it is not handed out again: a fresh one takes its place.
  SceneObject* b = pool.acquire(t, {}, {});
  EXPECT_NE(b, a);
  EXPECT_EQ(pool.stats().remade, 1u);
  game.step(kFrame);
  pool.release(*b);
  game.destroy(carried);  // the first copy left it behind; Leaver of the second one keeps its own
  game.step(kFrame);
  take_journal(game);
  const int created_before = game.shared<MomentTally>().created;

  // Second life of the second copy: A takes B under itself while the walk is under way; every part
  // still comes on, B and its probe included.
  SceneObject* c = pool.acquire(t, {}, {});
  ASSERT_EQ(c, b);
  game.visit([&](SceneObject& o) {
    if (o.transform().root().object().name() == "Rig") {
      EXPECT_TRUE(o.active_in_hierarchy()) << o.path();
    }
  });
  EXPECT_EQ(c->transform().find("A/B")->object().name(), "B");
  EXPECT_EQ(game.shared<MomentTally>().created - created_before, 2);  // B's and Carried's probes
}

TEST(ObjectPool, ACopyWhoseMakeUpChangedInUseIsReplacedByAFreshOne) {
  struct Case {
    const char* what;
    std::function<void(Game&, SceneObject&)> change;
  };
  const Case cases[] = {
      {"a child added", [](Game& g, SceneObject& o) { g.create_object("Extra", &o); }},
      {"a component added",
       [](Game&, SceneObject& o) { o.transform().child(0).object().add<MomentProbe>(); }},
      {"a component destroyed", [](Game& g, SceneObject& o) { g.destroy(*o.get<MomentProbe>()); }},
      {"a child destroyed", [](Game& g, SceneObject& o) { g.destroy(o.transform().child(0).object()); }},
      {"a child taken away", [](Game&, SceneObject& o) { o.transform().child(0).set_parent(nullptr); }},
      {"a grandchild moved up",
       [](Game&, SceneObject& o) { o.transform().find("Glow/Ember")->set_parent(&o.transform()); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Game game;
    ObjectPool& pool = pool_of(game);
    auto t = with_child();
    const_cast<ObjectDesc&>(t->root.children[0]).child("Ember");
    SceneObject* a = pool.acquire(t, {}, {});
    Handle<SceneObject> first(a);
    game.step(kFrame);
    k.change(game, *a);
    game.step(kFrame);
    pool.release(*a);
    SceneObject* b = pool.acquire(t, {}, {});
    EXPECT_NE(b, a);
    EXPECT_EQ(pool.stats().remade, 1u);
    EXPECT_EQ(pool.stats().made, 2u);
    ASSERT_EQ(b->transform().child_count(), 1u);
    EXPECT_EQ(b->transform().child(0).child_count(), 1u);
    EXPECT_EQ(b->components().size(), 1u);
    game.step(kFrame);
    EXPECT_FALSE(first) << "the changed copy is destroyed";
    pool.release(*b);
    EXPECT_EQ(pool.acquire(t, {}, {}), b);  // the fresh one is reused as usual
  }
}

TEST(ObjectPool, DelayedReleaseCountsGameTime) {
  Game game;
  ObjectPool& pool = pool_of(game);
  auto t = with_child();
  SceneObject* a = pool.acquire(t, {}, {});
  game.time().time_scale = 0.5f;
  pool.release(*a, 1);
  for (int i = 0; i < 110; ++i) game.step(kFrame);  // 1.83 s real = 0.92 s game
  EXPECT_TRUE(a->active_self());
  for (int i = 0; i < 20; ++i) game.step(kFrame);
  EXPECT_FALSE(a->active_self());
  // A late delayed release of an earlier use does not cut the next use short.
  SceneObject* b = pool.acquire(t, {}, {});
  pool.release(*b, 0.1f);
  pool.release(*b);
  SceneObject* again = pool.acquire(t, {}, {});
  ASSERT_EQ(again, b);
  for (int i = 0; i < 30; ++i) game.step(kFrame);
  EXPECT_TRUE(again->active_self());
}

TEST(ObjectPool, BadRequestsAreLoggedAndHarmless) {
  testkit::TempGame dir("pool_bad");
  dir.write("manifest.json", R"({"scenes": [], "start": ""})");
  Game game(Game::Options{.game_dir = dir.dir});
  ObjectPool& pool = pool_of(game);
  EXPECT_EQ(pool.acquire("NoSuchEffect", {}, {}), nullptr);
  EXPECT_EQ(pool.acquire("NoSuchEffect", {}, {}), nullptr);
  int lines = 0;
  for (auto& l : game.log().lines()) lines += l.find("NoSuchEffect") != std::string::npos;
  EXPECT_EQ(lines, 1);  // once per name, not per request

  // An object the pool did not make is destroyed at the end of the frame.
  Handle<SceneObject> stray(&game.create_object("Stray"));
  pool.release(*stray);
  game.step(kFrame);
  EXPECT_FALSE(stray);

  // A copy destroyed while it waited free is never handed out.
  auto t = with_child();
  SceneObject* a = pool.acquire(t, {}, {});
  pool.release(*a);
  game.destroy(*a);
  game.step(kFrame);
  SceneObject* b = pool.acquire(t, {}, {});
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->active_in_hierarchy());

  // A free copy that something switched on again is in use: it is not handed out, nor taken back.
  pool.release(*b);
  b->set_active(true);
  SceneObject* c = pool.acquire(t, {}, {});
  EXPECT_NE(c, b);
  EXPECT_FALSE(pool.owns(*b));
  EXPECT_TRUE(b->active_in_hierarchy());
}

}  // namespace
}  // namespace sg
