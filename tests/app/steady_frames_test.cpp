// Every shipped scene, opened as `sniper run --scene NAME` opens it and settled, steps its steady
// frames without allocating (but for an event that may fall among them, a level running out of
// time: a few frames). The scenes are the build list of the game folder as it is when the
// test runs, so a scene added to it, or a component that starts allocating every frame, fails here
// (in every landing's suite) before it reaches a player's phone; so does a timeline run that
// allocates in every frame of its last second. bench/shipped_scenes_bench measures the same frames in
// a release build.
#include <gtest/gtest.h>

#include "platform/physics/physics.hpp"
#include "support/allocation_counter.hpp"
#include "support/shipped_game.hpp"
#include "support/shipped_scene_runs.hpp"

namespace sg {
namespace {

/// A scene's name as a test's name: letters and digits, the rest underscores.
std::string scene_test_name(const ::testing::TestParamInfo<std::string>& scene) {
  std::string name;
  for (char c : scene.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

class SteadyFrames : public ::testing::TestWithParam<std::string> {};

TEST_P(SteadyFrames, AllocateNothing) {
  const std::string& scene = GetParam();
  std::string error;
  auto g = testkit::open_shipped_scene(testkit::kShippedGame, scene, nullptr, error);
  ASSERT_TRUE(g) << error;
  testkit::settle(*g, [] { return alloc_count::allocations.load(); });
  const uint64_t settled = g->time().frame_count;
  int allocating = 0, first = -1;
  alloc_count::Snapshot start;
  for (int i = 0; i < testkit::kSteadyFrames; ++i) {
    size_t before = alloc_count::allocations.load();
    g->step(testkit::kSceneFrame);
    if (alloc_count::allocations.load() != before && allocating++ == 0) first = i;
  }
  alloc_count::Snapshot made = start.since();
  EXPECT_LE(allocating, testkit::kEventFrames)
      << scene << ": " << made.allocations << " allocations (" << made.bytes << " bytes) in " << allocating
      << " of " << testkit::kSteadyFrames << " steady frames, the first at frame " << settled + first + 1;
}

INSTANTIATE_TEST_SUITE_P(ShippedScenes, SteadyFrames,
                         ::testing::ValuesIn(testkit::shipped_scenes(testkit::kShippedGame)),
                         scene_test_name);

// A scene played by its timeline may still allocate after the last event (a pooled effect going
// back, a soldier coming again), but what stays open at the end (a screen, an advert) does not
// allocate in every frame of the run's last second.
std::vector<std::string> scenes_with_timelines() {
  std::vector<std::string> out;
  for (const std::string& scene : testkit::shipped_scenes(testkit::kShippedGame))
    if (testkit::timeline_of(testkit::kShippedGame, scene)) out.push_back(scene);
  return out;
}

class TimelineEnd : public ::testing::TestWithParam<std::string> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TimelineEnd);

TEST_P(TimelineEnd, DoesNotAllocateInEveryFrame) {
  const std::string& scene = GetParam();
  const std::filesystem::path file = *testkit::timeline_of(testkit::kShippedGame, scene);
  std::string error;
  auto input = testkit::read_timeline(file, error);
  ASSERT_TRUE(input) << error;
  auto g = testkit::open_shipped_scene(testkit::kShippedGame, scene, nullptr, error);
  ASSERT_TRUE(g) << error;
  InputTimeline play = *input;
  g->input_source = [&play](Game& game) { play.apply(game); };
  int tail = 0, frames = 0, allocating = 0;
  while (tail < testkit::kTimelineTailFrames && frames < testkit::kMaxTimelineFrames) {
    size_t before = alloc_count::allocations.load();
    g->step(testkit::kSceneFrame);
    ++frames;
    if (!play.finished()) continue;
    if (++tail > testkit::kTimelineTailFrames - testkit::kSteadyTailFrames)
      allocating += alloc_count::allocations.load() != before;
  }
  EXPECT_LT(allocating, testkit::kSteadyTailFrames)
      << scene << " with " << file.filename().string() << ": every frame of the last "
      << testkit::kSteadyTailFrames << " (to frame " << frames << ") allocated";
}

INSTANTIATE_TEST_SUITE_P(ShippedTimelines, TimelineEnd, ::testing::ValuesIn(scenes_with_timelines()),
                         scene_test_name);

// The counter sees what C libraries allocate: the physics library's memory comes from the engine's
// pool (so none of it reaches the heap once the pool has the sizes), and the counter still hears a
// plain malloc.
TEST(AllocationCounter, CountsTheCLibraryAndThePhysicsPool) {
  alloc_count::Snapshot start;
  void* volatile p = std::malloc(40);
  std::free(p);
  EXPECT_GE(start.since().allocations, 1u);

  uint64_t pooled = Physics::library_blocks();
  Game g(testkit::shipped_game_options());
  physics_of(g);
  EXPECT_GT(Physics::library_blocks(), pooled);
}

}  // namespace
}  // namespace sg
