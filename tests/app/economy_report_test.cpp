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

std::string run_shop() {
  std::ostringstream out, err;
  int code = run_cli({"run", "--game", kGame.string(), "--scene", "Shop", "--input",
                      (kGame / "input" / "shop.json").string(), "--seconds", "30"},
                     out, err);
  EXPECT_EQ(code, 0) << err.str();
  return out.str();
}

TEST(EconomyReport, TheShopRoundWatchesBuysAndIsRefusedAndReplaysTheSame) {
  const std::string out = run_shop();
  size_t at = 0;
  for (const char* e :
       {"Ads: shows the default placement", "time: stands still (advert)",
        "advert: Ads_Request on \"Adverts\" Finished, reward 100 cash", "store: SavedCash = 100",
        "purchase: Unlockables on \"ShopPanel\" item 1 for 100, cash 100 -> 0 (stored together: "
        "SavedCash 1Bought NexLev)",
        "flag: NexLev set", "advert: Ads_Request on \"Adverts\" Skipped, reward none",
        "purchase refused: Unlockables on \"ShopPanel\" item 2 (cash is short)",
        "advert: Ads_Request on \"Adverts\" Finished, reward 100 cash"}) {
    size_t next = out.find(e, at);
    EXPECT_NE(next, std::string::npos) << e << " after " << at << " in:\n" << out;
    if (next != std::string::npos) at = next;
  }
  EXPECT_EQ(run_shop(), out);
}

}  // namespace
}  // namespace sg
