/*
 * Runs score adders, counters and page tallies on a HUD built in code and checks the counts, bonus
 * seconds, announcements and labels they leave. Depending on its row, an adder changes a shared
 * count, gives level time, plays an announcer state and has a counter or tally refresh its label.
 * Counters reset their counts on their first frame, so a frame is stepped before a test sets a
 * count or adds an adder. The table tests walk the member lists of the classes themselves, so a
 * member without a case fails. The others cover absent counters, saturation, thresholds, records
 * and running out of shots.
 */
#include "scoring/score_adders.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/saved_state.hpp"
#include "flow/level_timers.hpp"
#include "platform/presentation/animation.hpp"
#include "platform/runtime/game.hpp"
#include "platform/store/store.hpp"
#include "scoring/page_tallies.hpp"
#include "scoring/score_counters.hpp"
#include "support/configure.hpp"
#include "support/family_members.hpp"
#include "support/frames.hpp"
#include "toolkit/animator_slots.hpp"

namespace sg {
namespace {

using sg::testkit::kFrame;

// Gives the label an object of its own, so that a test can find it again by name.
Label& label(Game& g, const char* name) { return g.create_object(name).add<Label>(); }

/// A HUD with every counter and tally the adders reach, each with its label, and the announcer.
struct Hud {
  Game g;
  Animator* announcer = nullptr;
  explicit Hud(bool with_counters = true) {
    SceneObject& a = g.create_object("Announcer");
    // The object stays inactive until the animator has its states, so it starts with them in
    // place. No adder is handed the animator; they reach it through the slot that the filler added
    // last provides.
    a.set_active(false);
    announcer = &a.add<Animator>();
    announcer->states = {"stbtp", "sthtp", "hitp", "bottleCash", "distance"};
    a.set_active(true);
    a.add<SlotFiller<"aC1_">>();
    // Without counters only the announcer exists, which lets a test see what adders do when there
    // is nothing to refresh.
    if (with_counters) {
      g.create_object("GameM").add<Counter<"GameM">>().coinText = label(g, "GameMText");
      g.create_object("HeadScore").add<Counter<"HeadScore">>().headText = label(g, "HeadText");
      g.create_object("Ammo").add<Counter<"TakeAmmoScore">>().civilShot = label(g, "AmmoText");
      g.create_object("Score").add<score_>().coinText = label(g, "ScoreText");
      g.create_object("Life").add<PageTally<"Instance_UI_Canvas">>().txtPages = label(g, "LifeText");
      auto& head = g.create_object("Head").add<PageTally<"Instance_UI_Canvas_Count_Up_Down">>();
      head.txtPages = label(g, "HeadsText");
      head.directionalLight = g.create_object("Light");
      g.create_object("Terrorist").add<PageTally<"Instance_UI_Canvas_Count_Up_Down1">>().txtPages =
          label(g, "TerroristText");
    }
    // The counters reset their counts in this frame. Without it, the reset could wipe what an
    // adder or a test has just counted.
    g.step(kFrame);
  }
  // The object must exist and carry a Label, as neither lookup is checked.
  std::string text(const char* object) { return g.find(object)->get<Label>()->text; }
};

// What one adder does to a fresh HUD. The value is the count afterwards, not the change: shots
// start at 4, so takeAmmo gives 3 and Add5Ammo, which adds two, gives 6. A row with no count but
// with a label still expects the refresh, as addpoints_ does with its "Score:  0". An empty text
// means that the label was never written.
struct AdderCase {
  const char* name;
  Count count;        ///< the count that changes (none: no count)
  int32_t value;      ///< its value after
  float seconds;      ///< bonus seconds given
  const char* state;  ///< announced on anim1, or ""
  const char* label;  ///< a label that shows the change, or null
  const char* text;
};

// From a fresh HUD: every count 0 but the shots (4), the tallies at their defaults.
// clang-format off
constexpr AdderCase kAdderCases[] = {
  {"score_points",           Count::none,        0,  0, "",           "ScoreText",     "5"},
  {"ScoreHeadshotScore_",    Count::headValue,   1,  0, "",           nullptr,         nullptr},
  {"ScoreTadd",              Count::TValue,      1,  0, "",           nullptr,         nullptr},
  {"ScorebottlePoints",      Count::bottleValue, 1,  0, "",           nullptr,         nullptr},
  {"ScoreCivilianPoints",    Count::civilValue,  1,  0, "",           nullptr,         nullptr},
  {"ScoreCashAdd",           Count::cashValue_,  1,  0, "",           nullptr,         nullptr},
  {"ScoreCashAdd_anim",      Count::cashValue_,  1,  0, "bottleCash", nullptr,         nullptr},
  {"addHeadScore",           Count::none,        0,  0, "",           "HeadText",      "Score: 0"},
  {"addHeadScore2",          Count::HeadShot,    4,  0, "",           "HeadText",      ""},  // no refresh
  {"addpoints_",             Count::none,        0,  0, "",           "GameMText",     "Score:  0"},
  {"addpoints_add1",         Count::none,        0,  0, "",           "GameMText",     "Score:  0"},
  {"addpoints_add3",         Count::none,        0,  0, "",           "GameMText",     "Score:  0"},
  {"addpoints_add5",         Count::none,        0,  0, "",           "GameMText",     "Score:  0"},
  {"_b",                     Count::coinScore,   2,  1, "stbtp",      "GameMText",     "Score:  2"},
  {"_h",                     Count::coinScore,   2,  1, "stbtp",      "GameMText",     "Score:  2"},
  {"_h2",                    Count::coinScore,   2,  2, "stbtp",      "GameMText",     "Score:  2"},
  {"_m",                     Count::coinScore,   1,  1, "stbtp",      "GameMText",     "Score:  1"},
  {"All_Body",               Count::none,        0,  3, "",           "GameMText",     "Score:  0"},
  {"All_BodyAnim",           Count::coinScore,   2,  1, "",           "GameMText",     "Score:  2"},
  {"All_bottle",             Count::none,        0,  1, "stbtp",      "HeadText",      "Score: 0"},
  {"All_bottle2",            Count::HeadShot,    2,  2, "stbtp",      "HeadText",      "Score: 2"},
  {"All_bottle3",            Count::HeadShot,    5,  5, "stbtp",      "HeadText",      "Score: 5"},
  {"All_head",               Count::headValue,   1,  6, "",           "GameMText",     "Score:  0"},
  {"takecashAnim",           Count::coinScore,  -5,  0, "sthtp",      "GameMText",     "Score:  -5"},
  {"animD",                  Count::none,        0,  0, "distance",   nullptr,         nullptr},
  {"takeAmmo",               Count::shots,       3,  0, "sthtp",      "AmmoText",      ": 3"},
  {"AddAmmo",                Count::shots,       5,  0, "",           "AmmoText",      ": 5"},
  {"Add5Ammo",               Count::shots,       6,  0, "hitp",       "AmmoText",      ": 6"},
  {"AddAmmobotton",          Count::shots,       9,  0, "",           "AmmoText",      ": 9"},  // by its action
  {"Instance_UI_Score",      Count::none,        0,  0, "",           "LifeText",      "Life 1/4"},
  {"Instance_UI_Score_Down", Count::none,        0,  0, "",           "HeadsText",     "Head 2"},
  {"Instance_UI_Score_Up",   Count::none,        0,  0, "",           "HeadsText",     "Head 4"},
  {"Instance_UI_Score_Up1",  Count::none,        0,  0, "",           "TerroristText", " SCORE : 1"},
};
// clang-format on

TEST(ScoreAdders, EachChangesItsCountGivesItsSecondsAnnouncesAndRefreshesOnce) {
  // The lambda is instantiated for each row's own adder class, and each run builds its own HUD, so
  // no count carries over from one adder to the next.
  testkit::for_each_member<ScoreAdder, kScoreAdders>([&]<class Adder>(const ScoreAdderRow& row) {
    SCOPED_TRACE(row.name);
    const AdderCase* c = testkit::case_named(kAdderCases, row.name);
    // The assertion returns from this lambda only, before the missing case is dereferenced.
    ASSERT_NE(c, nullptr) << "no case for this adder";
    Hud hud;
    // A copy taken before the adder exists, with the one expected change put in. All counts are
    // compared with it later, so an adder that also touches a second count fails.
    ScoreCounts expected = hud.g.shared<ScoreCounts>();
    if (c->count != Count::none) expected[c->count] = c->value;
    Adder& adder = hud.g.create_object("Adder").add<Adder>();
    // Rows with an action do their work when act() is called, not by standing in the scene:
    // AddAmmobotton takes the shots from 4 to 9 here.
    if (row.action) adder.act();
    for (int i = 0; i < 3; ++i) hud.g.step(kFrame);  // once only, however long it stands
    EXPECT_EQ(hud.g.shared<ScoreCounts>().values, expected.values);
    EXPECT_FLOAT_EQ(level_addtime(hud.g), c->seconds);
    EXPECT_EQ(hud.announcer->current_state(), c->state);
    if (c->label) {
      EXPECT_EQ(hud.text(c->label), c->text);
    }
  });
}

TEST(ScoreAdders, WorkWithoutCountersAndLogOnceWhatTheyCannotRefresh) {
  Hud hud(/*with_counters=*/false);
  // Two adders of the same kind, to tell a message for each adder from one for the whole game.
  // Each adds 2 to the count and one second, which gives the 4 and the 2 below.
  hud.g.create_object("A").add<ScoreAdder<"_b">>();
  hud.g.create_object("B").add<ScoreAdder<"_b">>();
  hud.g.step(kFrame);
  EXPECT_EQ(count_of(hud.g, Count::coinScore), 4);  // counted without a GameM
  EXPECT_FLOAT_EQ(level_addtime(hud.g), 2);
  int lines = 0;
  for (const std::string& l : hud.g.log().lines())
    lines += l.find("no GameM has run its first frame") != std::string::npos;
  EXPECT_EQ(lines, 2);  // once for each adder that met it
}

TEST(ScoreCounts, SaturateInsteadOfWrapping) {
  Hud hud;
  // The 2 points of _b would go one past the maximum. Signed overflow is undefined in C++, so the
  // limit has to be applied without first computing the sum in 32 bits.
  count_of(hud.g, Count::coinScore) = std::numeric_limits<int32_t>::max() - 1;
  hud.g.create_object("A").add<ScoreAdder<"_b">>();
  hud.g.step(kFrame);
  EXPECT_EQ(count_of(hud.g, Count::coinScore), std::numeric_limits<int32_t>::max());
  // The same at the lower end: taking 5 from two above the minimum would pass it by three.
  count_of(hud.g, Count::coinScore) = std::numeric_limits<int32_t>::min() + 2;
  hud.g.create_object("B").add<ScoreAdder<"takecashAnim">>();
  hud.g.step(kFrame);
  EXPECT_EQ(count_of(hud.g, Count::coinScore), std::numeric_limits<int32_t>::min());
}

TEST(GameM, ThresholdsSwitchTheAchievementObjectsAndANegativeScoreIsNeverARecord) {
  Hud hud;
  auto& gm = *hud.g.find("GameM")->get<Counter<"GameM">>();
  SceneObject& a1 = hud.g.create_object("Achieve1");
  SceneObject& a2 = hud.g.create_object("Achieve2");
  // Both objects start inactive, so finding one active shows that GameM switched it.
  a1.set_active(false), a2.set_active(false);
  gm.DAchive1 = a1, gm.DAchive2 = a2;
  // GameM is refreshed by adders rather than on every frame, so the count is set two short and _b
  // both reaches the mark and asks for the refresh. 48 + 2 = 50 switches the first object only,
  // and 98 + 2 = 100 below switches the second.
  count_of(hud.g, Count::coinScore) = 48;
  hud.g.create_object("B").add<ScoreAdder<"_b">>();
  hud.g.step(kFrame);
  EXPECT_EQ(hud.text("GameMText"), "Score:  50");
  EXPECT_TRUE(a1.active_self());
  EXPECT_FALSE(a2.active_self());
  count_of(hud.g, Count::coinScore) = 98;
  hud.g.create_object("B2").add<ScoreAdder<"_b">>();
  hud.g.step(kFrame);
  EXPECT_TRUE(a2.active_self());

  // Records: only strictly greater, never a negative score.
  gm.savet();
  EXPECT_EQ(read_key(hud.g.store(), keys::Highscore), 100);
  count_of(hud.g, Count::coinScore) = -5;
  gm.savet();
  EXPECT_EQ(read_key(hud.g.store(), keys::Highscore), 100);
}

TEST(Counters, ResetOnTheirFirstFrameInANewSceneWhileTheStoreKeepsRecords) {
  Game g;
  SceneDesc scene;
  g.activate_scene(scene);
  auto& t = g.create_object("T").add<Counter<"ScoreT">>();
  t.TShot = label(g, "TShotText");
  // ScoreT resets its count in this frame; adders created before it could lose their points to the
  // reset.
  g.step(kFrame);
  for (int i = 0; i < 3; ++i) g.create_object("Add").add<ScoreAdder<"ScoreTadd">>();
  g.step(kFrame);
  // The counter may run before the adders within a frame, so one more frame lets its label and
  // record catch up with the count of 3.
  g.step(kFrame);
  EXPECT_EQ(g.find("TShotText")->get<Label>()->text, "TShot : 3");
  EXPECT_EQ(read_key(g.store(), keys::HiTScore), 3);

  // The next scene starts from 0, and equal counts leave the record alone.
  g.activate_scene(scene);
  EXPECT_EQ(count_of(g, Count::TValue), 3);  // until its owner's first frame
  auto& next = g.create_object("T").add<Counter<"ScoreT">>();
  next.TShot = label(g, "TShotText");
  g.step(kFrame);
  EXPECT_EQ(count_of(g, Count::TValue), 0);
  EXPECT_EQ(g.find("TShotText")->get<Label>()->text, "TShot : 0");
  // The count is back at 0, which does not beat the stored 3.
  EXPECT_EQ(read_key(g.store(), keys::HiTScore), 3);
}

// One counter that writes its label every frame. The test sets the count to 6, which differs from
// the starting values 0 and 4, so a label still showing its reset value fails.
struct LabelCase {
  const char* name;
  Count shown;       ///< set to 6 before the frame
  const char* text;  ///< the label then
};
// clang-format off
constexpr LabelCase kLabelCases[] = {
  {"ScoreHeadShot_", Count::headValue,   "HeadShot : 6"},
  {"ScoreT",         Count::TValue,      "TShot : 6"},
  {"Scorebottle",    Count::bottleValue, "6 /5"},
  {"ScoreCivilian",  Count::civilValue,  ": 6"},
  {"ScoreCash_",     Count::cashValue_,  ": 6"},
  {"Scorenow",       Count::HeadShot,    "m : 6"},  // the headshot score, not a distance
  {"TakeAmmoScore",  Count::shots,       ": 6"},
};
// clang-format on

TEST(Counters, EveryFrameLabelsShowTheirCountBetweenPrefixAndSuffix) {
  testkit::for_each_member<Counter, kCounters>([&]<class C>(const CounterRow& row) {
    // The other counters write their labels only when asked, so a count set directly would not
    // show up on them.
    if (!row.every_frame) return;
    SCOPED_TRACE(row.name);
    const LabelCase* c = testkit::case_named(kLabelCases, row.name);
    ASSERT_NE(c, nullptr) << "no case for this counter";
    Game g;
    Label& l = label(g, "L");
    C& counter = g.create_object("C").add<C>();
    // The label field has a different name from class to class, such as coinText, civilShot or
    // TShot, so it is found through the class description. EndG is left out because it refers to
    // an object to switch on, not to a label.
    for (const FieldInfo& f : counter.class_info().fields)  // its one label
      if (f.name != "EndG") testing::configure(counter, {{f.name, testing::ref("L")}});
    // The count must be set after this frame, or the reset would overwrite the 6.
    g.step(kFrame);  // the reset
    count_of(g, c->shown) = 6;
    g.step(kFrame);
    EXPECT_EQ(l.text, c->text);
  });
}

TEST(TakeAmmoScore, SwitchesItsEndObjectOnceTheShotsRunOutAndShowsADebt) {
  Game g;
  SceneObject& end = g.create_object("End");
  end.set_active(false);
  auto& ammo = g.create_object("Ammo").add<Counter<"TakeAmmoScore">>();
  ammo.EndG = end;
  ammo.civilShot = label(g, "AmmoText");
  g.step(kFrame);
  // Four adders take one shot each from the starting 4, which brings the count to exactly 0 within
  // one frame.
  for (int i = 0; i < 4; ++i) g.create_object("Take").add<ScoreAdder<"takeAmmo">>();
  g.step(kFrame);
  EXPECT_EQ(count_of(g, Count::shots), 0);
  EXPECT_TRUE(end.active_self());
  // Later frames activate it again, which changes nothing; a fifth shot shows the debt.
  g.create_object("Take").add<ScoreAdder<"takeAmmo">>();
  // The fifth shot is taken in the first of these frames, 0 - 1 = -1; the label shows the negative
  // count as it is instead of stopping at 0.
  for (int i = 0; i < 3; ++i) g.step(kFrame);
  EXPECT_TRUE(end.active_self());
  EXPECT_EQ(g.find("AmmoText")->get<Label>()->text, ": -1");
  // Rounds paid by a reward reach the same count.
  add_rounds(ammo, 5);
  g.step(kFrame);
  EXPECT_EQ(g.find("AmmoText")->get<Label>()->text, ": 4");
}

}  // namespace
}  // namespace sg
