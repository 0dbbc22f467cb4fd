/*
 * Checks how a player's choice is made, kept and applied later, for carousels, characters, guns
 * and weapon buttons. A picker records the choice either in the persistent store or in state
 * shared within one Game, and a separate component reads it on a later step and switches objects
 * on, spawns one or unlocks buttons. The picker therefore has to run before the reader's first
 * step. Choices that match no entry are included throughout, and for those the reader falls back
 * to the first entry.
 */
#include "economy/selection.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/saved_state.hpp"
#include "platform/runtime/game.hpp"
#include "platform/store/store.hpp"
#include "support/family_members.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

using sg::testkit::kFrame;

/// The entry a carousel shows (the one active child), or -1.
template <class C>
int shown(C& carousel) {
  int at = -1, i = 0;
  for (Transform* child : carousel.object().transform().children()) {
    // A second active child turns the result into -2, and it stays there, so a test that expects
    // an index also proves that the other entries are off.
    if (child->object().active_self()) at = at == -1 ? i : -2;
    ++i;
  }
  return at;
}

TEST(Carousels, StepWithWrapAndStoreOnlyOnConfirm) {
  // The body is compiled and run for each carousel class in the table, with the row supplying the
  // store key that class must use. The trace names the row when a check fails.
  testkit::for_each_member<ChoiceCarousel, kChoiceCarousels>([&]<class C>(const ChoiceCarouselRow& row) {
    SCOPED_TRACE(row.name);
    Game g;
    SceneObject& root = g.create_object("ChoiceCarousel");
    for (int i = 0; i < 3; ++i) g.create_object("Entry" + std::to_string(i), &root);
    C& c = root.add<C>();
    g.step(kFrame);
    EXPECT_EQ(shown(c), 0);
    // With three entries, left from 0 wraps to 2 and right from 2 wraps back to 0. One more step
    // right leaves entry 1 showing, which is the value the confirm must store.
    c.ToggleLeft();
    EXPECT_EQ(shown(c), 2);
    c.ToggleRight();
    EXPECT_EQ(shown(c), 0);
    c.ToggleRight();
    EXPECT_FALSE(g.store().has(row.key.name())) << "browsing stores nothing";
    c.ConfirmButton();
    EXPECT_EQ(read_key(g.store(), row.key), 1);

    // The next visit starts on the stored entry; one beyond the entries shows the first.
    for (int32_t stored : {1, 7, -1}) {
      write_key(g.store(), row.key, stored);
      SceneObject& again = g.create_object("Again");
      for (int i = 0; i < 3; ++i) g.create_object("Entry" + std::to_string(i), &again);
      C& next = again.add<C>();
      g.step(kFrame);
      EXPECT_EQ(shown(next), stored == 1 ? 1 : 0) << stored;
      EXPECT_EQ(read_key(g.store(), row.key), stored) << "the store is left until a confirm";
      g.destroy(again);
      g.step(kFrame);
    }
  });
}

// A choice of 5 is stored as it is, although only two characters exist; the range is checked when
// spawning, which then yields Character0. The last check makes sure the other character was not
// spawned too.
TEST(CharacterSpawner, SpawnsTheChosenCharacterAtTheSpawnPointOrTheFirstForAChoiceBeyondTheList) {
  struct Case {
    int chosen;
    const char* spawned;
  };
  for (const Case& c : {Case{1, "Character1"}, Case{0, "Character0"}, Case{5, "Character0"}}) {
    SCOPED_TRACE(c.chosen);
    Game g;
    g.create_object("Picker").add<CharacterSelect>().CharacterSelectFunction(c.chosen);
    EXPECT_EQ(g.store().get_int("PlayerNum", -1), c.chosen);
    SceneObject& spawn = g.create_object("Spawn");
    spawn.transform().set_position({3, 0, 4});
    CharacterSpawner& s = g.create_object("Spawner").add<CharacterSpawner>();
    for (int i = 0; i < 2; ++i) {
      auto t = std::make_shared<Template>();
      t->root.name = "Character" + std::to_string(i);
      s.Characters.push_back(t);
    }
    s.PlayerSpawnPoint = spawn;
    g.step(kFrame);
    SceneObject* made = g.find(c.spawned);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->transform().position(), (Vec3{3, 0, 4}));
    EXPECT_EQ(g.find(c.chosen == 1 ? "Character0" : "Character1"), nullptr);
  }
}

