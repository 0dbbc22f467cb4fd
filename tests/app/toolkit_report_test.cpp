/*
 * Plays whole scenes of the shipped game through the command-line entry point and checks the text
 * they print. Each test runs one scene with a recorded input file for a fixed number of seconds,
 * looks for key report lines in order, then runs the scene again and expects identical output. The
 * runs share nothing but the game folder, so a difference between two of them comes from the
 * program or the seed.
 */
#include "app/toolkit_report.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/cli.hpp"
#include "support/shipped_game.hpp"

namespace sg {
namespace {

const std::filesystem::path& kGame = sg::testkit::kShippedGame;

// Returns standard output only; the error text appears just in the failure message. A non-zero
// exit code fails the test but still hands back what was printed, so the later checks show how far
// the run got.
std::string run(const char* scene, const char* input, const char* seconds, const char* seed = "1") {
  std::ostringstream out, err;
  int code = run_cli({"run", "--game", kGame.string(), "--scene", scene, "--input", (kGame / input).string(),
                      "--seconds", seconds, "--seed", seed},
                     out, err);
  EXPECT_EQ(code, 0) << err.str();
  return out.str();
}

/// Whether every line of `expected` comes in `out`, in that order.
void expect_in_order(const std::string& out, std::initializer_list<const char*> expected) {
  size_t at = 0;
  for (const char* e : expected) {
    size_t next = out.find(e, at);
    EXPECT_NE(next, std::string::npos) << e << " after " << at << " in:\n" << out;
    // The next search starts at the match itself, not after it, so an entry listed twice in a row
    // would be satisfied by one occurrence. After a miss the position stays put, and the remaining
    // entries are still checked.
    if (next != std::string::npos) at = next;
  }
}

TEST(ToolkitReport, TheWorkshopSwitchesOnItsTimersAndButtonsAndReplaysTheSame) {
  std::string out = run("Toolkit", "input/toolkit.json", "24");
  // The stamps pin the timers to exact frames at 60 per second: frame 61 is 61 / 60 = 1.017 s. The
  // last one expected, frame 1201 at 20.017 s, needs a run longer than 20 seconds.
  expect_in_order(
      out, {"[frame 1, 0.017 s] Enable_Object_On_Start Starter: activated 'Sign'",
            "DestroyTag_r Sweeper: destroyed 'Debris0' (tag \"Rash\")",
            "[frame 61, 1.017 s] Enable_ObjectsByTime Lamps: activated 'Lamps/Lamp1'",
            "[frame 181, 3.017 s] Enable_ObjectByTime BannerTimer: activated 'Banner'",
            "[frame 301, 5.017 s] EnableDisable_ObjectByTime Swapper: activated 'SwapB'",
            "Enable_Object PanelSwitch: activated 'Panel'", "onEnable_time Panel: activated 'Panel/Item0'",
            "EntityArray Characters: shows 2 'Character2'", "Disable_thisByTime Panel: deactivated 'Panel'",
            "DisableEnableComponents_Fire FlashSwitch: disabled Image on 'Flash'",
            "DisableEnableComponents_Fire FlashSwitch: enabled Image on 'Flash'",
            "[frame 1201, 20.017 s] EnableDisable_ObjectByTime Swapper: activated 'SwapD'"});
  EXPECT_EQ(run("Toolkit", "input/toolkit.json", "24"), out);
}

TEST(ToolkitReport, TheLapRunTimesThreeLapsKeepsTheFastestAndShowsIt) {
  std::string out = run("LapRun", "input/lap.json", "25");
  // The second clock start is searched for from the stored 7.5 onwards, so it must be a new start
  // after the first lap. 4.5 then beats 7.5, 5.9 does not beat 4.5, and the next scene must show
  // 4.5.
  expect_in_order(out,
                  {"LapTimeManager Clock: the clock starts",
                   "HalfPointTrigger HalfLap: lap-complete trigger armed: 'Runner' passed the half lap",
                   "LapComplete LapDone: lap 0:07.5, a new record", "store: RawTime = 7.5",
                   "LapTimeManager Clock: the clock starts", "LapComplete LapDone: lap 0:04.5, a new record",
                   "LapComplete LapDone: lap 0:05.9, the record 0:04.5 stands", "scene: LapRun -> LapRecord",
                   "LoadLapTime Record: the record is 0:04.5"});
  EXPECT_EQ(run("LapRun", "input/lap.json", "25"), out);
}

TEST(ToolkitReport, TheShooterPlaysWavesToTheEndAndRestartsTheSameFromTheSameSeed) {
  std::string out = run("SpaceShooter", "input/shooter.json", "26");
  expect_in_order(
      out,
      {"Coin Coin: coin (score 1)", "GameController GameController: wave 1",
       "DestroyByContact EnemyShip: hit by 'Bolt', +20", "DestroyByContact Asteroid1: hit by 'Bolt', +10",
       "GameController GameController: wave 2", "GameController GameController: game over, score",
       "GameController GameController: press R to restart", "GameController GameController: restart",
       "GameController GameController: wave 1"});
  // R before the prompt does nothing: one restart only.
  EXPECT_EQ(out.find(": restart\n"), out.rfind(": restart\n"));
  EXPECT_EQ(run("SpaceShooter", "input/shooter.json", "26"), out);
  // Without this, the replay check above would also pass if the seed were ignored.
  EXPECT_NE(run("SpaceShooter", "input/shooter.json", "26", "9"), out);
}

}  // namespace
}  // namespace sg
