/*
 * Pins down the frame loop, object lifetimes and per-game state by stepping small games and
 * comparing the outcome. In the ordering tests, components, systems and routines append to one
 * shared Log, so the order of its entries is the order of the calls. Frames are mostly stepped by
 * kFrame, 1/60 s, which makes the number of physics steps and the end of a delay predictable.
 * Changes asked for during a frame, such as a destruction or a scene load, are checked both before
 * and after the step that carries them out.
 */
#include "platform/runtime/game.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/recorder.hpp"
#include "support/temp_game.hpp"

namespace sg {
namespace {

using testkit::kFrame;
using testkit::Log;
using testkit::Recorder;
using testkit::recorder_template;
using testkit::vec_near;

// Records the engine's fixed points beside the components' moments.
struct RecordingSystem : System {
  // Not owned: the same Log the recorders write to, so that both kinds of entry fall into one
  // order.
  Log* log;
  explicit RecordingSystem(Log* l) : log(l) {}
  void physics_simulate(float) override { log->push_back("sim"); }
  void physics_contacts() override { log->push_back("contacts"); }
  void draw_scene() override { log->push_back("draw"); }
  void present() override { log->push_back("present"); }
  // Comes after the destroyed moments of the object's components, while its name can still be
  // read.
  void object_destroyed(SceneObject& o) override { log->push_back("sys.gone:" + o.name()); }
};

// Each routine logs only once its wait is over, so its entry marks the point in the frame where
// such waits are resumed.
struct RoutineProbe : Component {
  Log* log = nullptr;
  Routine physics() {
    co_await next_physics_step();
    log->push_back("R.physics");
  }
  Routine frame() {
    co_await next_frame();
    log->push_back("R.frame");
  }
  Routine eof() {
    co_await end_of_frame();
    log->push_back("R.eof");
  }
};

TEST(FrameOrder, OneFrameRunsEveryPassInOrder) {
  Game g;
  Log log;
  RecordingSystem sys(&log);
  g.add_system(&sys);
  g.input_source = [&](Game&) { log.push_back("input"); };
  Template t = recorder_template("C", &log);
  // Sits on the same root as the Recorder. The log pointer has to be set here, before any routine
  // resumes and writes through it.
  t.root.with<RoutineProbe>([&](RoutineProbe& p) { p.log = &log; });
  SceneObject& o = g.spawn(t, {}, {});
  RoutineProbe& p = *o.get<RoutineProbe>();
  p.start_routine(p.physics());
  p.start_routine(p.frame());
  p.start_routine(p.eof());
  // Asked for before the frame starts, yet the object still takes part in every pass and goes only
  // after the end-of-frame routines.
  g.destroy(o);
  // Drops what spawning logged, so that the comparison covers one frame alone.
  log.clear();
  g.time().physics_step = kFrame;  // exactly one step this frame
  g.step(kFrame);
  EXPECT_EQ(log, (Log{"input", "C.first", "C.physics", "sim", "contacts", "R.physics", "C.frame", "R.frame",
                      "draw", "C.gui", "present", "R.eof", "C.disabled", "C.destroyed", "sys.gone:C"}));
}

// What a change made during one pass of frame 2 does to the object it touches, over frames 2 and 3.
// "A" acts, "T" is touched ("N" for a spawned object); the log shows T/N's moments and frame marks.
// A's own first frame is in frame 2, so its first-frame pass runs before that frame's physics step.
enum class Act { Spawn, Activate, Deactivate, Destroy };
enum class Pass { Physics, FirstFrame, Frame, Routine, Gui, EndOfFrame };

struct Actor : Component {
  Pass pass = Pass::Frame;
  std::function<void()> act;
  bool done = false;
  void fire(Pass p) {
    // frame_count is still 1 while the second frame runs, as one frame is complete by then.
    // Setting `done` before the call keeps the change to a single one, even if the same pass comes
    // round again.
    if (p == pass && !done && game().time().frame_count == 1) done = true, act();
  }
  void on_physics_step() { fire(Pass::Physics); }
  void on_first_frame() { fire(Pass::FirstFrame); }
  void on_frame() { fire(Pass::Frame); }
  void on_gui() { fire(Pass::Gui); }
  // Never finishes: each turn waits for the next frame, and fire lets through only the one that
  // matches the pass and frame.
  Routine next() {
    for (;;) {
      co_await next_frame();
      fire(Pass::Routine);
    }
  }
  Routine end() {
    for (;;) {
      co_await end_of_frame();
      fire(Pass::EndOfFrame);
    }
  }
};

struct ChangeCase {
  Pass pass;
  Act act;
  Log expected;
};

// Plays one case in a fresh game and returns what the touched object logged in frames 2 and 3.
// Frame 1 runs before the actor exists, so that a target which starts active already has its first
// frame behind it.
Log run_change(const ChangeCase& c) {
  Game g;
  Log log;
  // For Activate the target starts inactive, so its created moment is still to come when the actor
  // switches it on.
  Template target = recorder_template("T", &log, c.act != Act::Activate);
  SceneObject& t = g.spawn(target, {}, {});
  Handle<SceneObject> th(t);
  Template spawned = recorder_template("N", &log);
  g.step(kFrame);
  log.clear();
  Template actor;
  actor.root.name = "A";
  actor.root.with<Actor>([&](Actor& a) {
    a.pass = c.pass;
    a.act = [&g, &spawned, th, act = c.act] {
      switch (act) {
        case Act::Spawn:
          g.spawn(spawned, {}, {});
          break;
        case Act::Activate:
          th->set_active(true);
          break;
        case Act::Deactivate:
          th->set_active(false);
          break;
        case Act::Destroy:
          g.destroy(*th);
          break;
      }
    };
  });
  Actor& a = *g.spawn(actor, {}, {}).get<Actor>();  // its first frame is in frame 2
  a.start_routine(a.next());
  a.start_routine(a.end());
  // The marks are pushed before each step, so every entry after "2" and before "3" belongs to
  // frame 2.
  for (const char* mark : {"2", "3"}) {
    log.push_back(mark);
    g.step(kFrame);
  }
  // T is there in the Spawn cases too and logs its usual moments; they are removed so that only
  // N's are compared.
  if (c.act == Act::Spawn) std::erase_if(log, [](const std::string& l) { return l.starts_with("T."); });
  return log;
}

TEST(FrameOrder, ChangesDuringEachPass) {
  // Frames 2 and 3 each have one physics step (step 0.02 s, frames of 1/60 s).
  const Log destroyed = {"2", "T.physics", "T.frame", "T.gui", "T.disabled", "T.destroyed", "3"};
  // Became live before the every-frame pass: starts within the same frame (and takes part in its
  // physics step when it became live before it).
  auto early = [](const char* n, bool before_physics = false) {
    // For example, early("N", true) gives 2, N.created, N.enabled, N.first, N.physics, N.frame,
    // N.gui, 3, N.physics, N.frame, N.gui. Without the flag the first N.physics is missing,
    // because that step was already under way.
    std::string s(n);
    Log l{"2", s + ".created", s + ".enabled", s + ".first"};
    if (before_physics) l.push_back(s + ".physics");
    l.insert(l.end(), {s + ".frame", s + ".gui", "3", s + ".physics", s + ".frame", s + ".gui"});
    return l;
  };
  // Became live during or after the every-frame pass: starts first thing next frame.
  auto late = [](const char* n) {
    // Created and enabled still run at once, inside the acting frame; only the first-frame moment
    // and what follows it wait for frame 3.
    std::string s(n);
    return Log{"2",          s + ".created", s + ".enabled", "3",
               s + ".first", s + ".physics", s + ".frame",   s + ".gui"};
  };
  // Deactivating cuts off the moments T has left in the frame, whereas destroying lets T finish
  // it, which is why the Destroy rows share one log. T was spawned before A and has its turn first
  // in a pass, so a Deactivate made in the physics pass still leaves T.physics in the log.
  const ChangeCase cases[] = {
      {Pass::Physics, Act::Spawn, early("N")},
      {Pass::FirstFrame, Act::Spawn, early("N", true)},
      {Pass::Frame, Act::Spawn, late("N")},
      {Pass::Routine, Act::Spawn, late("N")},
      {Pass::Gui, Act::Spawn, late("N")},
      {Pass::EndOfFrame, Act::Spawn, late("N")},
      {Pass::Physics, Act::Activate, early("T")},
      {Pass::FirstFrame, Act::Activate, early("T", true)},
      {Pass::Frame, Act::Activate, late("T")},
      {Pass::EndOfFrame, Act::Activate, late("T")},
      {Pass::Physics, Act::Deactivate, {"2", "T.physics", "T.disabled", "3"}},
      {Pass::FirstFrame, Act::Deactivate, {"2", "T.disabled", "3"}},
      {Pass::Frame, Act::Deactivate, {"2", "T.physics", "T.frame", "T.disabled", "3"}},
      {Pass::Routine, Act::Deactivate, {"2", "T.physics", "T.frame", "T.disabled", "3"}},
      {Pass::Gui, Act::Deactivate, {"2", "T.physics", "T.frame", "T.gui", "T.disabled", "3"}},
      {Pass::EndOfFrame, Act::Deactivate, {"2", "T.physics", "T.frame", "T.gui", "T.disabled", "3"}},
      {Pass::Physics, Act::Destroy, destroyed},
      {Pass::FirstFrame, Act::Destroy, destroyed},
      {Pass::Frame, Act::Destroy, destroyed},
      {Pass::Gui, Act::Destroy, destroyed},
      {Pass::EndOfFrame, Act::Destroy, destroyed},
  };
  for (const ChangeCase& c : cases) {
    // The numbers are the enumerators' places counted from 0: pass 3, act 2 is Deactivate during
    // Routine.
    SCOPED_TRACE(::testing::Message()
                 << "pass " << static_cast<int>(c.pass) << ", act " << static_cast<int>(c.act));
    EXPECT_EQ(run_change(c), c.expected);
  }
}

TEST(Moments, OnlyDefinedMomentsAreListed) {
  // Neither type is put on an object: the class information alone has to tell which moments a
  // class defines.
  struct Bare : Component {};
  struct FrameOnly : Component {
    int frames = 0;
    void on_frame() { ++frames; }
  };
  const Moments& bare = class_info_of<Bare>().moments;
  EXPECT_FALSE(bare.frame || bare.physics_step || bare.gui || bare.first_frame || bare.created);
  const Moments& fo = class_info_of<FrameOnly>().moments;
  EXPECT_TRUE(fo.frame);
  EXPECT_FALSE(fo.gui || fo.physics_step);
}

TEST(Moments, EnabledFlagAndReactivation) {
  Game g;
  Log log;
  SceneObject& o = g.spawn(recorder_template("C", &log), {}, {});
  Recorder& r = *o.get<Recorder>();
  g.step(kFrame);
  r.set_enabled(false);
  g.step(kFrame);  // no moments while disabled
  r.set_enabled(true);
  g.step(kFrame);
  o.set_active(false);
  r.set_enabled(false);  // disabled while inactive: nothing happens now
  o.set_active(true);    // and nothing on reactivation either
  r.set_enabled(true);
  // C.first appears once although the component is enabled three times. The step due in frame 2
  // passes unseen while it is disabled, so the only C.physics is from frame 3. The last C.enabled
  // comes from the final set_enabled, the first point at which object and component are both on
  // again.
  EXPECT_EQ(log, (Log{"C.created", "C.enabled", "C.first", "C.frame", "C.gui", "C.disabled", "C.enabled",
                      "C.physics", "C.frame", "C.gui", "C.disabled", "C.enabled"}));
}

TEST(Moments, FirstFrameWaitsForTheComponentToBeLive) {
  Game g;
  Log log;
  Template t = recorder_template("C", &log);
  // Switched off in the template, so the component is already disabled when spawn creates it.
  t.root.components[0].enabled = false;
  SceneObject& o = g.spawn(t, {}, {});
  g.step(kFrame);
  EXPECT_EQ(log, (Log{"C.created"}));  // created runs for a disabled component; nothing else
  o.get<Recorder>()->set_enabled(true);
  g.step(kFrame);
  // The first frame comes before any other moment, physics steps included.
  EXPECT_EQ(log, (Log{"C.created", "C.enabled", "C.first", "C.physics", "C.frame", "C.gui"}));
}

// A class with a run moment gets the places of its components that stand together in a list, in
// order (components of other classes cut a run); a place whose component left the list during the
// run reads null, and one that joined waits for the next frame, as with one call each.
TEST(Moments, RunsHandTheComponentsThatStandTogether) {
  struct Batch : Component {
    Log* log = nullptr;
    Handle<Batch> stops;  // disabled in this one's turn
    bool spawns = false;  // adds a Batch in this one's turn
    // The plain moments do nothing, so every entry in the log comes from the run functions below.
    void on_frame() {}
    void on_physics_step() {}
    static void on_frame_run(MomentRun& run) { record(run, "frame"); }
    static void on_physics_step_run(MomentRun& run) { record(run, "physics"); }
    static void record(MomentRun& run, const char* moment) {
      std::string places;
      Log* log = nullptr;
      for (size_t i = 0; i < run.size(); ++i) {
        // Read the place only when its turn comes: an earlier turn in this same run may have
        // disabled the component, and get then gives null.
        Batch* b = run.get<Batch>(i);
        places += b ? b->object().name() : "-";
        if (!b) continue;
        log = b->log;
        // Only the frame pass makes changes, so the physics entries show the list as the frame
        // before left it.
        if (std::string_view(moment) != "frame") continue;
        if (Batch* s = b->stops.get()) s->set_enabled(false);
        // Clearing the flag keeps D from adding another Batch each frame. The new one is given the
        // log by hand, as no template sets it up.
        if (b->spawns) b->game().create_object("N").add<Batch>().log = log, b->spawns = false;
      }
      if (log) log->push_back(std::string(moment) + " " + places);
    }
  };
  struct Other : Component {
    void on_frame() {}
    void on_physics_step() {}
  };
  Game g;
  Log log;
  std::vector<Batch*> b;
  for (const char* name : {"A", "B", "C", "D"}) {
    // A component of another class between B and C cuts the run there, giving AB and CD instead of
    // ABCD.
    if (std::string_view(name) == "C") g.create_object("Cut").add<Other>();
    b.push_back(&g.create_object(name).add<Batch>());
    b.back()->log = &log;
  }
  b[0]->stops = Handle<Batch>(b[1]);
  b[3]->spawns = true;
  g.time().physics_step = kFrame;
  g.step(kFrame);
  // In the first frame B's place is still part of the run and shows as a dash; by the second it
  // has left the list, so the run is just A.
  g.step(kFrame);
  // B left in A's turn; the one D made joins the next frame.
  EXPECT_EQ(log, (Log{"physics AB", "physics CD", "frame A-", "frame CD", "physics A", "physics CDN",
                      "frame A", "frame CDN"}));
}

// ----- Templates and lifetimes

TEST(Templates, SpawnPlacesAndCreatesBeforeReturning) {
  Game g;
  SceneObject& parent = g.create_object("P");
  parent.transform().set_position({10, 0, 0});
  // Moved and turned so that a spawn position taken as local to the parent would end up somewhere
  // other than {1, 2, 3}.
  parent.transform().set_rotation(Quat::euler({0, 90, 0}));
  Template t;
  t.root.name = "Root";
  Vec3 seen_at;
  t.root.with<Recorder>([&](Recorder& r) {
    r.hook = [&](Recorder& self, std::string_view m) {
      if (m == "created") seen_at = self.transform().position();
    };
  });
  t.root.child("Kid").position = {0, 0, 1};
  SceneObject& o = g.spawn(t, {1, 2, 3}, Quat::identity(), &parent);
  EXPECT_TRUE(vec_near(seen_at, {1, 2, 3}));  // placed before "created" runs
  EXPECT_EQ(o.transform().parent(), &parent.transform());
  EXPECT_TRUE(vec_near(o.transform().position(), {1, 2, 3}));
  // The root keeps its unturned world rotation under the turned parent, so the kid's local {0, 0,
  // 1} adds straight on to {1, 2, 3}.
  EXPECT_TRUE(vec_near(o.transform().find("Kid")->position(), {1, 2, 4}));
  EXPECT_EQ(g.roots().size(), 1u);

  // Two spawns are independent copies.
  SceneObject& o2 = g.spawn(t, {}, {});
  EXPECT_NE(&o2, &o);
  // P, then Root and Kid from each of the two spawns.
  EXPECT_EQ(g.object_count(), 5u);
}

TEST(Templates, SpawnUnderInactiveParentWaits) {
  Game g;
  Log log;
  SceneObject& parent = g.create_object("P");
  parent.set_active(false);
  // Under an inactive parent even the created moment waits, unlike that of a disabled component on
  // an active object, which runs at once.
  SceneObject& o = g.spawn(recorder_template("C", &log), {}, {}, &parent);
  EXPECT_FALSE(o.active_in_hierarchy());
  EXPECT_TRUE(log.empty());
  parent.set_active(true);
  EXPECT_EQ(log, (Log{"C.created", "C.enabled"}));
}

TEST(Lifetimes, DestroyNowDelayedAndHandles) {
  Game g;
  Log log;
  SceneObject& a = g.spawn(recorder_template("A", &log), {}, {});
  SceneObject& b = g.spawn(recorder_template("B", &log), {}, {});
  SceneObject& kid = g.spawn(recorder_template("K", &log), {}, {}, &a);
  Handle<SceneObject> ha(a), hb(b), hk(kid);
  // A handle to a component must empty as well when the object that holds it goes.
  Handle<Recorder> rk(kid.get<Recorder>());
  g.destroy(a);
  g.destroy(a);     // twice is once
  EXPECT_TRUE(ha);  // still there until the end of the frame
  // Due at game time 0.1 s, which is six frames of 1/60 s: the one just below, four in the loop
  // and one more.
  g.destroy(b, 0.1f);
  log.clear();
  g.step(kFrame);
  EXPECT_FALSE(ha);
  EXPECT_FALSE(hk);  // the subtree went with it
  EXPECT_FALSE(rk);
  EXPECT_TRUE(hb);
  // Children's destroyed moments run before their parent's.
  Log gone;
  // Leaves out the moments of the frame itself and the disabled entries, so that only the order of
  // destruction is compared.
  for (auto& l : log)
    if (l.ends_with("destroyed")) gone.push_back(l);
  EXPECT_EQ(gone, (Log{"K.destroyed", "A.destroyed"}));
  for (int i = 0; i < 4; ++i) g.step(kFrame);  // t = 0.083 s
  EXPECT_TRUE(hb);
  g.step(kFrame);  // t = 0.1 s
  EXPECT_FALSE(hb);
  EXPECT_EQ(g.object_count(), 0u);
}

TEST(Lifetimes, DelayedDestroyFollowsScaledTime) {
  Game g;
  SceneObject& o = g.create_object("O");
  Handle<SceneObject> h(o);
  g.destroy(o, 0.05f);
  // With the scale at 0 game time stands still, and ten frames bring the 0.05 s delay no nearer.
  // Back at 1, three frames of 1/60 s reach it.
  g.time().time_scale = 0;
  for (int i = 0; i < 10; ++i) g.step(kFrame);
  EXPECT_TRUE(h);
  g.time().time_scale = 1;
  for (int i = 0; i < 3; ++i) g.step(kFrame);
  EXPECT_FALSE(h);
}

TEST(Lifetimes, DestroyComponentKeepsObject) {
  Game g;
  Log log;
  SceneObject& o = g.spawn(recorder_template("C", &log), {}, {});
  // Given a component, destroy removes that one alone, again at the end of the frame.
  g.destroy(*o.get<Recorder>());
  g.step(kFrame);
  EXPECT_EQ(o.get<Recorder>(), nullptr);
  EXPECT_EQ(log.back(), "C.destroyed");
  g.step(kFrame);  // no moment reaches the freed component
  EXPECT_EQ(log.back(), "C.destroyed");
}

TEST(Lifetimes, DestroyedMomentMayDestroyMore) {
  Game g;
  Log log;
  SceneObject& b = g.spawn(recorder_template("B", &log), {}, {});
  Template a = recorder_template("A", &log);
  Handle<SceneObject> hb(b);
  // Assigning configure replaces the one the template came with, so the log has to be set here
  // along with the hook.
  a.root.components[0].configure = [&](Component& c) {
    static_cast<Recorder&>(c).log = &log;
    static_cast<Recorder&>(c).hook = [hb](Recorder& r, std::string_view m) {
      // B is added while the destruction of A is under way, and the single step below must clear
      // both. The handle is tested first, as B could already be gone.
      if (m == "destroyed" && hb) r.game().destroy(*hb);
    };
  };
  g.destroy(g.spawn(a, {}, {}));
  g.step(kFrame);
  EXPECT_FALSE(hb);
  EXPECT_EQ(g.object_count(), 0u);
}

TEST(Scenes, KeptObjectsSurviveActivation) {
  Game g;
  Log log;
  SceneDesc first;
  first.name = "First";
  first.roots.emplace_back().name = "Ground";
  g.activate_scene(first);
  SceneObject& kept = g.spawn(recorder_template("Kept", &log), {}, {});
  SceneObject& kid = g.create_object("KeptKid", &kept);
  g.keep_across_loads(kid);  // keeps the whole root
  g.spawn(recorder_template("Gone", &log), {}, {});
  SceneDesc second;
  second.name = "Second";
  second.roots.emplace_back().name = "Sky";
  g.activate_scene(second);
  EXPECT_EQ(g.scene_name(), "Second");
  EXPECT_EQ(g.scene_index(), -1);  // no build list
  EXPECT_EQ(g.find("Ground"), nullptr);
  EXPECT_NE(g.find("Sky"), nullptr);
  EXPECT_NE(g.find("Kept/KeptKid"), nullptr);
  EXPECT_EQ(g.find("Gone"), nullptr);
  // find sees only active objects, so the log is counted too: it tells an object that was
  // destroyed from one that is merely hidden.
  EXPECT_EQ(std::count(log.begin(), log.end(), "Gone.destroyed"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Kept.destroyed"), 0);
}

TEST(Scenes, BadLoadsKeepTheGameRunning) {
  Game g;
  SceneDesc s;
  s.name = "Here";
  s.roots.emplace_back().name = "Ground";
  g.activate_scene(s);
  EXPECT_FALSE(g.load_scene("../../etc/passwd"));
  EXPECT_FALSE(g.load_scene(3));
  // The background form cannot refuse through a return value. It hands back a load whose failed
  // flag is raised within the next few frames, while done stays false.
  auto load = g.load_scene_async("Nowhere");
  for (int i = 0; i < 3; ++i) g.step(kFrame);
  EXPECT_TRUE(load->failed);
  EXPECT_FALSE(load->done);
  EXPECT_EQ(g.scene_name(), "Here");
  EXPECT_NE(g.find("Ground"), nullptr);
  EXPECT_GE(g.log().lines().size(), 3u);
}

TEST(Templates, ResourceNamesStayInsideTheGameFolder) {
  testkit::TempGame t("template_names");
  t.write("secret.json", "{}");
  // The link lies inside the templates folder but leads to a file above it, so a check of the
  // name's text alone would not catch it.
  std::filesystem::create_symlink(t.dir / "secret.json", t.dir / "templates" / "link.json");
  Game::Options opt;
  opt.game_dir = t.dir;
  Game g(opt);
  for (const char* name : {"../secret", "/etc/passwd", "a/../../secret", "", "link"}) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_EQ(g.find_template(name, error), nullptr);
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  g.find_template("link", error);
  // The message must give the real reason, not just say that there is no such template.
  EXPECT_NE(error.find("outside"), std::string::npos) << error;
  // There is no error string in this form, so the failure goes to the log with the template's
  // name.
  EXPECT_EQ(g.load_template("Missing"), nullptr);
  EXPECT_NE(g.log().lines().back().find("Missing"), std::string::npos);
}

TEST(Scenes, LoadByNameIndexAndInTheBackground) {
  testkit::TempGame t("scene_loads");
  // The list gives each scene its index, Menu 0 and Level1 1. Extra has a file but no entry here,
  // and so loading it is refused.
  t.write("manifest.json", R"({"scenes": ["Menu", "Level1"], "start": "Menu"})");
  t.write("scenes/Menu.json", R"({"objects": [{"name": "MenuRoot"}]})");
  t.write("scenes/Level1.json", R"({"objects": [{"name": "LevelRoot"}]})");
  t.write("scenes/Extra.json", R"({"objects": [{"name": "ExtraRoot"}]})");
  Game::Options opt;
  opt.game_dir = t.dir;
  Game g(opt);
  ASSERT_TRUE(g.load_scene("Menu"));
  EXPECT_EQ(g.scene_name(), "");  // takes effect at the end of the frame
  g.step(kFrame);
  EXPECT_EQ(g.scene_name(), "Menu");
  EXPECT_EQ(g.scene_index(), 0);
  ASSERT_TRUE(g.load_scene(1));
  g.step(kFrame);
  EXPECT_EQ(g.scene_name(), "Level1");
  EXPECT_EQ(g.scene_index(), 1);
  EXPECT_EQ(g.find("MenuRoot"), nullptr);
  EXPECT_FALSE(g.load_scene("Extra"));  // not in the build list

  auto load = g.load_scene_async("Menu");
  // Holds back the switch of scenes: the load runs on, but its progress stops at 0.9 and Level1
  // stays current until this is set again.
  load->allow_activation = false;
  float last = 0;
  for (int i = 0; i < 10; ++i) {
    g.step(kFrame);
    // Progress may stand still from one frame to the next but may not fall.
    EXPECT_GE(load->progress, last);
    last = load->progress;
  }
  EXPECT_FLOAT_EQ(load->progress, 0.9f);  // held
  EXPECT_FALSE(load->done);
  EXPECT_EQ(g.scene_name(), "Level1");
  load->allow_activation = true;
  g.step(kFrame);
  EXPECT_TRUE(load->done);
  EXPECT_FLOAT_EQ(load->progress, 1.0f);
  EXPECT_EQ(g.scene_name(), "Menu");
  EXPECT_NE(g.find("MenuRoot"), nullptr);
}

// ----- What the game owns

TEST(GameState, SharedValuesAndServicesArePerGame) {
  struct Counts {
    int hits = 0;
  };
  struct Clock {
    int now = 7;
  };
  // Two games side by side show that these values belong to a game and not to the process.
  Game a, b;
  a.shared<Counts>().hits = 3;
  EXPECT_EQ(a.shared<Counts>().hits, 3);
  // A shared value is made with its defaults when first asked for, whereas a service is null until
  // one is set.
  EXPECT_EQ(b.shared<Counts>().hits, 0);
  EXPECT_EQ(a.service<Clock>(), nullptr);
  a.set_service(std::make_shared<Clock>());
  ASSERT_NE(a.service<Clock>(), nullptr);
  EXPECT_EQ(a.service<Clock>()->now, 7);
  EXPECT_EQ(b.service<Clock>(), nullptr);
}

TEST(GameState, FindByNameAndTagSeesActiveObjectsOnly) {
  Game g;
  SceneObject& a = g.create_object("Enemy1");
  SceneObject& b = g.create_object("Enemy2");
  SceneObject& c = g.create_object("Crate", &a);
  for (SceneObject* o : {&a, &b, &c}) o->set_tag("Enemy");
  EXPECT_EQ(g.find_with_tag("Enemy"), &a);
  EXPECT_EQ(g.count_with_tag("Enemy"), 3u);
  a.set_active(false);  // takes the child with it
  EXPECT_EQ(g.find("Enemy1"), nullptr);
  EXPECT_EQ(g.find("Enemy1/Crate"), nullptr);
  EXPECT_EQ(g.find_with_tag("Enemy"), &b);
  // Crate still has the tag but is hidden along with its parent.
  EXPECT_EQ(g.find_all_with_tag("Enemy"), (std::vector<SceneObject*>{&b}));
  // The walk over the tag index sees the same, and stops when asked.
  auto walk = [&](bool stop_at_first) {
    std::vector<SceneObject*> seen;
    g.each_with_tag(Name("Enemy"), [&](SceneObject& o) {
      seen.push_back(&o);
      // Returning false ends the walk.
      return !stop_at_first;
    });
    return seen;
  };
  EXPECT_EQ(walk(false), (std::vector<SceneObject*>{&b}));
  // Once active again, a and c are back in their old places ahead of and behind b, as hiding them
  // did not take them out of the tag's order.
  a.set_active(true);
  EXPECT_EQ(walk(false), (std::vector<SceneObject*>{&a, &b, &c}));
  EXPECT_EQ(walk(true), (std::vector<SceneObject*>{&a}));
  int untagged = 0;
  g.each_with_tag(Name("Nobody"), [&](SceneObject&) { ++untagged; });
  EXPECT_EQ(untagged, 0);
  EXPECT_EQ(g.find("Enemy1/Crate"), &c);
  c.set_tag("Player");
  EXPECT_EQ(g.count_with_tag("Enemy"), 2u);
  EXPECT_EQ(walk(false), (std::vector<SceneObject*>{&a, &b}));  // past the place c left
  EXPECT_EQ(g.find_with_tag("Player"), &c);
  EXPECT_EQ(g.find_with_tag("Nobody"), nullptr);
}

// A scene's objects leave the tag index in one frame without a search; what stays keeps the order
// it joined in (a manager takes the first "Player" there is), also once the holes are closed.
TEST(GameState, TagOrderStandsWhileMostOfATagGo) {
  Game g;
  std::vector<SceneObject*> all;
  for (int i = 0; i < 10; ++i) {
    all.push_back(&g.create_object("E" + std::to_string(i)));
    all.back()->set_tag("Enemy");
  }
  for (int i : {0, 2, 3, 5, 6, 8}) g.destroy(*all[static_cast<size_t>(i)]);  // more than half: closes
  g.step(1 / 60.0f);
  EXPECT_EQ(g.find_all_with_tag("Enemy"), (std::vector<SceneObject*>{all[1], all[4], all[7], all[9]}));
  all[4]->set_tag("Player");
  all[4]->set_tag("Enemy");  // joins again, at the end
  EXPECT_EQ(g.find_all_with_tag("Enemy"), (std::vector<SceneObject*>{all[1], all[7], all[9], all[4]}));
  // E7 is then the first of the three that remain: E7, E9 and E4.
  g.destroy(*all[1]);
  g.step(1 / 60.0f);
  EXPECT_EQ(g.find_with_tag("Enemy"), all[7]);
  EXPECT_EQ(g.count_with_tag("Enemy"), 3u);
}

TEST(GameState, RandomRanges) {
  Random r(42);
  bool low = false, high = false;
  // The range holds five values, -2 to 2, so this many draws should turn up both ends.
  for (int i = 0; i < 20000; ++i) {
    int v = r.range(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 3);  // upper end excluded
    low |= v == -2;
    high |= v == 2;
    float f = r.range(0.1f, 0.7f);
    ASSERT_GE(f, 0.1f);
    // Unlike the integer form, the float form may return its upper end.
    ASSERT_LE(f, 0.7f);
  }
  EXPECT_TRUE(low && high);
  // Seed 3747935 draws the top of the range first; rounding must not carry it past the end.
  Random top(3747935);
  EXPECT_EQ(top.range(-5.0f, -1.6f), -1.6f);
  // From 5 up to but not including 5 there is no integer, yet the call must still return 5.
  EXPECT_EQ(r.range(5, 5), 5);
  EXPECT_EQ(r.range(4.0f, 4.0f), 4.0f);
  Random a(9), b(9), c(10);
  bool differs = false;
  for (int i = 0; i < 10; ++i) {
    int x = a.range(0, 1000);
    EXPECT_EQ(x, b.range(0, 1000));
    // One difference in ten draws is enough, since two seeds may agree on a single number by
    // chance.
    differs |= x != c.range(0, 1000);
  }
  EXPECT_TRUE(differs);
}

TEST(GameState, TimeScaleAndPhysicsSteps) {
  Game g;
  int steps = 0;
  struct Stepper : System {
    int* n;
    void physics_simulate(float) override { ++*n; }
  } sys;
  sys.n = &steps;
  g.add_system(&sys);
  for (int i = 0; i < 60; ++i) g.step(kFrame);
  EXPECT_EQ(steps, 50);  // 1 s of 0.02 s steps
  EXPECT_NEAR(g.time().time, 1.0, 1e-5);
  EXPECT_EQ(g.time().frame_count, 60u);
  g.time().time_scale = 0;
  for (int i = 0; i < 30; ++i) g.step(kFrame);
  EXPECT_EQ(steps, 50);
  EXPECT_NEAR(g.time().time, 1.0, 1e-5);
  // Real time ignores the scale: 60 and 30 frames of 1/60 s make 1.5 s.
  EXPECT_NEAR(g.time().real_time, 1.5, 1e-5);
  EXPECT_EQ(g.time().delta_time, 0.0f);
  // The 60 frames that follow make 0.5 s of game time at half speed, so about 50 steps of 0.01 s
  // join the earlier 50. A difference of one is allowed for rounding at the last step.
  g.time().time_scale = 0.5f;
  g.time().physics_step = 0.01f;
  for (int i = 0; i < 60; ++i) g.step(kFrame);
  EXPECT_NEAR(g.time().time, 1.5, 1e-5);
  EXPECT_NEAR(steps, 100, 1);  // 0.5 s of game time in 0.01 s steps
  EXPECT_FLOAT_EQ(g.time().delta_time, kFrame * 0.5f);
  EXPECT_FLOAT_EQ(g.time().unscaled_delta_time, kFrame);
}

// The same seed and the same frames give the same run.
TEST(GameState, Determinism) {
  struct Wanderer : Component {
    void on_frame() {
      Random& r = game().random();
      // A braced list is evaluated left to right, so x is drawn before z with any compiler; drawn
      // as separate function arguments, their order would be open and runs could differ.
      transform().translate({r.range(-1.0f, 1.0f), 0, r.range(-1.0f, 1.0f)});
      // The template is empty, so what it spawns is a plain object that draws no random numbers of
      // its own.
      if (r.range(0, 10) == 0) game().spawn(Template{}, transform().position(), {});
      if (r.range(0, 20) == 0) game().destroy(object());
    }
  };
  auto run = [](uint64_t seed) {
    Game::Options opt;
    opt.seed = seed;
    Game g(opt);
    Template t;
    t.root.with<Wanderer>();
    for (int i = 0; i < 20; ++i) g.spawn(t, {static_cast<float>(i), 0, 0}, {});
    for (int i = 0; i < 120; ++i) g.step(kFrame);
    std::vector<float> state;
    // Collects the position of each object still there, in visiting order. The comparison is
    // exact, and the length of the list also gives away a different number of spawns or
    // destructions.
    g.visit([&](SceneObject& o) {
      Vec3 p = o.transform().position();
      state.insert(state.end(), {p.x, p.y, p.z});
    });
    return state;
  };
  EXPECT_EQ(run(5), run(5));
  EXPECT_NE(run(5), run(6));
}

TEST(GameState, OpenUrlAcceptsWebAddressesOnlyAndHandsThemToTheOs) {
  struct RecordingOs : OsServices {
    std::vector<std::string>* opened;
    void open_url(const std::string& url) override { opened->push_back(url); }
  };
  std::vector<std::string> opened;
  Game g;
  auto os = std::make_unique<RecordingOs>();
  os->opened = &opened;
  g.set_os_services(std::move(os));
  struct Case {
    const char* url;
    bool ok;
  };
  for (Case c :
       {Case{"https://example.org/page?x=1", true}, Case{"HTTP://example.org", true}, Case{"http://", false},
        Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
        Case{"https://a.org/ ; rm -rf ~", false}, Case{"https://a.org/\nx", false}, Case{"", false}}) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(g.open_url(c.url), c.ok);
  }
  // Of the eight addresses only the two accepted ones are recorded, and just those reach the
  // system, unchanged and in order.
  EXPECT_EQ(g.opened_urls().size(), 2u);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/page?x=1", "HTTP://example.org"}));
  g.quit();
  // The request can be read at once, without another frame being stepped.
  EXPECT_TRUE(g.quit_requested());
}

}  // namespace
}  // namespace sg
