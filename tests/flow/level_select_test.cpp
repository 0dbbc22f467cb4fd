/*
 * Checks the level button classes on two sides: which buttons a selector leaves usable for the
 * stored progress, and which load an action starts. The lambdas handed to for_each_member run the
 * same checks for the classes of the kLevelButtons table, with expectations taken from the row. A
 * case builds its own game, so neither stored progress nor a running load carries over. Loads are
 * followed through the LoadingScreenService: the action names the level at once, the next frame
 * shows the loading scene, and the level comes by itself or after activate().
 */
#include "flow/level_select.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "core/saved_state.hpp"
#include "flow/flow_game.hpp"
#include "flow/loading_scene.hpp"
#include "platform/kits/loading/loading_screen_service.hpp"
#include "platform/store/store.hpp"
#include "support/family_members.hpp"
#include "support/temp_game.hpp"

namespace sg {
namespace {

using testkit::FlowGame;
using testkit::for_each_member;
using LevelSelector = LevelButtons<"LevelSelector">;
using LoadLevel_DP2 = LevelButtons<"LoadLevel_DP2">;

/// Which of six level buttons stay usable after a selector's first frame, with `reached` stored
/// (none: nothing stored). The fifth button is unusable in the scene already.
template <class Selector>
std::vector<bool> usable_after_lock(std::optional<int32_t> reached, FlowGame& f) {
  // Without a value the key stays unwritten, so the selector has to work from the default. The
  // write comes before the frame below, in which the selector locks.
  if (reached) write_key(f.g->store(), keys::levelReached, *reached);
  auto& selector = f.g->create_object("Select").add<Selector>();
  std::vector<Button*> buttons;
  // The position in levelButtons is what counts, so the buttons go in by level: with 3 reached,
  // indexes 0 to 2 stay usable and 3 to 5 are locked.
  for (int i = 0; i < 6; ++i) {
    buttons.push_back(&f.g->create_object("Level" + std::to_string(i + 1)).add<Button>());
    selector.levelButtons.push_back(*buttons.back());
  }
  // Set before the frame, so that a selector which assigned true to reached levels, instead of
  // just switching off the others, would be caught by the case with 1000000 reached.
  buttons[4]->interactable = false;
  f.steps(1);
  std::vector<bool> out;
  for (Button* b : buttons) out.push_back(b->interactable);
  return out;
}

TEST(LevelSelector, LocksTheLevelsAboveTheProgressAndNeverUnlocks) {
  using V = std::vector<bool>;
  struct Case {
    std::optional<int32_t> reached;
    V usable;
    bool says_below_one;
  };
  const Case cases[] = {
      {std::nullopt, {1, 0, 0, 0, 0, 0}, false},  // a fresh store: level 1
      {3, {1, 1, 1, 0, 0, 0}, false},
      {4, {1, 1, 1, 1, 0, 0}, false},        // more buttons than levels reached
      {1000000, {1, 1, 1, 1, 0, 1}, false},  // nothing is made usable
      {0, {1, 0, 0, 0, 0, 0}, true},         // damaged progress keeps the first level open
      {-7, {1, 0, 0, 0, 0, 0}, true},
  };
  // A new game for each case, as the progress written for one would otherwise be read by the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reached ? std::to_string(*c.reached) : "fresh");
    FlowGame f("lock");
    EXPECT_EQ(usable_after_lock<LevelSelector>(c.reached, f), c.usable);
    // Compared with the flag rather than expected outright, so the message must also be absent for
    // good progress. For a fresh store the text is built with 1 and must not appear.
    EXPECT_EQ(f.logged("LevelSelector on \"Select\": stored levelReached " +
                       std::to_string(c.reached.value_or(1)) + " is below 1; the first level stays usable"),
              c.says_below_one);
    EXPECT_EQ(read_key(f.g->store(), keys::levelReached), c.reached.value_or(1));  // never rewritten
  }
  // Only the selectors lock; the loaders leave their buttons alone.
  const char* const selectors[] = {"LevelSelector", "LevelSelectorLoadScreen", "LevelSelectorLoadScreen2"};
  // The lambda is instantiated with the class of the row as Buttons, while row.name gives the same
  // choice at run time.
  for_each_member<LevelButtons, kLevelButtons>([&]<class Buttons>(const LevelButtonsRow& row) {
    SCOPED_TRACE(row.name);
    // Wrapped in std::string so that the texts are compared, not the addresses of two literals.
    const bool selects = std::find_if(std::begin(selectors), std::end(selectors), [&](const char* s) {
                           return std::string(s) == row.name;
                         }) != std::end(selectors);
    FlowGame f("lock_others");
    // With 2 reached a selector leaves the first two on. In the other set the one button off is
    // the fifth, which the helper switched off itself.
    const V locked{1, 1, 0, 0, 0, 0}, untouched{1, 1, 1, 1, 0, 1};
    EXPECT_EQ(usable_after_lock<Buttons>(2, f), selects ? locked : untouched);
  });
}

TEST(LevelSelector, SelectFadesToTheLevel) {
  FlowGame f("select");
  SceneObject& o = f.g->create_object("Select");
  auto& fader = o.add<FadeTransition>();
  auto& selector = o.add<LevelSelector>();
  selector.fader = fader;
  selector.Select("L_3");
  EXPECT_TRUE(fader.fading());
  // The scene must not change right after Select: more than ten frames have to pass while the fade
  // runs.
  EXPECT_GT(f.steps_until_scene("L_3"), 10);
}

TEST(LevelLoaders, EachActionLoadsItsLevelBehindItsLoadingScene) {
  struct Case {
    const char* action;
    const char* level;
    const char* loading;
  };
  // The loading scene can't be derived from the level or the action, as "LoadingS4" and "retry"
  // show, so the cases spell out all three names.
  for (const Case& c : {Case{"Loadlevel_1", "L_1", "Load1"}, Case{"Loadlevel_3", "L_3", "Load3"},
                        Case{"Loadlevel_4", "L_4", "LoadingS4"}, Case{"retry2", "L_2", "retry"}}) {
    SCOPED_TRACE(c.action);
    FlowGame f("loaders");
    auto& dp2 = f.g->create_object("Buttons").add<LoadLevel_DP2>();
    // Looked up by name and invoked through the class info, so the test also fails when the method
    // is not registered under that name.
    dp2.class_info().action(Name(c.action))->invoke(dp2, {});
    LoadingScreenService& service = loading_screen_service_of(*f.g);
    // The service knows the level before any frame has run; the scene itself changes in the next
    // step.
    EXPECT_EQ(service.level(), c.level);
    f.steps(1);
    EXPECT_EQ(f.g->scene_name(), c.loading);
    // Time enough for the level to become ready, so that waiting() below tells a held load from
    // one still in progress.
    f.steps(30);
    EXPECT_TRUE(service.waiting());  // held until the loading scene activates it
    service.activate();
    f.steps(1);
    EXPECT_EQ(f.g->scene_name(), c.level);
    // Read after the level has come: starting these levels leaves the progress at the default of
    // 1, unlike Loadlevel_2, tested further down.
    EXPECT_EQ(read_key(f.g->store(), keys::levelReached), 1);
  }
}

TEST(LevelLoaders, EveryActionOfEveryClassStartsItsOwnLoad) {
  // A game that has every level and loading scene of the tables.
  testkit::TempGame folder("all_loads");
  // Starts with the first entry so that the following ones can add a comma in front of themselves
  // and the array stays valid JSON.
  std::string list = R"("Menu")";
  folder.write("scenes/Menu.json", R"({"objects": []})");
  for (const LevelButtonsRow& row : kLevelButtons)
    for (const LevelLoad& load : row.loads)
      for (const char* scene : {load.level, load.loading_scene}) {
        folder.write(std::string("scenes/") + scene + ".json", R"({"objects": []})");
        list += std::string(", \"") + scene + "\"";
      }
  // Written last because it needs the finished list; a scene missing from it would be refused by
  // the service.
  folder.write("manifest.json", R"({"scenes": [)" + list + R"(], "start": "Menu"})");
  for_each_member<LevelButtons, kLevelButtons>([&]<class Buttons>(const LevelButtonsRow& row) {
    for (const LevelLoad& load : row.loads) {
      SCOPED_TRACE(std::string(row.name) + "." + load.action);
      Game::Options o;
      o.game_dir = folder.dir;
      // One game per load, since a load left waiting would get in the way of the next. They share
      // the folder, which is written once.
      Game g(o);
      ASSERT_TRUE(g.open_scene("Menu"));
      auto& buttons = g.create_object("Buttons").add<Buttons>();
      const ActionInfo* action = buttons.class_info().action(Name(load.action));
      // A failed assertion returns from this lambda, so the rest of this class's loads are skipped
      // as well.
      ASSERT_NE(action, nullptr);
      action->invoke(buttons, {});
      LoadingScreenService& service = loading_screen_service_of(g);
      EXPECT_EQ(service.level(), load.level);
      g.step(testkit::kFrame);
      EXPECT_EQ(g.scene_name(), load.loading_scene);
      // Ends early when the level arrives. A manual load uses up all 30 frames and is still on its
      // loading scene afterwards.
      for (int i = 0; i < 30 && g.scene_name() != load.level; ++i) g.step(testkit::kFrame);
      // A manual load waits for the loading scene; the other goes on by itself.
      EXPECT_EQ(g.scene_name() == load.level, !load.manual);
      EXPECT_EQ(service.waiting(), load.manual);
    }
  });
}

TEST(LevelLoaders, TheSecondLevelRaisesTheProgressFirstButNeverLowersIt) {
  // One value below the second level and one above it: 1 becomes 2, while 5 stays, as max(5, 2) is
  // 5.
  for (int32_t stored : {1, 5}) {
    SCOPED_TRACE(stored);
    FlowGame f("unlock");
    write_key(f.g->store(), keys::levelReached, stored);
    auto& dp2 = f.g->create_object("Buttons").add<LoadLevel_DP2>();
    dp2.class_info().action(Name("Loadlevel_2"))->invoke(dp2, {});
    // Checked before the next frame: the progress is stored by the action itself, not on arrival
    // in the level.
    EXPECT_EQ(read_key(f.g->store(), keys::levelReached), std::max(stored, 2));
    f.steps(1);
    EXPECT_EQ(f.g->scene_name(), "Load2");
  }
}

TEST(LevelLoaders, ANameOutsideTheBuildListChangesNothing) {
  FlowGame f("unknown");
  auto& dp = f.g->create_object("Buttons").add<LevelButtons<"LoadLevel_DP">>();
  dp.class_info().action(Name("Loadlevel_1"))->invoke(dp, {});
  // Several frames, so that a scene change that came late would show too.
  f.steps(3);
  EXPECT_EQ(f.g->scene_name(), "Menu");
  EXPECT_TRUE(f.logged("LoadingScreenService: scene \"R2_Level_1\" is not in the build list"));
}

}  // namespace
}  // namespace sg
