/*
 * Checks the components that store unlock flags and those that read them, running each test over
 * every row of their tables. Setters are started in a scene with an animator, then switched off
 * and on over an emptied store to see which write again. Locks are watched through three stages on
 * one store file: without flags, with flags set while the scene runs, and after a new Game opens
 * the file.
 */
#include "economy/unlock_flags.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/saved_state.hpp"
#include "platform/presentation/animation.hpp"
#include "platform/runtime/game.hpp"
#include "platform/store/store.hpp"
#include "support/family_members.hpp"
#include "support/frames.hpp"
#include "toolkit/animator_slots.hpp"

namespace sg {
namespace {

using sg::testkit::kFrame;

/// The HUD animator in slot `anim1`, with the states the setters play.
Animator& slot_animator(Game& g) {
  SceneObject& o = g.create_object("Hud");
  // Switched off while the animator is added and given its states, so it becomes active with them
  // in place.
  o.set_active(false);
  auto& a = o.add<Animator>();
  a.states = {"l2", "uGun1", "Idle"};
  o.set_active(true);
  o.add<SlotFiller<"aC1_">>();
  g.step(kFrame);
  return a;
}

TEST(UnlockSetters, EachSetsItsFlagWhenItsRowSaysAndPlaysItsState) {
  testkit::for_each_member<UnlockSetter, kUnlockSetters>([&]<class S>(const UnlockSetterRow& row) {
    SCOPED_TRACE(row.name);
    Game g;
    Animator& hud = slot_animator(g);
    // A known starting state, so a row without an animation can be seen to leave it alone.
    hud.play("Idle");
    SceneObject& o = g.create_object("Setter");
    o.add<S>();
    g.step(kFrame);
    if (row.key) {
      EXPECT_TRUE(flag_set(g.store(), *row.key));
      EXPECT_EQ(g.store().get_int(row.key->name()), 1);
    }
    EXPECT_EQ(hud.current_state(), row.anim_state.empty() ? "Idle" : std::string(row.anim_state));
    // Switched off and on again: only a setter that acts at every enabling writes again.
    g.store().delete_all();
    o.set_active(false);
    o.set_active(true);
    g.step(kFrame);
    if (row.key) {
      // The store was emptied above, so the flag is back only if the second enabling wrote it.
      EXPECT_EQ(flag_set(g.store(), *row.key), row.when == SetterWhen::Enabled);
    }
  });
}

TEST(FlagLocks, LocksFollowTheirFlagAtOnceAndCoversFromTheNextStart) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sg-flag-locks-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  Game::Options o;
  o.store_path = (dir / "store.sqlite").string();

  // Each lock over a button (or a cover) of its own; returns whether each is open.
  auto scene = [](Game& g) {
    std::vector<std::function<bool()>> open;
    testkit::for_each_member<FlagLock, kFlagLocks>([&]<class L>(const FlagLockRow& row) {
      SceneObject& holder = g.create_object(row.name);
      L& lock = holder.add<L>();
      // Checked at compile time, because not every lock class has to have this field.
      if constexpr (requires { lock.buybutton; }) {
        if (!row.cover) {
          Button& b = g.create_object(std::string(row.name) + "Button").add<Button>();
          lock.buybutton = b;
          // Holds a reference to an object of this game, so the returned functions must not
          // outlive it.
          open.push_back([&b] { return b.interactable; });
        }
      }
      if (row.cover) {
        SceneObject& cover = g.create_object(std::string(row.name) + "Cover");
        lock.enabObj = cover;
        open.push_back([&cover] { return !cover.active_self(); });
      }
    });
    return open;
  };
  {
    // The scope ends this game before the next one opens the same file.
    Game g(o);
    auto open = scene(g);
    g.step(kFrame);
    // Index i pairs a function with its row, which needs exactly one function pushed per row, in
    // table order.
    for (size_t i = 0; i < open.size(); ++i)
      EXPECT_FALSE(open[i]()) << kFlagLocks[i].name << " on a fresh store";
    for (const FlagLockRow& row : kFlagLocks) set_flag(g.store(), row.key);
    g.step(kFrame);
    for (size_t i = 0; i < open.size(); ++i)  // buttons at once; covers stay until their scene starts again
      EXPECT_EQ(open[i](), !kFlagLocks[i].cover) << kFlagLocks[i].name << " in the same scene";
  }
  {
    Game g(o);  // the game started again on the same file
    auto open = scene(g);
    g.step(kFrame);
    for (size_t i = 0; i < open.size(); ++i)
      EXPECT_TRUE(open[i]()) << kFlagLocks[i].name << " after a restart";
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sg
