/*
 * Builds a small shop scene in a fresh Game, steps it and compares labels, controls, cash and
 * flags with tables of expected results. The tests share ShopScene, which wires up either shop
 * class, and the game's store, where the cash is written before the shop exists and read back
 * after the purchases. Purchases are driven by named actions, by pointer events held over many
 * frames, or by direct calls. Other tests cover objects restored from stored prices and the panel
 * switches. The last one runs the buyer in a child process and inspects the store file after
 * killing it.
 */
#include "economy/shops.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/saved_state.hpp"
#include "economy/economy_events.hpp"
#include "economy/unlock_flags.hpp"
#include "platform/runtime/game.hpp"
#include "platform/store/store.hpp"
#include "support/family_members.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

using sg::testkit::kFrame;
using Unlockables = Shop<"Unlockables">;
using Unlockablesinteraction = Shop<"Unlockablesinteraction">;

int32_t stored_cash(Game& g) { return read_key(g.store(), keys::SavedCash); }

/// A shop of class `S` with its three controls, labels and what each purchase switches on.
template <class S>
struct ShopScene {
  // Index i stands for item i + 1 in every array. The game owns the objects and components made
  // here and the scene keeps plain pointers to them, so a scene must not be used after its Game is
  // gone.
  explicit ShopScene(Game& g) : game(g) {
    SceneObject& root = g.create_object("Shop");
    shop = &root.add<S>();
    // Arrays of pointers to the shop's separately named fields let one loop fill them all.
    Handle<SceneObject>* controls[] = {&shop->weapon1, &shop->weapon2, &shop->weapon3};
    Handle<Label>* labels[] = {&shop->byText, &shop->byTextblue, &shop->byTextweapon3};
    Handle<SceneObject>* unlocks[] = {&shop->unlock1, &shop->unlock2, &shop->unlock3};
    for (int i = 0; i < 3; ++i) {
      SceneObject& c = g.create_object("Item" + std::to_string(i + 1), &root);
      // Each control gets both kinds of button, so the same scene serves the shop that is held and
      // the one that is tapped.
      button[i] = &c.add<Button>();
      hold[i] = &c.add<LongClickButton>();
      *controls[i] = c;
      label[i] = &g.create_object("Label" + std::to_string(i + 1), &root).add<Label>();
      *labels[i] = *label[i];
      unlock[i] = &g.create_object("Unlock" + std::to_string(i + 1), &root);
      // Starts switched off, so finding it active later proves that a purchase switched it on.
      unlock[i]->set_active(false);
      *unlocks[i] = *unlock[i];
    }
  }
  Game& game;
  S* shop = nullptr;
  Button* button[3]{};
  LongClickButton* hold[3]{};
  Label* label[3]{};
  SceneObject* unlock[3]{};
};

TEST(Shops, LabelsAndControlsFollowTheCash) {
  struct Case {
    bool hold_shop;
    int32_t cash;
    const char* labels[3];
    bool usable[3];
  };
  // Cash is chosen around the prices: 150 covers the hold shop's first item at 100 but not its
  // second at 200, and 999 is one short of the tap shop's cheapest at 1000.
  const Case cases[] = {
      {true, 150, {"Hold To Unlock", "200_ To Unlock", "5000_ To Unlock"}, {true, false, false}},
      {true, 200, {"Hold To Unlock", "Hold To Unlock", "5000_ To Unlock"}, {true, true, false}},  // exact
      {false, 999, {"1000_ To Unlock", "2000_ To Unlock", "5000_ To Unlock"}, {false, false, false}},
      {false, 5000, {"Unlock", "Unlock", "Unlock"}, {true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cash) + (c.hold_shop ? " hold" : " tap"));
    Game g;
    write_key(g.store(), keys::SavedCash, c.cash);
    // Generic because the two ShopScene instances are unrelated types that only share member
    // names.
    auto check = [&](auto& s) {
      g.step(kFrame);
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.label[i]->text, c.labels[i]) << "item " << i + 1;
        // The hold-to-buy shop switches its hold controls; the other its buttons.
        bool usable = c.hold_shop ? s.hold[i]->enabled() : s.button[i]->interactable;
        EXPECT_EQ(usable, c.usable[i]) << "item " << i + 1;
      }
      EXPECT_EQ(s.shop->cashValue, c.cash);
    };
    if (c.hold_shop) {
      ShopScene<Unlockables> s(g);
      check(s);
    } else {
      ShopScene<Unlockablesinteraction> s(g);
      check(s);
    }
  }
}

