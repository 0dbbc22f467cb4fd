#include "app/bullet_time_report.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/cli.hpp"
#include "support/shipped_game.hpp"

namespace sg {
namespace {

const std::filesystem::path& kGame = sg::testkit::kShippedGame;

std::string round(const char* seed, int& code) {
  std::ostringstream out, err;
  code = run_cli({"run", "--game", kGame.string(), "--scene", "LongRange", "--input",
                  (kGame / "input/longrange.json").string(), "--seconds", "40", "--seed", seed},
                 out, err);
  return out.str() + err.str();
}

TEST(BulletTimeReport, TheLongRangeRoundIsStagedAndReplaysTheSame) {
  int code = 0;
  std::string out = round("1", code);
  ASSERT_EQ(code, 0) << out;
  // Five shots down the lane: the board at 100, the plate at 200 (it raises the flag), the lamp at
  // 300, the sandbag at 400, then the board again, back up after its 9 s.
  for (const char* e : {"reaction Hit_Dc on Board100", "reaction Hit_DsabObj on Plate200",
                        "reaction DisableComponent_OnHit on Lamp300", "reaction Hit_Normal1 on Sandbag400",
                        "action camera: start", "action camera: end", "time scale 0.", "time scale 1.00"})
    EXPECT_NE(out.find(e), std::string::npos) << e << " in:\n" << out;
  size_t picked = 0, at = 0;
  while ((at = out.find(" picked\n", at)) != std::string::npos) ++picked, ++at;
  EXPECT_EQ(picked, 5u);
  EXPECT_NE(out.find(".Shoot\n"), std::string::npos);
  EXPECT_NE(out.find(".TargetHited\n"), std::string::npos);

  EXPECT_EQ(round("1", code), out);  // same seed, same run
  EXPECT_NE(round("7", code), out);  // another seed picks other presets
}

}  // namespace
}  // namespace sg
