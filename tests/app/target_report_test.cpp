#include "app/target_report.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/cli.hpp"

namespace sg {
namespace {

const std::filesystem::path kGame = std::filesystem::path(SG_SOURCE_DIR) / "game";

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

}  // namespace
}  // namespace sg
