#include "services/daily_reward.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/saved_state.hpp"
#include "platform/kits/clock/network_clock.hpp"
#include "platform/runtime/game.hpp"
#include "platform/store/store.hpp"
#include "support/clock_server.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

using sg::testkit::kFrame;
using testkit::ClockServer;
using testkit::june15;

/// One visit to the menu: a fresh game on the same store file, with the reward button, its label
/// and fill, asking the loopback clock.
struct Visit {
  Game game;
  Label* label;
  Button* button;
  Image* fill;
  DailyReward* reward;

  Visit(const std::string& store, const std::string& clock_url, int h, int m, int s) : game(options(store)) {
    NetworkClock& clock = network_clock_of(game);
    clock.set_address(clock_url);
    clock.limits().device_now = [] { return june15(12, 0); };
    clock.limits().total_timeout_ms = 2000;
    SceneObject& ui = game.create_object("RewardButton");
    button = &ui.add<Button>();
    label = &game.create_object("Label", &ui).add<Label>();
    fill = &game.create_object("Fill", &ui).add<Image>();
    reward = &game.create_object("DailyReward").add<DailyReward>();
    reward->timeLabel = label;
    reward->timerButton = button;
    reward->_progress = fill;
    reward->hours = h;
    reward->minutes = m;
    reward->seconds = s;
    reward->RewardToEarn = 20;
    settle();
  }
  static Game::Options options(const std::string& store) {
    Game::Options o;
    o.store_path = store;
    return o;
  }
  /// Steps until no check is under way (bounded in wall time).
  void settle() {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      game.step(kFrame);
      if (!reward->checking()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < give_up);
    ADD_FAILURE() << "the clock check did not end";
  }
  void claim() {
    button->click();
    settle();
  }
  bool usable() const { return button->interactable; }
  const std::string& text() const { return label->text; }
  size_t count(std::string_view line) {
    size_t n = 0;
    for (const auto& l : game.log().lines()) n += l == line;
    return n;
  }
  bool logged(std::string_view line) { return count(line) > 0; }
};

