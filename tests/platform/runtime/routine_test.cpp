#include "platform/runtime/routine.hpp"

#include <gtest/gtest.h>

#include "support/recorder.hpp"

namespace sg {
namespace {

using testkit::kFrame;

// Runs routines and counts how far they got.
struct Runner : Component {
  int reached = 0;
  Routine wait_scaled(float s) {
    co_await seconds(s);
    ++reached;
  }
  Routine wait_real(float s) {
    co_await real_seconds(s);
    ++reached;
  }
  Routine frames(int n) {
    for (int i = 0; i < n; ++i) {
      co_await next_frame();
      ++reached;
    }
  }
  Routine forever() {
    for (;;) {
      co_await next_frame();
      ++reached;
    }
  }
};

struct Fixture : ::testing::Test {
  Game g;
  SceneObject& obj = g.create_object("R");
  Runner& r = obj.add<Runner>();
  /// Frames until `r.reached` first reaches `n` (or -1 within `limit` frames).
  int frames_until(int n, int limit = 200) {
    for (int f = 1; f <= limit; ++f) {
      g.step(kFrame);
      if (r.reached >= n) return f;
    }
    return -1;
  }
};

using Routines = Fixture;

TEST_F(Routines, ScaledWaitsEndOnTheFirstFrameAfterTheyElapse) {
  struct Case {
    float wait;
    int frames;
  };
  for (Case c : {Case{0, 1}, Case{0.001f, 1}, Case{kFrame, 1}, Case{0.02f, 2}, Case{0.05f, 3}, Case{0.5f, 30},
                 Case{-1, 1}}) {
    SCOPED_TRACE(c.wait);
    r.reached = 0;
    r.start_routine(r.wait_scaled(c.wait));
    EXPECT_EQ(frames_until(1), c.frames);
  }
}

TEST_F(Routines, TimeScaleZeroStandsGameTimeWaitsStill) {
  g.time().time_scale = 0;
  r.start_routine(r.wait_scaled(0.1f));
  EXPECT_EQ(frames_until(1, 100), -1);
  r.start_routine(r.wait_real(0.1f));  // real time goes on
  EXPECT_EQ(frames_until(1, 10), 6);
  r.start_routine(r.frames(2));  // and frames go on
  EXPECT_EQ(frames_until(3), 2);
  g.time().time_scale = 2;  // 0.1 s of game time in 3 frames
  EXPECT_EQ(frames_until(4), 3);
}

// Frames whose deltas sum just short of a wait still end it on time, even when another routine
// queued a zero wait earlier in the same frame.
TEST(RoutineTiming, RoundingDoesNotDelayADueWait) {
  Game g;
  Runner& r = g.create_object("R").add<Runner>();
  struct Spinner : Component {
    Routine spin() {
      for (;;) co_await seconds(0);
    }
  };
  Spinner& s = g.create_object("S").add<Spinner>();
  s.start_routine(s.spin());
  r.start_routine(r.wait_scaled(0.3f));
  for (int i = 0; i < 3; ++i) g.step(0.1f);
  EXPECT_EQ(r.reached, 1);
}

TEST_F(Routines, StopOneStopAllAndWhatStopsThem) {
  RoutineId a = r.start_routine(r.forever());
  RoutineId b = r.start_routine(r.forever());
  g.step(kFrame);
  EXPECT_EQ(r.reached, 2);
  r.stop_routine(a);
  EXPECT_FALSE(g.routines().alive(a));
  g.step(kFrame);
  EXPECT_EQ(r.reached, 3);
  r.stop_all_routines();
  EXPECT_FALSE(g.routines().alive(b));

  // A disabled component's routines go on; deactivating or destroying the object stops them.
  r.reached = 0;
  RoutineId c = r.start_routine(r.forever());
  r.set_enabled(false);
  g.step(kFrame);
  EXPECT_EQ(r.reached, 1);
  obj.set_active(false);
  EXPECT_FALSE(g.routines().alive(c));
  EXPECT_FALSE(r.start_routine(r.forever()));  // an inactive object starts nothing
  obj.set_active(true);
  RoutineId d = r.start_routine(r.forever());
  g.destroy(obj);
  g.step(kFrame);
  EXPECT_FALSE(g.routines().alive(d));
  EXPECT_EQ(g.routines().count(), 0u);
}

TEST_F(Routines, DeactivatingAParentStopsChildRoutines) {
  SceneObject& kid = g.create_object("Kid", &obj);
  Runner& k = kid.add<Runner>();
  RoutineId id = k.start_routine(k.forever());
  obj.set_active(false);
  EXPECT_FALSE(g.routines().alive(id));
}

struct Chain : Component {
  std::vector<std::string> log;
  bool flag = false;
  RoutineId other;
  Routine inner() {
    log.push_back("inner start");
    co_await next_frame();
    log.push_back("inner end");
  }
  Routine outer() {
    log.push_back("outer start");
    co_await inner();
    log.push_back("after inner");
    co_await until([this] { return flag; });
    log.push_back("after until");
    co_await wait_for(other);
    log.push_back("after wait_for");
    co_await end_of_frame();
    log.push_back("eof");
    co_await next_physics_step();
    log.push_back("physics");
  }
  Routine stopper() {
    log.push_back("stopper");
    co_await seconds(0.05f);
    log.push_back("stopper end");
  }
  Routine self_stop() {
    co_await next_frame();          // `other` holds this routine's id from here on
    game().routines().stop(other);  // stops itself: ends at its next wait
    log.push_back("still runs");
    co_await next_frame();
    log.push_back("never");
  }
};

TEST(RoutineWaits, NestedConditionOtherRoutineAndFixedPoints) {
  Game g;
  g.time().physics_step = 0.05f;  // a step on frames 3, 6, ...
  Chain& c = g.create_object("C").add<Chain>();
  c.other = c.start_routine(c.stopper());
  c.start_routine(c.outer());
  EXPECT_EQ(c.log, (std::vector<std::string>{"stopper", "outer start", "inner start"}));
  g.step(kFrame);  // 1
  EXPECT_EQ(c.log.back(), "after inner");
  g.step(kFrame);  // 2
  c.flag = true;
  g.step(kFrame);  // 3: stopper finishes, the condition holds, and the waiter follows in the same frame
  EXPECT_EQ(c.log,
            (std::vector<std::string>{"stopper", "outer start", "inner start", "inner end", "after inner",
                                      "stopper end", "after until", "after wait_for", "eof"}));
  for (int i = 0; i < 3; ++i) g.step(kFrame);  // physics step in frame 6
  EXPECT_EQ(c.log.back(), "physics");
  EXPECT_EQ(g.routines().count(), 0u);

  c.log.clear();
  c.other = c.start_routine(c.self_stop());
  g.step(kFrame);
  g.step(kFrame);
  EXPECT_EQ(c.log, (std::vector<std::string>{"still runs"}));
  EXPECT_EQ(g.routines().count(), 0u);
}

TEST(RoutineWaits, WaitForAFinishedRoutineGoesOnAtOnce) {
  Game g;
  Chain& c = g.create_object("C").add<Chain>();
  c.flag = true;
  c.other = RoutineId{};  // nothing to wait for
  struct Quick : Component {
    bool done = false;
    Routine run(RoutineId id) {
      co_await wait_for(id);
      done = true;
    }
  };
  Quick& q = c.object().add<Quick>();
  RoutineId finished = c.start_routine(c.inner());
  g.step(kFrame);
  ASSERT_FALSE(g.routines().alive(finished));
  q.start_routine(q.run(finished));
  EXPECT_TRUE(q.done);
}

// Every wait lasts at least one frame, whichever pass of the frame began it: a wait of one frame,
// of no time, of no real time or of a condition that already holds ends in the next frame.
enum class Pass { Between, Input, FirstFrame, PhysicsStep, PhysicsWait, Frame, DueRoutine, Gui, EndOfFrame };
enum class WaitKind { Frame, NoTime, NoRealTime, Holds };

struct PassStarter : Component {
  Pass pass = Pass::Frame;
  WaitKind wait = WaitKind::Frame;
  int frame = 0;  // the frame being played (0 before the first), counted at its input
  int began = -1, ended = -1;

