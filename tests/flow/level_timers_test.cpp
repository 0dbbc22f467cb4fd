/*
 * Checks the countdowns of a level and what acts on them from outside. The games run in fixed
 * frames of kFrame, 60 to the second, and results are read from label texts, from objects switched
 * on or off and from the time left. The main level clock keeps its time per game behind
 * level_addtime, which the adder components change and the tests read or overwrite. The continue
 * offer is checked on both sides of its price, from stored cash to the amount left after paying.
 */
#include "flow/level_timers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/saved_state.hpp"
#include "platform/presentation/animation.hpp"
#include "platform/runtime/game.hpp"
#include "platform/store/store.hpp"
#include "support/family_members.hpp"
#include "support/frames.hpp"
#include "toolkit/animator_slots.hpp"

namespace sg {
namespace {

using testkit::for_each_member;
using TimeCountDown = LevelCountdown<"TimeCountDown">;
using TimeCountDown2 = LevelCountdown<"TimeCountDown2">;

using sg::testkit::kFrame;

void steps(Game& g, int n) {
  for (int i = 0; i < n; ++i) g.step(kFrame);
}

/// The texts a label showed, each once, in order.
struct Texts {
  // A reference to a label owned by the game, so a Texts must not be used after its Game is gone.
  Label& label;
  std::vector<std::string> seen;
  // To be called after each frame. A text equal to the last one noted is dropped, so the 60 frames
  // that show "Time : 2" leave one entry.
  void note() {
    if (seen.empty() || seen.back() != label.text) seen.push_back(label.text);
  }
};

TEST(SecondsCountdowns, CountOncePerSecondThenShowTheEndText) {
  struct Case {
    const char* name;
    int32_t start;
    std::vector<std::string> shown;
  };
  // Starting at 0 or below leads straight to the end text: it is the first text noted, after the
  // first frame, and no "= 0" is shown before it.
  const Case cases[] = {
      {"Timer_", 3, {"Time Left = 3", "Time Left = 2", "Time Left = 1", "Times Up!"}},
      {"Timer_Disable", 2, {"Time : 2", "Time : 1", "Times Up!"}},
      {"Time_Countdown", 2, {"GetReady 2", "GetReady 1", "START"}},
      {"Timer_", 0, {"Times Up!"}},
      {"Timer_", -4, {"Times Up!"}},
  };
  for_each_member<SecondsCountdown, kSecondsCountdowns>([&]<class Countdown>(const SecondsCountdownRow& row) {
    // Counts the cases that matched this class, so that a class added to the table without a case
    // fails instead of passing with nothing checked.
    int tried = 0;
    for (const Case& c : cases) {
      if (std::string(c.name) != row.name) continue;
      SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(c.start));
      ++tried;
      Game g;
      Texts texts{g.create_object("Label").add<Label>(), {}};
      auto& t = g.create_object("Count").add<Countdown>();
      t.timeLeft = c.start, t.countdownText = texts.label;
      // Six seconds outlast the longest start of 3, so the frames left over also show that nothing
      // follows the end text.
      for (int i = 0; i < 60 * 6; ++i) {
        g.step(kFrame);
        texts.note();
      }
      EXPECT_EQ(texts.seen, c.shown);
    }
    EXPECT_GT(tried, 0) << row.name << " has no case";
  });
}

TEST(SecondsCountdowns, TimerDisableSwitchesItsObjectOffAndNothingMovesAtTimeScaleZero) {
  Game g;
  SceneObject& item = g.create_object("Item");
  auto& t = g.create_object("Count").add<SecondsCountdown<"Timer_Disable">>();
  t.timeLeft = 1;
  t.ItemToDisable = item;
  // The 120 frames would be two seconds at normal speed, twice what the countdown has left.
  g.time().time_scale = 0;
  steps(g, 120);
  EXPECT_EQ(t.timeLeft, 1);
  EXPECT_TRUE(item.active_self());
  g.time().time_scale = 1;
  // One frame more than a second, which leaves room for rounding in the summed frame times.
  steps(g, 61);
  EXPECT_EQ(t.timeLeft, 0);
  EXPECT_FALSE(item.active_self());
}

TEST(LevelCountdown, CountsDownTakesAddersAndActivatesTheTimeUpObject) {
  Game g;
  Label& label = g.create_object("Label").add<Label>();
  SceneObject& up = g.create_object("TimeUp");
  up.set_active(false);
  auto& c = g.create_object("Clock").add<TimeCountDown>();
  c.ScoreText = label;
  c.ItemToDisable = up;
  g.step(kFrame);
  EXPECT_EQ(label.text, ": 10");
  // With the first frame 421 frames have run, about 7.02 s of 10. The adder lifts the 2.98 s to
  // 8.98, and after one more frame 8.97 is shown rounded as 9.
  steps(g, 7 * 60);  // about 3 s left
  g.create_object("Bonus").add<TimeAdder<"TimeCountAdd6">>();
  g.step(kFrame);
  EXPECT_EQ(label.text, ": 9");

  // A take-away plays its announcement first, then takes 2 (not 3) seconds.
  SceneObject& hud_object = g.create_object("Hud");
  hud_object.set_active(false);  // its states are made when it is created
  Animator& hud = hud_object.add<Animator>();
  // The take-away reaches this animator through the slot "aC1_", filled below, and plays the state
  // "tt" on it.
  hud.states = {"tt"};
  hud_object.add<SlotFiller<"aC1_">>();
  hud_object.set_active(true);
  g.step(kFrame);
  const float before = level_addtime(g);
  g.create_object("Take").add<TimeAdder<"TimeCounttakeaway3">>();
  g.step(kFrame);
  // Exactly one frame of counting and one take-away lie between the two readings.
  EXPECT_NEAR(level_addtime(g), before - 2 - kFrame, 1e-3);
  EXPECT_EQ(hud.current_state(), "tt");

  // About 6.9 s are left here, so eight seconds run the clock out with time to spare.
  steps(g, 8 * 60);
  EXPECT_LT(level_addtime(g), 0);
  EXPECT_TRUE(up.active_self());
  const std::string last = label.text;
  EXPECT_EQ(last, ": 0");  // the fraction of a second past zero is not shown as "-0"
  // Out of time the level has ended and the clock stands still; the action adder gives 15, and the
  // time-up object closes while the countdown and its label go on.
  const float stood = level_addtime(g);
  // Half a second in which the value must not move at all, hence the exact comparison of floats
  // below.
  steps(g, 30);
  EXPECT_EQ(level_addtime(g), stood);
  g.create_object("Bought").add<TimeAdder<"TimeCountAdd10">>().addT();
  steps(g, 2);
  EXPECT_NE(label.text, last);
  EXPECT_FALSE(up.active_self());
  // Below the full 15 seconds added, which shows that the clock has started to run again.
  EXPECT_LT(level_addtime(g), stood + 15);

  // A level that starts with no time left (a negative start) is up on its first frame.
  Game late;
  SceneObject& late_up = late.create_object("TimeUp");
  late_up.set_active(false);
  auto& late_clock = late.create_object("Clock").add<TimeCountDown>();
  // This clock gets no ScoreText, so it also has to run without a label.
  late_clock.timemax = -3;
  late_clock.ItemToDisable = late_up;
  late.step(kFrame);
  EXPECT_TRUE(late_up.active_self());
}

TEST(LevelCountdown, TheSecondVariantWarnsBelowFiveSecondsOnItsOwnClock) {
  Game g;
  SceneObject& audi = g.create_object("Warn");
  SceneObject& over = g.create_object("Over");
  over.set_active(false);
  auto& c = g.create_object("Clock").add<TimeCountDown2>();
  c.timemax = 6;
  c.audi = audi;
  c.ItemToEnable = over;
  steps(g, 2);
  EXPECT_FALSE(audi.active_self());
  // If both variants shared one value, this 100 would keep the warning off and the time from
  // running out.
  level_addtime(g) = 100;  // the first variant's value is another one
  steps(g, 66);            // 4.9 s left
  EXPECT_TRUE(audi.active_self());
  // Five more seconds use up the 4.9 left: the end object comes on and the warning goes off again.
  steps(g, 5 * 60);
  EXPECT_TRUE(over.active_self());
  EXPECT_FALSE(audi.active_self());
  EXPECT_GT(level_addtime(g), 90);
}

TEST(TimeAdders, EachAddsItsSecondsToTheLevelCountdownOnceOnItsFirstFrameOrByItsAction) {
  struct Case {
    const char* name;
    float seconds;
    bool by_action;
  };
  // The seconds can't be read off the names: TimeCountAdd10 gives 15 and TimeCounttakeaway3 takes
  // 2.
  const Case cases[] = {
      {"TimeCountAdd", 10, false}, {"TimeCountAdd2", 2, false},  {"TimeCountAdd3", 3, false},
      {"TimeCountAdd6", 6, false}, {"TimeCountAdd10", 15, true}, {"TimeCounttakeaway3", -2, false},
  };
  for_each_member<TimeAdder, kTimeAdders>([&]<class Adder>(const TimeAdderRow& row) {
    SCOPED_TRACE(row.name);
    const Case* c = testkit::case_named(cases, row.name);
    ASSERT_NE(c, nullptr) << "no case";
    Game g;
    // Far enough from zero that the clock runs through all the frames below; once out of time it
    // stands still and the sums with kFrame would not hold.
    g.create_object("Clock").add<TimeCountDown>().timemax = 100;
    g.step(kFrame);
    const float before = level_addtime(g);
    auto& adder = g.create_object("Adder").add<Adder>();
    const ActionInfo* action = adder.class_info().action(Name("addT"));
    EXPECT_EQ(action != nullptr, c->by_action);
    steps(g, 2);
    // An adder that works by its action must have changed nothing so far. For TimeCountAdd the
    // value is before + 10 less two frames.
    EXPECT_NEAR(level_addtime(g), before - 2 * kFrame + (c->by_action ? 0 : c->seconds), 1e-3);
    if (action) action->invoke(adder, {});
    steps(g, 2);
    // The same sum for both kinds: seconds counted once over four frames, so a first-frame adder
    // has not added again in the later ones.
    EXPECT_NEAR(level_addtime(g), before - 4 * kFrame + c->seconds, 1e-3);
  });
}

TEST(ContinueOffer, UnusableAndSaysSoWhenCashIsShortPaysFiveHundredOtherwise) {
  // The last amount that is too small and the first that is enough.
  for (int32_t cash : {499, 500}) {
    SCOPED_TRACE(cash);
    Game g;
    write_key(g.store(), keys::SavedCash, cash);
    SceneObject& offer = g.create_object("Offer");
    Button& button = offer.add<Button>();
    Label& text = g.create_object("Text").add<Label>();
    auto& b = g.create_object("Buy").add<buyturn>();
    b.buyaturn = offer;
    b.buyaturnText = text;
    // The amount has to be in the store by now, and load_cash has to run before the frame in which
    // the offer decides whether its button is usable.
    load_cash(g);
    g.step(kFrame);
    EXPECT_EQ(button.interactable, cash >= 500);
    EXPECT_EQ(text.text, cash >= 500 ? "500 xp to continue" : "500 XP to Continue Not Enough XP");
    if (cash < 500) continue;
    b.buyatun();
    EXPECT_FALSE(offer.active_self());
    // Read without another frame: buying stores the new amount at once, 500 - 500 = 0.
    EXPECT_EQ(read_key(g.store(), keys::SavedCash), 0);
  }
}

}  // namespace
}  // namespace sg
