/*
 * Checks that the cash total in shared state and the balance in the store agree, whichever
 * component touches them first. Adders load the balance, change it and write it back, while
 * GlobalCash loads it for its label. The tests write the store directly, step frames and compare
 * the total, the stored value or the text.
 */
#include "scoring/global_cash.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string_view>

#include "core/saved_state.hpp"
#include "platform/runtime/game.hpp"
#include "platform/store/store.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

using sg::testkit::kFrame;

int32_t stored(Game& g) { return read_key(g.store(), keys::SavedCash); }
int32_t total(Game& g) { return g.shared<GlobalCashShared>().TotalCash; }

TEST(CashAdders, EachPaysItsAmountOnceOrAtEveryEnabling) {
  // The balance after a start from 50, three frames, a switch off and on and three more frames.
  const std::map<std::string_view, int32_t> after = {
      {"addcash", 5050}, {"addcash10", 60}, {"addcash50", 100}, {"addcash100", 250},  // enabled twice
      {"takecash", -50},  // a debt is kept and stored
  };
  // addcash10 ends at 50 + 10 = 60 although it is enabled twice; addcash100 pays both times, 50 +
  // 2 x 100 = 250.
  for (const CashAdderRow& row : kCashAdders) {
    SCOPED_TRACE(row.name);
    // Stops a new adder without a balance here with a clear message, before after.at() would
    // throw.
    ASSERT_TRUE(after.contains(row.name)) << "no expected balance for this adder";
    Game g;
    write_key(g.store(), keys::SavedCash, 50);
    SceneObject& o = g.create_object("Adder");
    o.add(*Registry::find(row.name));
    for (int i = 0; i < 3; ++i) g.step(kFrame);
    o.set_active(false);
    g.step(kFrame);
    o.set_active(true);
    for (int i = 0; i < 3; ++i) g.step(kFrame);
    EXPECT_EQ(total(g), after.at(row.name));
    EXPECT_EQ(stored(g), after.at(row.name));
  }
}

TEST(GlobalCash, NoOrderOfFirstFramesLosesStoredCash) {
  // Whichever comes first has to load the stored 1000. An adder paying onto an unloaded total of 0
  // would store 10 instead of 1010.
  for (bool adder_first : {true, false}) {
    SCOPED_TRACE(adder_first ? "adder first" : "display first");
    Game g;
    write_key(g.store(), keys::SavedCash, 1000);
    Label& label = g.create_object("Label").add<Label>();
    auto add_display = [&] { g.create_object("Cash").add<GlobalCash>().CashDisplay = label; };
    if (!adder_first) add_display();
    g.create_object("Adder").add<CashAdder<"addcash10">>();
    if (adder_first) add_display();
    g.step(kFrame);
    g.step(kFrame);
    EXPECT_EQ(stored(g), 1010);
    EXPECT_EQ(label.text, "1010");
  }
}

TEST(GlobalCash, ShowsZeroOnAFreshStoreAndReloadsWhatAnotherSceneStored) {
  Game g;
  Label& label = g.create_object("Label").add<Label>();
  GlobalCash& cash = g.create_object("Cash").add<GlobalCash>();
  cash.CashDisplay = label;
  g.step(kFrame);
  EXPECT_EQ(label.text, "0");
  // A write from elsewhere reaches the next display through the store.
  write_key(g.store(), keys::SavedCash, 700);
  // The shared state still comes from the first display, which loaded 0, so 700 can only come from
  // a fresh read of the store.
  GlobalCash& next = g.create_object("Cash2").add<GlobalCash>();
  next.CashDisplay = label;
  g.step(kFrame);
  EXPECT_EQ(next.CashValue, 700);
  EXPECT_EQ(label.text, "700");
}

}  // namespace
}  // namespace sg
