// Suggestions among many names: near names are found, others are not, whatever the number of names.
#include "platform/base/near_names.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sg {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(NearNames, FindsEveryKindOfSingleTypoAmongThousandsAndNothingFar) {
  std::vector<std::string> names;
  for (int i = 0; i < 20000; ++i) names.push_back("Level/Target " + std::to_string(i));
  names.push_back("Player/Camera");
  names.push_back("Player/Gun");
  const NearNames index(names);
  struct Case {
    const char* asked;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"Player/Camra", {"Player/Camera"}},    // a character missing
      {"Player/Cammera", {"Player/Camera"}},  // one too many
      {"Player/Canera", {"Player/Camera"}},   // one wrong
      {"Player/Caemra", {"Player/Camera"}},   // two swapped
      {"player/camera", {"Player/Camera"}},   // case aside
      {"Player/Gnu", {"Player/Gun"}},
      {"Level/Target 123x", {"Level/Target 123"}},  // closest first, at most three
      {"Level/Traget 77", {"Level/Target 77"}},
      {"Player/Scope", {}},
      {"Elsewhere", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    std::vector<std::string> got = index.nearest(c.asked);
    if (c.found.empty()) {
      EXPECT_THAT(got, IsEmpty());
    } else {
      ASSERT_FALSE(got.empty());
      EXPECT_EQ(got.front(), c.found.front());
      EXPECT_LE(got.size(), 3u);
    }
  }
  EXPECT_THAT(index.nearest(std::string(1 << 20, 'x')), IsEmpty());  // asked at once, answered nothing
}

TEST(NearNames, EditDistanceStopsPastItsBound) {
  EXPECT_EQ(edit_distance_within("kitten", "sitting", 5), 3u);
  EXPECT_EQ(edit_distance_within("kitten", "sitting", 2), 3u);  // bound + 1
  EXPECT_EQ(edit_distance_within("Camera", "cAMERA", 0), 0u);
  EXPECT_EQ(edit_distance_within("", "abc", 3), 3u);
  EXPECT_EQ(edit_distance_within(std::string(1 << 20, 'a'), "a", 2), 3u);
}

}  // namespace
}  // namespace sg
