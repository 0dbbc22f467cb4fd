#include "platform/base/name.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/game.hpp"

namespace sg {
namespace {

TEST(Name, LookingUpNeverAddsAText) {
  const std::string never = "never-interned-" + std::to_string(reinterpret_cast<uintptr_t>(&never));
  EXPECT_FALSE(Name::known(never));
  EXPECT_FALSE(Name::known(never)) << "a lookup added the text";
  EXPECT_EQ(Name::known(""), Name());
  Name n(never);
  ASSERT_TRUE(Name::known(never));
  EXPECT_EQ(*Name::known(never), n);
  EXPECT_EQ(n.str(), never);

  // The text overloads look up the same way: an unknown text matches nothing and stays unknown.
  const std::string other = never + "-tag";
  Game g;
  SceneObject& o = g.create_object("o");
  o.set_tag("Enemy");
  EXPECT_FALSE(o.compare_tag(std::string_view(other)));
  EXPECT_EQ(g.count_with_tag(std::string_view(other)), 0u);
  EXPECT_EQ(g.find_with_tag(std::string_view(other)), nullptr);
  o.send_message(std::string_view(other));
  EXPECT_FALSE(g.input().key(other));
  EXPECT_FALSE(Name::known(other));
  EXPECT_TRUE(o.compare_tag(std::string_view("Enemy")));
  EXPECT_EQ(g.count_with_tag(std::string_view("Enemy")), 1u);
}

// Threads intern and look up at once while the index grows several times: every text keeps one
// name, and every name its text.
TEST(Name, InterningFromManyThreadsGivesOneNamePerText) {
  constexpr int kThreads = 4, kTexts = 6000;
  auto text = [](int i) { return "concurrent-name-" + std::to_string(i); };
  std::vector<std::vector<uint32_t>> ids(kThreads, std::vector<uint32_t>(kTexts));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < kTexts; ++k) {
        int i = (k * 7 + t * 1009) % kTexts;  // each thread in its own order
        ids[t][i] = Name(text(i)).id();
        std::optional<Name> again = Name::known(text(i));
        if (!again || again->id() != ids[t][i]) ADD_FAILURE() << "lookup of " << text(i);
      }
    });
  for (auto& th : threads) th.join();
  for (int i = 0; i < kTexts; ++i) {
    for (int t = 1; t < kThreads; ++t) ASSERT_EQ(ids[t][i], ids[0][i]) << text(i);
    Name n = *Name::known(text(i));
    ASSERT_EQ(n.str(), text(i));
  }
}

}  // namespace
}  // namespace sg
