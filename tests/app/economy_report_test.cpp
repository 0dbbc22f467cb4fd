/*
 * Plays scripted input through the shipped game by calling the command line's run command
 * in-process, then checks the text it prints. Each test picks a scene, an input file and a length
 * in seconds, and names the report lines it needs in order. Lines between the named ones are
 * ignored, so other output may grow without breaking a test.
 */
#include "app/economy_report.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/cli.hpp"
#include "support/shipped_game.hpp"

namespace sg {
namespace {

const std::filesystem::path& kGame = sg::testkit::kShippedGame;

// A non-zero exit code fails the test with the error text but doesn't stop it, so the caller still
// gets whatever was printed.
std::string run(const char* scene, const char* input, const char* seconds) {
  std::ostringstream out, err;
  int code = run_cli({"run", "--game", kGame.string(), "--scene", scene, "--input",
                      (kGame / "input" / input).string(), "--seconds", seconds},
                     out, err);
  EXPECT_EQ(code, 0) << err.str();
  return out.str();
}
std::string run_shop() { return run("Shop", "shop.json", "30"); }

/// Whether every text of `expected` comes in `out`, in that order.
void expect_in_order(const std::string& out, std::initializer_list<const char*> expected) {
  size_t at = 0;
  for (const char* e : expected) {
    size_t next = out.find(e, at);
    EXPECT_NE(next, std::string::npos) << e << " after " << at << " in:\n" << out;
    // The next search starts at the match, not past its end, so the same text listed twice in a
    // row would pass on one occurrence. A missing text leaves the position alone, and the later
    // ones are still looked for.
    if (next != std::string::npos) at = next;
  }
}

TEST(EconomyReport, TheShopRoundWatchesBuysAndIsRefusedAndReplaysTheSame) {
  const std::string out = run_shop();
  // The first reward of 100 pays exactly for item 1, leaving 0; the skipped advert adds nothing,
  // so item 2 is refused.
  expect_in_order(out,
                  {"Ads: shows the default placement", "time: stands still (advert)",
                   "advert: Ads_Request on \"Adverts\" Finished, reward 100 cash", "store: SavedCash = 100",
                   "purchase: Unlockables on \"ShopPanel\" item 1 for 100, cash 100 -> 0 (stored together: "
                   "SavedCash 1Bought NexLev)",
                   "flag: NexLev set", "advert: Ads_Request on \"Adverts\" Skipped, reward none",
                   "purchase refused: Unlockables on \"ShopPanel\" item 2 (cash is short)",
                   "advert: Ads_Request on \"Adverts\" Finished, reward 100 cash"});
  // Compares the whole output, including lines the list above leaves out.
  EXPECT_EQ(run_shop(), out);
}

TEST(EconomyReport, TheLevelSpawnsTheCharacterAndSwitchesOnTheGunChosenBeforeIt) {
  const std::string out = run("CharacterSelect", "select.json", "5");
  expect_in_order(out, {"scene: CharacterSelect -> Levels", "store: CharacterSelected = 1",
                        "store: PlayerNum = 1", "scene: Levels -> LevelSelect", "scene: Load1 -> L_1",
                        "choice: CharacterSpawner on \"Spotter\" spawned \"Spotter1\"",
                        "choice: CarChoice on \"Guns\" switched on \"Guns/Gun1\""});
}

TEST(EconomyReport, OutOfRoundsAWatchedAdvertGivesFiveRounds) {
  const std::string out = run("L_4", "ammo.json", "16");
  // The last round goes (1 to 0), the reward makes it 5, and the next shot, after time runs again,
  // leaves 4.
  expect_in_order(out,
                  {"score: shots 1 -> 0 (takeAmmo", "Ads: shows \"video\"", "time: stands still (advert)",
                   "score: shots 0 -> 5 (Ads_Request_L3 on \"OutOfRounds/AdOffer\")",
                   "advert: Ads_Request_L3 on \"OutOfRounds/AdOffer\" Finished, reward 5 rounds", "Watch",
                   "time: runs again", "score: shots 5 -> 4 (takeAmmo"});
}

}  // namespace
}  // namespace sg