  int now() const { return frame; }
  void begin(Pass p) {
    if (p != pass || began >= 0) return;
    began = now();
    start_routine(probe());
  }
  Routine probe() {
    if (wait == WaitKind::Frame) co_await next_frame();
    if (wait == WaitKind::NoTime) co_await seconds(0);
    if (wait == WaitKind::NoRealTime) co_await real_seconds(0);
    if (wait == WaitKind::Holds) co_await until([] { return true; });
    ended = now();
  }
  Routine after_physics() {
    co_await next_physics_step();
    begin(Pass::PhysicsWait);
  }
  Routine after_frame() {
    co_await next_frame();
    begin(Pass::DueRoutine);
  }
  Routine after_end() {
    co_await end_of_frame();
    begin(Pass::EndOfFrame);
  }
  void on_first_frame() {
    begin(Pass::FirstFrame);
    start_routine(after_physics());
  }
  void on_physics_step() { begin(Pass::PhysicsStep); }
  void on_frame() { begin(Pass::Frame); }
  void on_gui() { begin(Pass::Gui); }
};

TEST(RoutineWaits, EveryWaitLastsAFrameWhicheverPassBeganIt) {
  const Pass passes[] = {Pass::Between,     Pass::Input,       Pass::FirstFrame,
                         Pass::PhysicsStep, Pass::PhysicsWait, Pass::Frame,
                         Pass::DueRoutine,  Pass::Gui,         Pass::EndOfFrame};
  for (Pass pass : passes) {
    for (WaitKind wait : {WaitKind::Frame, WaitKind::NoTime, WaitKind::NoRealTime, WaitKind::Holds}) {
      SCOPED_TRACE(testing::Message()
                   << "pass " << static_cast<int>(pass) << ", wait " << static_cast<int>(wait));
      Game g;
      g.time().physics_step = kFrame;  // one step a frame
      PassStarter& s = g.create_object("S").add<PassStarter>();
      s.pass = pass, s.wait = wait;
      s.start_routine(s.after_frame());
      s.start_routine(s.after_end());
      s.begin(Pass::Between);
      g.input_source = [&s](Game&) {
        ++s.frame;
        s.begin(Pass::Input);
      };
      for (int i = 0; i < 4; ++i) g.step(kFrame);
      ASSERT_GE(s.began, 0);
      EXPECT_EQ(s.ended, s.began + 1);
    }
  }
}

}  // namespace
}  // namespace sg
