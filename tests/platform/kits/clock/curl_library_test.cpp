// The network clock opens libcurl (and its TLS and name-lookup stack) with its first request, so a
// game that never asks the time maps none of it.
#include "platform/kits/clock/curl_library.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/kits/clock/network_clock.hpp"
#include "platform/runtime/game.hpp"

namespace sg {
namespace {

bool curl_mapped() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("/libcurl") != std::string::npos) return true;
  return false;
}

TEST(CurlLibrary, OpenedByTheClocksFirstRequestOnly) {
  if (!std::getenv("SG_CURL_CHILD")) {
    // In a fresh process: other tests of this program ask the clock.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string cmd =
        "SG_CURL_CHILD=1 '" + self + "' --gtest_filter=CurlLibrary.OpenedByTheClocksFirstRequestOnly";
    int rc = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << "the test in a fresh process failed: " << rc;
    return;
  }
  ASSERT_FALSE(curl_mapped()) << "linked into the program";
  Game game;
  NetworkClock& clock = network_clock_of(game);
  ASSERT_TRUE(clock.set_address("http://127.0.0.1:1/"));  // nothing listens there
  for (int i = 0; i < 3; ++i) game.step(1 / 60.0f);
  EXPECT_FALSE(curl_mapped()) << "a clock that has not asked";

  clock.request();
  EXPECT_TRUE(curl_mapped());
  std::string why;
  EXPECT_NE(curl_library(why), nullptr) << why;
  // The request goes through it as before: nothing listens, so the failure is in within the limits.
  for (int i = 0; i < 600 && !clock.poll(); ++i) {
    game.step(1 / 60.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(clock.busy());
  EXPECT_FALSE(clock.has_time());
  EXPECT_NE(clock.error(), "");
}

}  // namespace
}  // namespace sg
