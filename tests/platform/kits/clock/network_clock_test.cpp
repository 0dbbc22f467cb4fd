#include "platform/kits/clock/network_clock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/runtime/game.hpp"
#include "support/clock_server.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

using testkit::ClockServer;
using testkit::june15;

using sg::testkit::kFrame;

// Waits for the clock the way a component does: a routine that awaits the fetch.
struct Asker : Component {
  int fetched = 0;
  Routine Ask() {
    co_await network_clock_of(game()).fetch();
    ++fetched;
  }
};

struct ClockFixture : ::testing::Test {
  ClockServer server;
  Game game;
  NetworkClock& clock = network_clock_of(game);
  Asker& asker = game.create_object("Asker").add<Asker>();

  ClockFixture() {
    server.set_time(june15(10, 0));
    clock.set_address(server.url());
    clock.limits().device_now = [] { return june15(9, 0); };  // the device's clock, an hour off
    clock.limits().total_timeout_ms = 2000;
  }
  /// Steps frames (sleeping a little between them, as a real frame would take) until `done`, at
  /// most 10 s of wall time; the number of frames, or -1.
  template <class F>
  int step_until(F done) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int frames = 1; std::chrono::steady_clock::now() < give_up; ++frames) {
      game.step(kFrame);
      if (done()) return frames;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
  }
  /// Runs one fetch through a routine; false when it did not end in time.
  bool fetch_once() {
    int before = asker.fetched;
    asker.start_routine(asker.Ask());
    return step_until([&] { return asker.fetched > before; }) > 0;
  }
  size_t clock_lines() {
    size_t n = 0;
    for (const auto& line : game.log().lines()) n += line.rfind("NetworkClock: no time from", 0) == 0;
    return n;
  }
};

TEST_F(ClockFixture, ReadsTheDateHeaderAndAJsonBodyInAnyZone) {
  ASSERT_TRUE(fetch_once());
  EXPECT_TRUE(clock.has_time()) << clock.error();
  EXPECT_EQ(clock.current_date(), 20260615);
  EXPECT_EQ(clock.current_time(), "10:00:00");

  // 01:30 on the 16th in a zone two hours east is 23:30 on the 15th in UTC.
  server.set_mode(ClockServer::Mode::Json);
  server.set_offset(120);
  server.set_time(june15(23, 30));
  ASSERT_TRUE(fetch_once());
  EXPECT_EQ(clock.current_date(), 20260615);
  EXPECT_EQ(clock.current_time(), "23:30:00");
  EXPECT_EQ(clock_lines(), 0u);
}

TEST_F(ClockFixture, FetchesStartedTogetherShareOneRequest) {
  asker.start_routine(asker.Ask());
  asker.start_routine(asker.Ask());
  ASSERT_GT(step_until([&] { return asker.fetched == 2; }), 0);
  EXPECT_EQ(server.hits(), 1);
  EXPECT_TRUE(clock.has_time());
}

TEST_F(ClockFixture, BadAnswersAreNoAnswerAndKeepTheLastGoodReading) {
  ASSERT_TRUE(fetch_once());
  ASSERT_TRUE(clock.has_time());
  struct Case {
    const char* what;
    std::function<void()> arrange;
    const char* says;
  };
  const Case cases[] = {
      {"error status", [&] { server.set_mode(ClockServer::Mode::Error); }, "status 503"},
      {"garbled JSON", [&] { server.set_body("{\"utc_datetime\": \"2026-06-15T1"); }, "not a JSON object"},
      {"no time in it", [&] { server.set_body("{\"hello\": 1}"); }, "none of"},
      {"megabytes", [&] { server.set_mode(ClockServer::Mode::Huge); }, "larger than 65536 bytes"},
      {"years ahead",
       [&] {
         server.set_mode(ClockServer::Mode::DateHeader);
         server.set_time(june15(10, 0) + 5 * 365 * 86400LL);
       },
       "too far from the device's date"},
      // The device reads 09:00 on the 15th: beyond a day either way is not believed.
      {"300 days ahead", [&] { server.set_time(june15(9, 0) + 300 * 86400LL); }, "too far"},
      {"a day and a second ahead", [&] { server.set_time(june15(9, 0) + 86401); }, "too far"},
      {"a day and a second behind", [&] { server.set_time(june15(9, 0) - 86401); }, "too far"},
      {"before the game existed", [&] { server.set_body("{\"unixtime\": 86400}"); }, "outside the years"},
  };
  size_t lines = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    ASSERT_TRUE(fetch_once());
    EXPECT_FALSE(clock.has_time());
    EXPECT_NE(clock.error().find(c.says), std::string::npos) << clock.error();
    EXPECT_EQ(clock_lines(), ++lines);
    EXPECT_EQ(clock.current_date(), 20260615);  // the last good reading stays
    EXPECT_EQ(clock.current_time(), "10:00:00");
  }
  // The next fetch tries again; within a day of the device's clock is believed.
  server.set_mode(ClockServer::Mode::DateHeader);
  server.set_time(june15(11, 0));
  ASSERT_TRUE(fetch_once());
  EXPECT_TRUE(clock.has_time());
  EXPECT_EQ(clock.current_time(), "11:00:00");
  server.set_time(june15(9, 0) + 86400);
  ASSERT_TRUE(fetch_once());
  EXPECT_EQ(clock.current_date(), 20260616);
}

TEST_F(ClockFixture, AStalledServerTimesOutWhileFramesGoOn) {
  server.set_mode(ClockServer::Mode::Stall);
  clock.limits().total_timeout_ms = 300;
  asker.start_routine(asker.Ask());
  int frames = step_until([&] { return asker.fetched == 1; });
  ASSERT_GT(frames, 10);  // the game kept stepping while the request waited
  EXPECT_FALSE(clock.has_time());
  EXPECT_NE(clock.error().find("no answer within 300 ms"), std::string::npos) << clock.error();
}

TEST_F(ClockFixture, ADeadServerOrAnAddressThatIsNotHttpFailsCleanly) {
  server.stop();
  ASSERT_TRUE(fetch_once());
  EXPECT_FALSE(clock.has_time());
  EXPECT_FALSE(clock.error().empty());

  for (const char* bad :
       {"file:///etc/passwd", "ftp://127.0.0.1/", "gopher://x", "http://a b", "", "http://"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(clock.set_address(bad));
    EXPECT_TRUE(clock.address().empty());
    ASSERT_TRUE(fetch_once());
    EXPECT_FALSE(clock.has_time());
  }
  EXPECT_EQ(clock_lines(), 7u);
  EXPECT_TRUE(clock.set_address("HTTPS://time.example/now"));
}

TEST(NetworkClock, AGameEndsAtOnceWhileARequestStalls) {
  ClockServer server;
  server.set_mode(ClockServer::Mode::Stall);
  {
    Game game;
    NetworkClock& clock = network_clock_of(game);
    clock.set_address(server.url());
    clock.limits().total_timeout_ms = 60000;
    clock.request();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(clock.busy());
  }  // the game and its clock go; the stalled transfer is abandoned rather than waited for
  SUCCEED();
}

TEST(NetworkClock, TakesItsAddressFromTheManifest) {
  Game game;
  EXPECT_EQ(network_clock_of(game).address(), "");
  network_clock_of(game).request();
  EXPECT_TRUE(network_clock_of(game).poll());
  EXPECT_EQ(network_clock_of(game).error(), "no address is set");
}

}  // namespace
}  // namespace sg
