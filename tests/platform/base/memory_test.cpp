// The engine's own memory helpers: text comparison, the arena and its allocator, component blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/arena.hpp"
#include "platform/base/name.hpp"
#include "platform/runtime/component.hpp"
#include "platform/runtime/game.hpp"
#include "support/shipped_game.hpp"

namespace sg {
namespace {

TEST(SameText, AgreesWithStringComparisonForEveryLengthAndPlace) {
  // Every length the word-wise comparison treats differently, differing at each position.
  for (size_t n = 0; n <= 20; ++n) {
    std::string a(n, 'x');
    for (size_t i = 0; i < n; ++i) a[i] = static_cast<char>('a' + i);
    EXPECT_TRUE(same_text(a, std::string(a))) << n;
    EXPECT_FALSE(same_text(a, a + "y")) << n;
    for (size_t i = 0; i < n; ++i) {
      std::string b = a;
      b[i] = '#';
      EXPECT_FALSE(same_text(a, b)) << "length " << n << ", differing at " << i;
    }
  }
}

TEST(Arena, ServesAlignedMemoryAcrossChunksAndLargeRequests) {
  Arena arena;
  std::vector<char*> blocks;
  for (int i = 0; i < 5000; ++i) {  // several chunks' worth
    auto* p = static_cast<char*>(arena.allocate(100, 16));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    std::memset(p, i & 0xff, 100);
    blocks.push_back(p);
  }
  auto* big = static_cast<char*>(arena.allocate(size_t{1} << 20, 8));  // larger than a chunk
  std::memset(big, 1, size_t{1} << 20);
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(static_cast<unsigned char>(blocks[i][99]), i & 0xff) << i;
  EXPECT_GE(arena.reserved(), (size_t{1} << 20) + 5000 * 100);
}

TEST(ArenaVector, CopiesLeaveTheArenaAndMovesKeepIt) {
  auto arena = std::make_unique<Arena>();
  ArenaVector<std::string> in_arena{ArenaAllocator<std::string>(arena.get())};
  for (int i = 0; i < 100; ++i) in_arena.push_back("item " + std::to_string(i) + " with a long enough text");
  ArenaVector<std::string> copy = in_arena;  // must outlive the arena
  EXPECT_EQ(copy.get_allocator().arena(), nullptr);
  ArenaVector<std::string> moved = std::move(in_arena);
  EXPECT_EQ(moved.get_allocator().arena(), arena.get());
  moved.clear();
  moved.shrink_to_fit();
  arena.reset();
  ASSERT_EQ(copy.size(), 100u);
  EXPECT_EQ(copy[42], "item 42 with a long enough text");
}

struct Small : Component {
  int value = 7;
};
struct Large : Component {
  char bytes[4096] = {};
};

TEST(ComponentMemory, BlocksAreReusedAndLargeComponentsUseTheHeap) {
  auto a = std::make_unique<Small>();
  // Kept as an address, not a pointer: the block is freed before it is compared (and printed).
  const auto first = reinterpret_cast<std::uintptr_t>(a.get());
  a.reset();
  auto b = std::make_unique<Small>();
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.get()),
            first);  // the freed block serves the next component of its size
  EXPECT_EQ(b->value, 7);
  auto big = std::make_unique<Large>();
  big->bytes[4095] = 1;
  EXPECT_EQ(big->bytes[4095], 1);
}

/// The range, loaded and run for a few frames (objects, components, physics, spawned shots).
std::unique_ptr<Game> running_range() {
  auto g = std::make_unique<Game>(sg::testkit::shipped_game_options());
  EXPECT_TRUE(g->open_scene("Range"));
  for (int i = 0; i < 10; ++i) g->step(1 / 60.0f);
  return g;
}

TEST(GameMemory, AGameOutlivesTheThreadThatMadeIt) {
  std::unique_ptr<Game> g;
  std::thread([&] { g = running_range(); }).join();
  ASSERT_TRUE(g);
  // Its objects and components live in blocks the ended thread took; this thread frees and reuses
  // them, and makes more of its own.
  EXPECT_TRUE(g->load_scene("Range"));
  for (int i = 0; i < 10; ++i) g->step(1 / 60.0f);
  EXPECT_EQ(g->scene_name(), "Range");
  std::thread([&] { g.reset(); }).join();
}

TEST(GameMemoryDeathTest, AGameHeldByAStaticIsFreedAfterThisThreadsMemoryAtExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Thread-local memory goes before statics at exit; the game must still free cleanly (the
  // sanitizer build aborts on a use after free).
  EXPECT_EXIT(
      {
        static std::unique_ptr<Game> held;
        held = running_range();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace sg