TEST(Shops, APurchasePaysOnceAndStoresThePriceWithTheFlags) {
  struct Case {
    const char* name;
    bool hold_shop;
    int item;  // 1..3
    int32_t cash;
    int taps;  // purchase calls in one frame
    int32_t cash_after;
    int32_t bought_after;  // under the item's key
    bool flag_after;       // the flag of the setter switched on by the purchase
    const char* label_after;
  };
  // The first case leaves 150 - 100 = 50, which no longer covers 100, so the label names the price
  // again. In the double tap 5000 would pay for two purchases; ending at 4000 rather than 3000
  // shows that the second call is refused although the cash is there.
  const Case cases[] = {
      {"hold shop, item 1 at 150", true, 1, 150, 1, 50, 100, true, "100_ To Unlock"},
      {"tap shop, item 2 at exactly its price", false, 2, 2000, 1, 0, 2000, true, "2000_ To Unlock"},
      {"tap shop, item 3 short by one", false, 3, 4999, 1, 4999, 0, false, "5000_ To Unlock"},
      {"double tap in one frame", false, 1, 5000, 2, 4000, 1000, true, "Unlock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    write_key(g.store(), keys::SavedCash, c.cash);
    std::vector<std::string> told;
    // One entry per announced purchase; the number of entries is compared at the end, so a refused
    // purchase must announce nothing.
    g.shared<EconomyEvents>().bought.add([&](const Purchase& p) {
      told.push_back(std::to_string(p.cash_before) + "->" + std::to_string(p.cash_after));
    });
    auto run = [&](auto& s) {
      // The setter goes onto an object that is still switched off, and only onto the item being
      // bought, so the flag checked below belongs to this purchase.
      s.unlock[c.item - 1]->template add<UnlockSetter<"Unlocksvd">>();
      g.step(kFrame);
      const char* actions[] = {"GreenUnlock", "BlueUnlock", "Weapon3Unlock"};
      // The action is looked up by name, so renaming it in the shop fails here. The assertion
      // leaves only this lambda, and the store checks after it still run.
      const ActionInfo* a = s.shop->class_info().action(Name(actions[c.item - 1]));
      ASSERT_NE(a, nullptr);
      // No frame is stepped between the calls, so a second tap meets the shop before it has had a
      // frame to refresh.
      for (int t = 0; t < c.taps; ++t) a->invoke(*s.shop, {});
      g.step(kFrame);
      EXPECT_EQ(s.label[c.item - 1]->text, c.label_after);
      EXPECT_EQ(s.shop->cashValue, c.cash_after);
      // Changed cash counts as a purchase, which works because every price is above zero.
      const bool bought = c.cash_after != c.cash;
      EXPECT_EQ(s.button[c.item - 1]->object().active_self(), !bought)
          << "the control goes with the purchase";
      EXPECT_EQ(s.unlock[c.item - 1]->active_self(), bought);
    };
    if (c.hold_shop) {
      ShopScene<Unlockables> s(g);
      run(s);
    } else {
      ShopScene<Unlockablesinteraction> s(g);
      run(s);
    }
    const IntKey bought_keys[] = {keys::Bought1, keys::Bought2, keys::Bought3};
    // The stored cash, the shared total and the shop's own cashValue are separate copies and must
    // agree after a purchase.
    EXPECT_EQ(stored_cash(g), c.cash_after);
    EXPECT_EQ(g.shared<GlobalCashShared>().TotalCash, c.cash_after);
    EXPECT_EQ(read_key(g.store(), bought_keys[c.item - 1]), c.bought_after);
    EXPECT_EQ(flag_set(g.store(), keys::svd), c.flag_after);
    EXPECT_EQ(told.size(), c.cash_after != c.cash ? 1u : 0u);
  }
}

TEST(LongClickButton, AFullHoldBuysAndAnEarlyReleaseEmptiesTheFill) {
  Game g;
  write_key(g.store(), keys::SavedCash, 150);
  ShopScene<Unlockables> s(g);
  Image& fill = g.create_object("Fill").add<Image>();
  LongClickButton& hold = *s.hold[0];
  hold.requiredHoldTime = 0.5f;
  hold.fillImage = fill;
  // A full hold calls the same GreenUnlock action that the purchase test invokes directly.
  hold.onLongClick = {UiCall{s.shop->object(), "Unlockables", "GreenUnlock", ""}};
  g.step(kFrame);

  // Held for half the time, then released: nothing bought, the fill empty.
  s.button[0]->pointer_down({});
  for (int i = 0; i < 15; ++i) g.step(kFrame);
  // The press went in through the Button, and the hold component on the same object has taken it
  // up.
  EXPECT_TRUE(hold.pointerDown);
  EXPECT_NEAR(fill.fill_amount, 0.5f, 0.05f);
  s.button[0]->pointer_up({}, false);
  g.step(kFrame);
  EXPECT_FALSE(hold.pointerDown);
  EXPECT_EQ(fill.fill_amount, 0);
  EXPECT_EQ(stored_cash(g), 150);

  // Held to the end: bought once, though the pointer stays down.
  s.button[0]->pointer_down({});
  // About one second, twice the required hold, so a second purchase would have had time to show.
  for (int i = 0; i < 60; ++i) g.step(kFrame);
  EXPECT_EQ(stored_cash(g), 50);
  EXPECT_EQ(read_key(g.store(), keys::Bought1), 100);
  EXPECT_EQ(fill.fill_amount, 0);
  const auto& lines = g.log().lines();
  // The second press is never released here, hence two downs and one up.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "OnPointerDown"), 2);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "OnPointerUp"), 1);
}

TEST(LongClickButton, AHoldOnAnItemTheCashCannotCoverDoesNothing) {
  Game g;
  write_key(g.store(), keys::SavedCash, 150);
  ShopScene<Unlockables> s(g);
  LongClickButton& hold = *s.hold[1];  // 200
  hold.requiredHoldTime = 0.1f;
  hold.onLongClick = {UiCall{s.shop->object(), "Unlockables", "BlueUnlock", ""}};
  g.step(kFrame);
  s.button[1]->pointer_down({});
  // About half a second against a required 0.1, so the refusal is not a matter of too short a
  // hold.
  for (int i = 0; i < 30; ++i) g.step(kFrame);
  EXPECT_FALSE(hold.pointerDown);
  EXPECT_EQ(stored_cash(g), 150);
  EXPECT_EQ(read_key(g.store(), keys::Bought2), 0);
}

TEST(UnlockedObjects, HidesOnlyWhatWasBoughtAtItsFullPrice) {
  struct Case {
    int32_t bought[3];
    bool shown[3];
  };
  const Case cases[] = {
      {{0, 0, 0}, {true, true, true}},
      {{100, 200, 5000}, {true, true, false}},  // the hold-to-buy shop's prices of items 1 and 2
      {{1000, 2000, 5000}, {false, false, false}},
  };
  for (const Case& c : cases) {
    Game g;
    const IntKey bought_keys[] = {keys::Bought1, keys::Bought2, keys::Bought3};
    for (int i = 0; i < 3; ++i) write_key(g.store(), bought_keys[i], c.bought[i]);
    UnlockedObjects& u = g.create_object("Restorer").add<UnlockedObjects>();
    SceneObject* items[3];
    Handle<SceneObject>* controls[] = {&u.weapon1, &u.weapon2, &u.weapon3};
    // The inner assignment runs first and keeps the object for the checks; the handle is then set
    // from it.
    for (int i = 0; i < 3; ++i) *controls[i] = *(items[i] = &g.create_object("Item" + std::to_string(i)));
    g.step(kFrame);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(items[i]->active_self(), c.shown[i]) << c.bought[i];
    EXPECT_EQ(u.Select2, c.bought[1]);
  }
}

TEST(ArmoryButtons, SwitchThePanels) {
  struct Case {
    const char* name;
    bool after_back[3];  // setactivethis, deactivethis, deactivethis2 after setactive, then detactive
  };
  const Case cases[] = {{"armeryButton", {true, false, true}}, {"armeryButton2", {true, false, false}}};
  testkit::for_each_member<ArmoryButton, kArmoryButtons>([&]<class B>(const ArmoryButtonRow& row) {
    SCOPED_TRACE(row.name);
    const Case* c = testkit::case_named(cases, row.name);
    // A row added to kArmoryButtons without a matching case fails here instead of being skipped.
    ASSERT_NE(c, nullptr);
    Game g;
    B& b = g.create_object("Switch").add<B>();
    SceneObject* panels[3];
    Handle<SceneObject>* fields[] = {&b.setactivethis, &b.deactivethis, &b.deactivethis2};
    for (int i = 0; i < 3; ++i) *fields[i] = *(panels[i] = &g.create_object("Panel" + std::to_string(i)));
    b.setactive();
    EXPECT_TRUE(panels[0]->active_self());
    EXPECT_FALSE(panels[2]->active_self());
    b.detactive();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(panels[i]->active_self(), c->after_back[i]) << i;
  });
}

// A purchase killed at any moment leaves the cash, the price and the flag all changed or all as
// they were: the child buys and puts back in a loop, and is killed at a different moment each time.
TEST(Shops, APurchaseKilledAtAnyMomentStoresAllOrNothing) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // store.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sg-shop-kill-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "store.sqlite").string();
  int mixed = 0, bought = 0, rounds = 0;
  for (int round = 0; round < 12; ++round) {
    int fds[2];
    // The child writes one number after each purchase, and the parent counts them to know how far
    // it has got.
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      Game::Options o;
      o.store_path = file;
      Game g(o);
      ShopScene<Unlockablesinteraction> s(g);
      s.unlock[0]->add<UnlockSetter<"Unlocksvd">>();
      // Exactly the price of item 1, so the only two legal states are 1000, 0, 0 and 0, 1000, 1.
      // The reset goes through one set_all, since a kill may land in it as well.
      const PersistentStore::Write fresh[] = {{keys::SavedCash.name(), int32_t{1000}},
                                              {keys::Bought1.name(), int32_t{0}},
                                              {keys::svd.name(), int32_t{0}}};
      for (int32_t i = 0;; ++i) {
        g.store().set_all(fresh);
        // The store was rewritten directly, so the cash held in memory is loaded again, and the
        // control that the last purchase switched off is put back.
        load_cash(g);
        s.button[0]->object().set_active(true);
        s.shop->template buy<0>();
        if (write(fds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(3);
      }
    }
    // With the parent's write end closed, read returns 0 once the child is gone instead of
    // blocking forever.
    close(fds[1]);
    // Each round lets a different number of purchases through before the kill.
    int32_t i = 0;
    // Waits for 20 purchases in the first round and 97 in the last, then sleeps up to 407
    // microseconds to move the kill within a purchase.
    for (int acks = 0; acks < 20 + round * 7 && read(fds[0], &i, sizeof i) == sizeof i;) ++acks;
    usleep(static_cast<useconds_t>(37 * round));
    // The kill comes before the read end closes; otherwise a write to the closed pipe could end
    // the child with SIGPIPE.
    kill(child, SIGKILL);
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the buyer stopped by itself: " << status;

    // Opened only after waitpid, when the child can no longer write to the file.
    PersistentStore store(file);
    const int32_t cash = read_key(store, keys::SavedCash), price = read_key(store, keys::Bought1);
    const bool flag = flag_set(store, keys::svd);
    ++rounds;
    if (cash == 0 && price == 1000 && flag)
      ++bought;
    else if (!(cash == 1000 && price == 0 && !flag))
      ++mixed, ADD_FAILURE() << "cash " << cash << ", 1Bought " << price << ", svd " << flag;
  }
  EXPECT_EQ(mixed, 0) << "of " << rounds << " rounds (" << bought << " killed after a purchase)";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sg