struct DailyRewardTest : ::testing::Test {
  ClockServer server;
  std::string store;
  // The process id and the test name keep test processes that run at the same time from sharing a
  // store file.
  DailyRewardTest() {
    store = (std::filesystem::temp_directory_path() /
             ("sg_daily_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".sqlite"))
                .string();
    remove_store();
  }
  ~DailyRewardTest() override { remove_store(); }
  void remove_store() {
    // SQLite in write-ahead mode keeps these two side files next to the database, so they have to
    // go with it.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(store + suffix);
  }
  /// Enters the menu with the clock at `t`.
  std::unique_ptr<Visit> visit(UnixSeconds t, int h = 1, int m = 0, int s = 0) {
    server.set_time(t);
    auto v = std::make_unique<Visit>(store, server.url(), h, m, s);
    // A click finds its receiver by object, component name and action name, so claim() depends on
    // these three lines.
    v->button->target = v->reward->object();
    v->button->component = "DailyReward";
    v->button->action = "rewardClicked";
    return v;
  }
};

TEST_F(DailyRewardTest, AFreshStoreOffersTheRewardAtOnceWithoutAskingTheClock) {
  auto v = visit(june15(10, 0));
  EXPECT_TRUE(v->usable());
  EXPECT_EQ(v->text(), "Get 20 XP");
  EXPECT_TRUE(v->logged("==> Enableing button"));
  EXPECT_EQ(server.hits(), 0);
}

TEST_F(DailyRewardTest, AClaimWaitsItsPeriodOnTheSameDay) {
  auto v = visit(june15(10, 0));
  v->claim();
  const std::vector<std::string> expected{
      "==> Enableing button",      "==> Claim Button Clicked",         "YOU EARN 20 REWARDS",
      "==> Checking for new time", "Day had passed - configuring now", "==> Time check complete!"};
  std::vector<std::string> lines;  // the Part's lines, without the button's state lines
  for (const auto& l : v->game.log().lines())
    if (l.rfind("DailyReward: shows", 0) != 0) lines.push_back(l);
  EXPECT_EQ(lines, expected);
  v->game.step(kFrame);
  EXPECT_EQ(v->game.log().lines().back(), "DailyReward: shows \"+ 20 XP\" (unusable)");
  EXPECT_FALSE(v->usable());
  EXPECT_EQ(v->text(), "+ 20 XP");
  EXPECT_NEAR(v->fill->fill_amount, 1.0f, 0.001f);
  EXPECT_EQ(v->game.store().get_string("_timer"), "10:00:00");
  EXPECT_EQ(v->game.store().get_int("_date"), 20260615);
  EXPECT_EQ(v->game.store().get_int("SavedCash"), 0);  // the claim itself credits nothing
  v.reset();

  v = visit(june15(10, 30));
  EXPECT_TRUE(v->logged("Same Day - configuring now"));
  EXPECT_NEAR(v->fill->fill_amount, 0.5f, 0.01f);
  EXPECT_FALSE(v->usable());
  EXPECT_EQ(v->text(), "+ 20 XP");
  v.reset();

  for (UnixSeconds later : {june15(11, 0), june15(23, 59, 59)}) {
    v = visit(later);
    EXPECT_TRUE(v->usable());
    EXPECT_EQ(v->text(), "Get 20 XP");
  }
}

TEST_F(DailyRewardTest, ALaterUtcDayUnlocksWhateverZoneTheClockAnswersIn) {
  server.set_mode(ClockServer::Mode::Json);
  // 01:30 at +02:00 on the 16th is 23:30 UTC on the 15th.
  server.set_offset(120);
  auto v = visit(june15(23, 30));
  v->claim();
  EXPECT_EQ(v->game.store().get_string("_timer"), "23:30:00");
  EXPECT_EQ(v->game.store().get_int("_date"), 20260615);
  v.reset();

  // The player moves to a zone five hours west: the same UTC day, so the period still runs.
  server.set_offset(-300);
  v = visit(june15(23, 45));
  EXPECT_TRUE(v->logged("Same Day - configuring now"));
  EXPECT_FALSE(v->usable());
  // 15 of the 60 minutes since 23:30 UTC have gone, which leaves 0.75.
  EXPECT_NEAR(v->fill->fill_amount, 0.75f, 0.01f);
  v.reset();

  // 00:10 UTC on the 16th (19:10 on the 15th in that zone): a later day.
  v = visit(june15(24, 10));
  // Hour 24 in june15(24, 10) rolls over into the 16th. Only 40 minutes of the hour have passed,
  // so it is the later date that unlocks the reward.
  EXPECT_TRUE(v->logged("Day has passed"));
  EXPECT_TRUE(v->usable());
  EXPECT_EQ(v->text(), "Get 20 XP");
}

TEST_F(DailyRewardTest, TheFillDrainsOnGameTimeAndItsEndAsksTheClockAgain) {
  // A period of two seconds runs out in 120 frames of 1/60 s, so the 60 unpaused frames below
  // bring the fill to one half.
  auto v = visit(june15(10, 0), 0, 0, 2);
  v->claim();
  float full = v->fill->fill_amount;
  v->game.time().time_scale = 0;  // paused: the fill stands still
  for (int i = 0; i < 30; ++i) v->game.step(kFrame);
  EXPECT_FLOAT_EQ(v->fill->fill_amount, full);
  v->game.time().time_scale = 1;
  for (int i = 0; i < 60; ++i) v->game.step(kFrame);
  EXPECT_NEAR(v->fill->fill_amount, 0.5f, 0.02f);
  EXPECT_FALSE(v->logged("==> Validating time to make sure no speed hack!"));

  // The server has to reach 10:00:02 before the fill runs out, because the end of the fill starts
  // a new check, and that check sees the server's time and not the frames stepped here.
  server.set_time(june15(10, 0, 2));
  // One frame more than the remaining second, to allow for rounding in the summed frame times.
  for (int i = 0; i < 61; ++i) v->game.step(kFrame);
  EXPECT_TRUE(v->logged("==> Validating time to make sure no speed hack!"));
  v->settle();
  EXPECT_TRUE(v->usable());
  EXPECT_EQ(v->text(), "Get 20 XP");
}

TEST_F(DailyRewardTest, WithoutTheClockTheButtonSaysSoAndATapTriesAgain) {
  auto v = visit(june15(10, 0));
  // The failure can start this late because the first visit to a fresh store makes no request; the
  // claim is the first to meet it.
  server.set_mode(ClockServer::Mode::Error);
  v->claim();
  EXPECT_TRUE(v->reward->offline());
  EXPECT_TRUE(v->usable());
  EXPECT_EQ(v->text(), "No connection - tap to retry");
  EXPECT_EQ(v->game.store().get_string("_timer"), "Standby");  // the claim waits for its stamp
  size_t claims = v->count("==> Claim Button Clicked");

  server.set_mode(ClockServer::Mode::DateHeader);
  v->claim();  // the tap is a retry, not a second claim
  EXPECT_EQ(v->count("==> Claim Button Clicked"), claims);
  EXPECT_FALSE(v->reward->offline());
  EXPECT_EQ(v->game.store().get_string("_timer"), "10:00:00");
  EXPECT_EQ(v->text(), "+ 20 XP");
  v.reset();

  // A dead server on the next visit: the same, and the retry comes by itself too.
  server.stop();
  v = visit(june15(10, 30));
  EXPECT_EQ(v->text(), "No connection - tap to retry");
  int hits = server.hits();
  // Runs just past kRetrySeconds of game time: the cast cuts off any fraction of a frame, and the
  // two extra frames make up for it.
  for (int i = 0; i < static_cast<int>(DailyReward::kRetrySeconds / kFrame) + 2; ++i) v->game.step(kFrame);
  v->settle();
  // One line comes from entering the menu and one from the automatic retry.
  EXPECT_EQ(v->count("==> Checking for new time"), 2u);
  EXPECT_EQ(server.hits(), hits);
}

TEST_F(DailyRewardTest, DamagedStateAndBadPeriodsLockTheRewardWithALine) {
  struct Case {
    const char* what;
    const char* timer;
    int32_t date;
    int h, m, s;
    const char* line;
    const char* text;
  };
  const Case cases[] = {
      {"timer not a time", "banana", 20260615, 1, 0, 0,
       "DailyReward: the stored \"_timer\" is not a time of day: \"banana\"", "+ 20 XP"},
      {"timer out of range", "25:00:00", 20260615, 1, 0, 0,
       "DailyReward: the stored \"_timer\" is not a time of day: \"25:00:00\"", "+ 20 XP"},
      {"hours 24", "10:00:00", 20260615, 24, 0, 0,
       "DailyReward: the waiting period 24:0:0 is not a time of day (hours 0-23, minutes and seconds 0-59)",
       "+ 20 XP"},
      {"negative minutes", "10:00:00", 20260615, 0, -5, 0,
       "DailyReward: the waiting period 0:-5:0 is not a time of day (hours 0-23, minutes and seconds 0-59)",
       "+ 20 XP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      PersistentStore s(store);
      s.set_string("_timer", c.timer);
      s.set_int("_date", c.date);
    }
    auto v = visit(june15(10, 30), c.h, c.m, c.s);
    EXPECT_TRUE(v->logged(c.line));
    EXPECT_FALSE(v->usable());
    EXPECT_EQ(v->text(), c.text);
    for (int i = 0; i < 120; ++i) v->game.step(kFrame);  // and nothing drains or crashes
    EXPECT_FALSE(v->usable());
  }
  // A claim stamped with a future date (an endpoint that ran ahead, believed by an earlier build)
  // heals with a line: the reward is claimable at once, and a claim works as on a fresh store.
  for (int32_t future : {20260616, 20270411, 99991231}) {
    SCOPED_TRACE(future);
    {
      PersistentStore s(store);
      s.set_string("_timer", "10:00:00");
      s.set_int("_date", future);
    }
    auto v = visit(june15(10, 30));
    EXPECT_TRUE(v->logged("DailyReward: the stored claim date " + std::to_string(future) +
                          " is after the clock's date 20260615; the claim is cleared and the reward can be "
                          "claimed"));
    EXPECT_TRUE(v->usable());
    EXPECT_EQ(v->text(), "Get 20 XP");
    v->claim();
    EXPECT_EQ(v->game.store().get_int("_date"), 20260615);
    EXPECT_EQ(v->text(), "+ 20 XP");
  }
  // An endpoint that runs ahead of the device by more than a day is not believed: a claim is not
  // stamped with its date, and the button offers a retry.
  remove_store();
  auto ahead = visit(june15(10, 0));
  server.set_time(june15(12, 0) + 300 * 86400LL);  // the device says June 15th, 12:00
  ahead->claim();
  EXPECT_EQ(ahead->game.store().get_string("_timer"), "Standby");
  EXPECT_EQ(ahead->text(), "Check the phone's date - tap to retry");
  EXPECT_TRUE(ahead->usable());
  server.set_time(june15(10, 0));
  ahead->claim();
  EXPECT_EQ(ahead->game.store().get_int("_date"), 20260615);
  ahead.reset();

  // A bad "_timer" heals on a later day: the day check comes before the time is read.
  {
    PersistentStore s(store);
    s.set_string("_timer", "banana");
    s.set_int("_date", 20260614);
  }
  EXPECT_TRUE(visit(june15(10, 30))->usable());
}

TEST(TimeSpan, ReadsTheFormsATimeSpanParseTakes) {
  struct Case {
    const char* text;
    std::optional<int64_t> seconds;
  };
  const Case cases[] = {{"10:00:00", 36000},
                        {"1:0:0", 3600},
                        {"0:5", 300},
                        {"23:59:59", 86399},
                        {"1.02:00:00", 93600},
                        {"10:00:00.5", 36000},
                        {"24:00:00", std::nullopt},
                        {"10:60:00", std::nullopt},
                        {"-1:00:00", std::nullopt},
                        {"10", std::nullopt},
                        {"", std::nullopt},
                        {"10:00:00 ", std::nullopt},
                        {"Standby", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(parse_time_span(c.text), c.seconds) << c.text;
}

}  // namespace
}  // namespace sg
