/*
 * Checks the order in which a component's moments are called and the frame on which a waiting
 * routine resumes. The tests drive a Game by hand in steps of 1/60 s: Counter appends its moments
 * to a log owned by the test, and Waiter counts how far its coroutine has got.
 */
#include <gtest/gtest.h>

#include "platform/game.hpp"

namespace sg {
namespace {

struct Counter : Component {
  std::vector<std::string>* log = nullptr;
  void on_created() { log->push_back("created"); }
  void on_enabled() { log->push_back("enabled"); }
  void on_first_frame() { log->push_back("first"); }
  void on_frame() { log->push_back("frame"); }
  void on_disabled() { log->push_back("disabled"); }
  void on_destroyed() { log->push_back("destroyed"); }
};

struct Waiter : Component {
  int steps = 0;
  Routine run() {
    ++steps;
    co_await seconds(0.05f);
    ++steps;
    co_await next_frame();
    ++steps;
  }
  void on_first_frame() { start_routine(run()); }
};

TEST(GameSmoke, MomentsRunInOrder) {
  Game g;
  std::vector<std::string> log;
  Template t;
  // The callback fills in log before on_created runs, which already writes through the pointer.
  t.root.with<Counter>([&](Counter& c) { c.log = &log; });
  SceneObject& o = g.spawn(t, {}, {});
  EXPECT_EQ(log, (std::vector<std::string>{"created", "enabled"}));
  g.step(1 / 60.0f);
  g.step(1 / 60.0f);
  // Destruction waits for the next step: the object still gets its third frame there, and only
  // then is disabled and destroyed.
  g.destroy(o);
  g.step(1 / 60.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"created", "enabled", "first", "frame", "frame", "frame", "disabled",
                                           "destroyed"}));
  EXPECT_EQ(g.object_count(), 0u);
}

TEST(GameSmoke, RoutineWaits) {
  Game g;
  SceneObject& o = g.create_object("w");
  Waiter& w = o.add<Waiter>();
  g.step(1 / 60.0f);  // first frame: starts and runs to the wait
  EXPECT_EQ(w.steps, 1);
  for (int i = 0; i < 3; ++i) g.step(1 / 60.0f);  // 0.05 s = 3 frames
  EXPECT_EQ(w.steps, 2);
  g.step(1 / 60.0f);
  EXPECT_EQ(w.steps, 3);
}

}  // namespace
}  // namespace sg
