#include "core/saved_state.hpp"

#include <gtest/gtest.h>

#include <set>

#include "platform/runtime/game.hpp"
#include "platform/store/store.hpp"

namespace sg {
namespace {

TEST(SavedKeys, TableHoldsEachKeyOnceAndFreshStoreReadsDefaults) {
  std::set<std::string_view> names;
  for (const SavedKey& k : kSavedKeys) EXPECT_TRUE(names.insert(k.name).second) << k.name;
  EXPECT_EQ(names.size(), 36u);  // the 32 keys of the saved state and the four rifles' best shots

  // A fresh install: cash 0, records 0, level and weapon 1, nothing bought, sound on, reward ready.
  Game g;
  PersistentStore& s = g.store();
  EXPECT_EQ(read_key(s, keys::SavedCash), 0);
  EXPECT_EQ(read_key(s, keys::levelReached), 1);
  EXPECT_EQ(read_key(s, keys::WeaponReached), 1);
  EXPECT_EQ(read_key(s, keys::volume), 50);
  EXPECT_EQ(read_key(s, keys::timer), "");
  EXPECT_EQ(read_key(s, keys::distance), 0.0f);
  EXPECT_FALSE(flag_set(s, keys::k50c));
  EXPECT_FALSE(item_bought(s, 1));
  // "distance" and "Distance" are two keys.
  write_key(s, keys::distance, 3.5f);
  EXPECT_EQ(read_key(s, keys::Distance), 0.0f);
}

TEST(SavedState, CashChangesTheSharedTotalAndStoresItWhole) {
  Game g;
  g.store().set_int("SavedCash", 250);
  EXPECT_EQ(load_cash(g), 250);
  for (int step = 0; step < 3; ++step) change_cash(g, 100);
  EXPECT_EQ(g.store().get_int("SavedCash"), 550);
  change_cash(g, -600);  // no writer checks for a negative balance
  EXPECT_EQ(g.store().get_int("SavedCash"), -50);
  g.shared<GlobalCashShared>().TotalCash = 0;  // a new scene's cash display reads the store again
  EXPECT_EQ(load_cash(g), -50);

  g.shared<GlobalCashShared>().TotalCash = 2147483000;
  EXPECT_EQ(change_cash(g, 5000), 2147483647);  // saturates rather than wrapping to a debt
}

TEST(SavedState, RecordsAreWrittenOnlyWhenStrictlyGreater) {
  struct Case {
    const char* what;
    int32_t stored;
    float candidate;
    bool written;
    int32_t after;
  };
  const Case cases[] = {
      {"equal is not a record", 120, 120.0f, false, 120},
      {"lower is not a record", 120, 80.0f, false, 120},
      {"a fraction above counts and truncates", 120, 120.75f, true, 120},
      {"80.4 over 80 rewrites 80", 80, 80.4f, true, 80},
      {"greater truncates toward zero", 0, 99.99f, true, 99},
      {"negative truncates toward zero", -10, -2.7f, true, -2},
      {"huge values hold at the int limit", 0, 1e12f, true, 2147483647},
      {"not a number never beats", 0, std::nanf(""), false, 0},
  };
  for (const Case& c : cases) {
    Game g;
    g.store().set_int("DistanceMax", c.stored);
    EXPECT_EQ(write_record(g.store(), keys::DistanceMax, c.candidate), c.written) << c.what;
    EXPECT_EQ(g.store().get_int("DistanceMax"), c.after) << c.what;
  }

  Game g;
  EXPECT_FALSE(write_record(g.store(), keys::Highscore, 0));  // equal to the default 0
  EXPECT_FALSE(g.store().has("Highscore"));
  EXPECT_TRUE(write_record(g.store(), keys::Highscore, 7));
  EXPECT_FALSE(write_record(g.store(), keys::Highscore, 7));
  EXPECT_TRUE(write_record(g.store(), keys::distance, 80.4f));
  EXPECT_FALSE(write_record(g.store(), keys::distance, 80.4f));
  EXPECT_FLOAT_EQ(g.store().get_float("distance"), 80.4f);
}

TEST(SavedState, FlagsProgressAndPrices) {
  Game g;
  PersistentStore& s = g.store();
  s.set_int("Gun1", 7);  // any non-zero value unlocks
  EXPECT_TRUE(flag_set(s, keys::Gun1));
  set_flag(s, keys::svd);
  EXPECT_EQ(s.get_int("svd"), 1);

  // Fresh progress of 1: only the first button; a lower write lowers progress.
  EXPECT_TRUE(progress_allows(read_key(s, keys::levelReached), 0));
  EXPECT_FALSE(progress_allows(read_key(s, keys::levelReached), 1));
  write_key(s, keys::levelReached, 5);
  write_key(s, keys::levelReached, 2);
  EXPECT_TRUE(progress_allows(read_key(s, keys::levelReached), 1));
  EXPECT_FALSE(progress_allows(read_key(s, keys::levelReached), 2));

  // Only the full price counts: the cheap shop's 100 does not, the other shop's 1000 does.
  write_key(s, keys::Bought1, 100);
  EXPECT_FALSE(item_bought(s, 1));
  write_key(s, keys::Bought1, 1000);
  EXPECT_TRUE(item_bought(s, 1));
  write_key(s, keys::Bought3, 5000);
  EXPECT_TRUE(item_bought(s, 3));
  EXPECT_FALSE(item_bought(s, 2));
}

TEST(SavedState, ResetWipesEveryKeyButLeavesMemoryCopies) {
  Game g;
  g.store().set_int("SavedCash", 900);
  load_cash(g);
  g.store().set_int("volume", 0);
  g.store().set_string("_timer", "Standby");
  g.store().set_int("someone else's key", 3);
  SceneObject& o = g.create_object("reset button");
  o.add<ResetSavedState>();
  o.send_message("resetSavedState");  // a control calls the action by name

  EXPECT_TRUE(g.store().entries().empty());
  EXPECT_EQ(read_key(g.store(), keys::volume), 50);
  EXPECT_EQ(read_key(g.store(), keys::timer), "");
  EXPECT_EQ(g.shared<GlobalCashShared>().TotalCash, 900);
}

}  // namespace
}  // namespace sg
