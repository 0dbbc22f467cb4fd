/*
 * Runs the lap clock, the end-of-lap display and the stored-record display against real stores.
 * LapScene wires the clock to its labels and keeps the end object inactive; activating it finishes
 * the lap, which shows the time, stops the clock and stores it if it beats the record. LoadLapTime
 * later reads the same four keys back. Frames are 1/64 s, which a float holds exactly, so long
 * runs add up without rounding drift.
 */
#include "sidescenes/lap_timer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/presentation/ui.hpp"
#include "platform/runtime/game.hpp"
#include "platform/store/store.hpp"
#include "support/frames.hpp"
#include "support/temp_game.hpp"

namespace sg {
namespace {

using testkit::kExactFrame;

/// A clock, its three labels and an inactive end of run with its own three, as the lap scene has.
struct LapScene {
  Game& g;
  Label *minutes, *seconds, *tenths, *end_minutes, *end_seconds, *end_tenths;
  LapTimeManager* clock;
  SceneObject* done;
  // The constructor steps no frames. The clock gets its labels before it first runs, and a second
  // scene can be built in a game that has already been running.
  explicit LapScene(Game& game) : g(game) {
    auto label = [&](const char* name) {
      SceneObject& o = g.create_object(name);
      return &o.add<Label>();
    };
    minutes = label("Minutes"), seconds = label("Seconds"), tenths = label("Tenths");
    end_minutes = label("EndMinutes"), end_seconds = label("EndSeconds"), end_tenths = label("EndTenths");
    clock = &g.create_object("Clock").add<LapTimeManager>();
    clock->MinuteBox = &minutes->object(), clock->SecondBox = &seconds->object(),
    clock->MilliBox = &tenths->object();
    done = &g.create_object("Done");
    // Inactive before LapComplete is added, so the lap cannot finish until lap() activates the
    // object.
    done->set_active(false);
    LapComplete& c = done->add<LapComplete>();
    c.MinuteDisplay = &end_minutes->object(), c.SecondDisplay = &end_seconds->object();
    c.MilliDisplay = &end_tenths->object(), c.deactivate = clock;
  }
  /// Runs `seconds` of game time and finishes the lap.
  void lap(float s) {
    // 42.5 s is 2720 steps, and the step after activation makes 2721. The tolerances in the record
    // test are far smaller than a frame in tenths, so a change to this count breaks them.
    for (float t = 0; t < s; t += kExactFrame) g.step(kExactFrame);
    done->set_active(true);
    g.step(kExactFrame);
  }
  std::vector<std::string> shown() const { return {minutes->text, seconds->text, tenths->text}; }
  std::vector<std::string> end() const { return {end_minutes->text, end_seconds->text, end_tenths->text}; }
};

// The record as minutes, whole seconds, tenths and total seconds, with the integers widened to fit
// one vector. A lap of 42.5 s reads as 0, 42, 5, 42.5: MilliSave counts tenths, not milliseconds.
std::vector<float> stored(Game& g) {
  PersistentStore& s = g.store();
  return {static_cast<float>(s.get_int("MinSave")), static_cast<float>(s.get_int("SecSave")),
          s.get_float("MilliSave"), s.get_float("RawTime")};
}

TEST(LapTimer, TheClockShowsMinutesSecondsWithALeadingZeroAndTenths) {
  Game g;
  LapScene s(g);
  g.step(kExactFrame);                                         // first frame
  // 65.3125 s lies well inside a tenth, so counting one frame more or less (0.0156 s) would still
  // show 3.
  for (int i = 0; i < 64 * 65 + 20; ++i) g.step(kExactFrame);  // 65.3125 s
  EXPECT_EQ(s.shown(), (std::vector<std::string>{"1:", "05.", "3"}));
  for (int i = 0; i < 64 * 10; ++i) g.step(kExactFrame);  // 75.3 s: no leading zero
  EXPECT_EQ(s.shown(), (std::vector<std::string>{"1:", "15.", "3"}));
  // The tenths never show 10, the seconds never 60.
  for (int i = 0; i < 64 * 60; ++i) {
    // 3840 frames lead from about 75.3 s to 135.3 s, across the minute change at 120 s and 600
    // changes of tenth, so both roll-overs are checked frame by frame.
    g.step(kExactFrame);
    ASSERT_NE(s.tenths->text, "10");
    ASSERT_NE(s.seconds->text, "60.");
  }
}

TEST(LapTimer, TheFastestLapIsKeptAndEveryLapIsShown) {
  testkit::TempGame dir("lap_record");
  Game::Options o;
  o.game_dir = dir.dir;
  // Both games below open this one file, which is how the record survives the restart.
  o.store_path = (dir.dir / "save.db").string();
  {
    // The inner scope destroys the first game before the second opens the same store.
    Game g(o);
    LapScene first(g);
    first.lap(42.5f);  // a fresh store: the first lap is the record
    EXPECT_EQ(first.end(), (std::vector<std::string>{"0:", "42.", "5"}));
    std::vector<float> keys = stored(g);
    EXPECT_EQ(keys[0], 0);
    EXPECT_EQ(keys[1], 42);
    EXPECT_NEAR(keys[2], 5, 0.02f);
    EXPECT_NEAR(keys[3], 42.5f, 0.02f);
    EXPECT_FALSE(first.clock->enabled());  // the clock stopped
    std::string before = first.shown()[1];
    g.step(kExactFrame);
    EXPECT_EQ(first.shown()[1], before);
  }
  Game g(o);  // after a restart of the game
  LapScene slower(g);
  slower.lap(50);
  // The end labels show the lap just driven, 50 s, while the store keeps the faster 42.5 s.
  EXPECT_EQ(slower.end(), (std::vector<std::string>{"0:", "50.", "0"}));
  EXPECT_NEAR(stored(g)[3], 42.5f, 0.02f);  // slower: the record stays
  // The same game's next run times itself from its own start, not from the first.
  LapScene faster(g);
  // The game has already run for about 50 s. Timed from the game's start, this lap would come to
  // over 81 s and lose to 42.5 s; timed from its own start, it is 31.25 s and replaces the record.
  faster.lap(31.25f);
  EXPECT_NEAR(stored(g)[3], 31.25f, 0.02f);
  EXPECT_EQ(stored(g)[1], 31);
}

TEST(LoadLapTime, ShowsTheStoredLapAndTheWholeTimeWhenThePartsDisagree) {
  // The labels are assigned before the single step, so the component must read the store and fill
  // them within its first frame.
  auto record = [](Game& g) {
    std::vector<Label*> l;
    LoadLapTime& r = g.create_object("Record").add<LoadLapTime>();
    for (const char* n : {"Min", "Sec", "Milli"}) l.push_back(&g.create_object(n).add<Label>());
    r.MinDisplay = &l[0]->object(), r.SecDisplay = &l[1]->object(), r.MilliDisplay = &l[2]->object();
    g.step(kExactFrame);
    return std::vector<std::string>{l[0]->text, l[1]->text, l[2]->text};
  };
  Game fresh;
  EXPECT_EQ(record(fresh), (std::vector<std::string>{"0:", "00.", "0"}));

  // The parts agree with the total: 60 + 2 + 0.74 = 62.74 s. The 7.4 tenths are shown as 7.
  Game kept;
  kept.store().set_int("MinSave", 1);
  kept.store().set_int("SecSave", 2);
  kept.store().set_float("MilliSave", 7.4f);
  kept.store().set_float("RawTime", 62.74f);
  EXPECT_EQ(record(kept), (std::vector<std::string>{"1:", "02.", "7"}));

  // 3 minutes and 75 seconds make 255 s, not 62.74 s, so the total wins and is split again: one
  // minute, 2 whole seconds and 7 tenths.
  Game mismatched;
  mismatched.store().set_int("MinSave", 3);
  mismatched.store().set_int("SecSave", 75);
  mismatched.store().set_float("RawTime", 62.74f);
  EXPECT_EQ(record(mismatched), (std::vector<std::string>{"1:", "02.", "7"}));
  // Counts matching log lines, since the mismatch must be reported once, not merely at least once.
  int said = 0;
  for (auto& line : mismatched.log().lines())
    said += line.find("do not match its RawTime") != std::string::npos;
  EXPECT_EQ(said, 1);
}

}  // namespace
}  // namespace sg
