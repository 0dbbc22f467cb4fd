// Every shipped scene, opened as `sniper run --scene NAME` opens it and settled, steps its steady
// frames without allocating (but for an event that may fall among them, a level running out of
// time: a few frames). The scenes are the build list of the game folder as it is when the
// test runs, so a scene added to it, or a component that starts allocating every frame, fails here
// (in every landing's suite) before it reaches a player's phone. bench/shipped_scenes_bench measures
// the same frames in a release build.
#include <gtest/gtest.h>

#include "platform/physics/physics.hpp"
#include "support/allocation_counter.hpp"
#include "support/shipped_game.hpp"
#include "support/shipped_scene_runs.hpp"

namespace sg {
namespace {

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
                         [](const ::testing::TestParamInfo<std::string>& scene) {
                           std::string name;
                           for (char c : scene.param)
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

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