// The choice travels in the Game's shared state, so picker and level must use the same Game.
// CarImport keeps the raw choice, even 0 or 9, while the gun switched on falls back to the first.
TEST(CarChoice, TheLevelSwitchesOnTheChosenGunAndTheFirstWhenNoneOrNoneSuchWasChosen) {
  struct Case {
    int choice;  // 0: no choice in this run
    int on;      // the gun switched on, 1..4
  };
  for (const Case& c : {Case{0, 1}, Case{3, 3}, Case{4, 4}, Case{9, 1}}) {
    SCOPED_TRACE(c.choice);
    Game g;
    SceneObject& levels = g.create_object("Levels");
    levels.set_active(false);
    GlobalCar& pick = g.create_object("Picker").add<GlobalCar>();
    pick.Levels = levels;
    if (c.choice >= 1 && c.choice <= 4) {
      const char* actions[] = {"Gun1", "Gun2", "Gun3", "Gun4"};
      // Invokes the action by name, as a control would; choice 3 takes index 2, "Gun3".
      pick.class_info().action(Name(actions[c.choice - 1]))->invoke(pick, {});
      EXPECT_TRUE(levels.active_self());
    } else if (c.choice > 4) {
      g.shared<SelectionShared>().CarType = c.choice;  // a choice that names no gun
    }
    // The level, later in the same run.
    CarChoice& choice = g.create_object("Guns").add<CarChoice>();
    Handle<SceneObject>* fields[] = {&choice.Gun1, &choice.Gun2, &choice.Gun3, &choice.Gun4};
    SceneObject* guns[4];
    for (int i = 0; i < 4; ++i) {
      guns[i] = &g.create_object("Gun" + std::to_string(i + 1));
      // Starting with the guns off means that an active one was switched on by the component.
      guns[i]->set_active(false);
      *fields[i] = *guns[i];
    }
    g.step(kFrame);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(guns[i]->active_self(), i + 1 == c.on) << "gun " << i + 1;
    EXPECT_EQ(choice.CarImport, c.choice);
  }
}

TEST(WeaponSelector, LocksTheButtonsBeyondTheWeaponReachedWhichOnlyRises) {
  struct Case {
    int32_t unlock;  // 0: no unlock ran
    int usable;
  };
  for (const Case& c : {Case{0, 1}, Case{2, 2}, Case{4, 4}}) {
    SCOPED_TRACE(c.unlock);
    Game g;
    if (c.unlock > 0) {
      g.create_object("Unlock").add<WeaponSelectorUnlock>().WeaponToUnlock = c.unlock;
      g.create_object("Lower").add<WeaponSelectorUnlock>().WeaponToUnlock = 1;  // never lowers it
      // Both unlocks must have run before the selector exists, or it could read the progress too
      // early. The 2 or 4 has to survive the later request for 1.
      g.step(kFrame);
    }
    WeaponSelector& sel = g.create_object("Selector").add<WeaponSelector>();
    std::vector<Button*> buttons;
    for (int i = 0; i < 4; ++i) {
      buttons.push_back(&g.create_object("Weapon" + std::to_string(i + 1)).add<Button>());
      sel.WeaponButtons.emplace_back(buttons.back());
    }
    g.step(kFrame);
    // Buttons count from 0 and weapons from 1, so with weapon 2 reached, indices 0 and 1 are
    // usable. With no unlock, the stored default of 1 leaves just the first.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(buttons[i]->interactable, i < c.usable) << "weapon " << i + 1;
  }
}

}  // namespace
}  // namespace sg
