#include "app/damage_report.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/cli.hpp"
#include "enemies/damage.hpp"
#include "platform/classes/registry.hpp"
#include "platform/runtime/game.hpp"
#include "support/shipped_game.hpp"

namespace sg {
namespace {

const std::filesystem::path& kGame = sg::testkit::kShippedGame;

std::string round(const char* seed, int& code) {
  std::ostringstream out, err;
  code = run_cli({"run", "--game", kGame.string(), "--scene", "Outpost", "--input",
                  (kGame / "input/outpost.json").string(), "--seconds", "32", "--seed", seed},
                 out, err);
  return out.str() + err.str();
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

TEST(DamageReport, TheOutpostRoundPrintsEveryBlastAndKillAndReplaysTheSame) {
  int code = 0;
  std::string out = round("1", code);
  ASSERT_EQ(code, 0) << out;
  // The scripted marksman pops the balloon, blows up the cart and the barrel row, breaks both panes,
  // drops the runner and shoots the soldiers the spawner sends; one soldier walks into the mine field.
  for (const char* e : {"Balloon (Ddamage_) detonates", "Cart (Ddamage_disableComponent) detonates",
                        "explosion Blast at (8.00, 0.60, 26.00): ", "Barrel2 (Ddamage_) detonates",
                        "Barrel3 (Ddamage_) detonates", "glass Pane1 shatters", "glass Pane2 shatters",
                        "Runner (Ddamage_disableComponent) detonates", "enemy Soldier killed at"})
    EXPECT_NE(out.find(e), std::string::npos) << e << " in:\n" << out;
  EXPECT_EQ(count(out, "explosion Blast at (-"), 8u) << out;  // the eight mines, each once
  EXPECT_EQ(count(out, " killed at "), 7u) << out;
  // An explosion names what it reached with the amount: the barrel beside the first gets 52.
  EXPECT_NE(out.find("Barrel2 52.00"), std::string::npos) << out;

  EXPECT_EQ(round("1", code), out);  // same seed, same run
  EXPECT_NE(round("7", code), out);  // another seed sends other soldiers
}

TEST(DamageReport, HugeAmountsAreWrittenWhole) {
  Game game;
  std::ostringstream out;
  DamageReport report(game, out);
  Component& crate = game.create_object("Crate").add(*Registry::find("ObjectDamage"));
  DamageEvents& ev = game.shared<DamageEvents>();
  ev.damaged(crate, -1.0e30f, 12.5f);
  ev.explosion(crate, Vec3{3.0e38f, 0, -2}, {});
  EXPECT_NE(out.str().find("Crate (ObjectDamage) takes -1e+30, health 12.50"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("explosion Crate at (3e+38, 0.00, -2.00): nothing in range"), std::string::npos)
      << out.str();
}

}  // namespace
}  // namespace sg
