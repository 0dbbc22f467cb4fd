#include "app/target_report.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/cli.hpp"
#include "support/shipped_game.hpp"

namespace sg {
namespace {

const std::filesystem::path& kGame = sg::testkit::kShippedGame;

std::string drill(const char* seed) {
  std::ostringstream out, err;
  int code = run_cli({"run", "--game", kGame.string(), "--scene", "Range", "--input",
                      (kGame / "input/drill.json").string(), "--seconds", "46", "--seed", seed},
                     out, err);
  EXPECT_EQ(code, 0) << err.str();
  return out.str() + err.str();
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; ++at) ++n;
  return n;
}

TEST(TargetReport, TheRangeDrillIsPrintedAndReplaysTheSame) {
  std::string out = drill("1");
  // Free shooting for a moment, the countdown, then the drill: one board and one pop-up at a time,
  // each hit one handing over to the next; the clip-driven pop-up goes down and comes back.
  for (const char* e :
       {"TargetManager TrainingDrill: state 0 (free shooting)",
        "TargetManager TrainingDrill: state 1 (countdown)", "TargetManager TrainingDrill: state 2 (training)",
        "meshManager TrainingDrill: state 2 (training)", "] hit TrainingDrill/Board",
        "] hit TrainingDrill/Pop", "target TrainingDrill/PopupStand/Popup is hit",
        "target TrainingDrill/PopupStand/Popup rises"})
    EXPECT_NE(out.find(e), std::string::npos) << e << " in:\n" << out;
  // Every hit board falls and hands the drill on: as many boards rise after the countdown as fall.
  size_t training = out.find("TargetManager TrainingDrill: state 2");
  ASSERT_NE(training, std::string::npos);
  std::string drill_part = out.substr(training);
  for (const char* b : {"Board1", "Board2", "Board3"}) {
    std::string t = std::string("target TrainingDrill/") + b;
    EXPECT_EQ(count(drill_part, t + " is hit\n"), count(drill_part, t + " falls\n")) << b;
  }
  EXPECT_EQ(drill("1"), out);  // same seed, same run
  EXPECT_NE(drill("7"), out);  // another seed, another drill
}

TEST(TargetReport, TheZonesRunSwitchesInOrder) {
  auto run = [] {
    std::ostringstream out, err;
    int code = run_cli({"run", "--game", kGame.string(), "--scene", "Zones", "--input",
                        (kGame / "input/zones.json").string(), "--seconds", "9"},
                       out, err);
    EXPECT_EQ(code, 0) << err.str();
    return out.str();
  };
  std::string out = run();
  // The buggy is tagged "turn", so the lamp's zone ignores it; the first cart to leave lights the
  // lamp though the other is still inside; the half lap arms the lap and takes the last "Rash" away.
  size_t at = 0;
  for (const char* e :
       {"LampZone: myLight off: 'Cart' entered", "LampZone: myLight off: 'Cart2' entered",
        "LampZone: myLight on: 'Cart' left", "LampZone: myLight on: 'Cart2' left",
        "SunZone: SunLight off: 'Buggy' entered", "SunZone: SunLight on: 'Buggy' left",
        "HalfLap: lap-complete trigger armed: 'Cart' passed the half lap", "Counter: 'Banner' activated"}) {
    size_t next = out.find(e, at);
    EXPECT_NE(next, std::string::npos) << e << " after " << at << " in:\n" << out;
    if (next != std::string::npos) at = next;
  }
  EXPECT_EQ(out.find("LampZone: myLight off: 'Buggy'"), std::string::npos);
  EXPECT_EQ(run(), out);
}

}  // namespace
}  // namespace sg
