/*
 * Checks the menu components, the small helpers that run at the start of a level and the dialog
 * that resets progress. Menu actions run in a new small game, and their effect is read one frame
 * later as the current scene and the quit request. The helpers are followed through the log and an
 * animator's state. The reset dialog is tested in the shipped game, by clicking its buttons and
 * comparing the store before and after.
 */
#include "flow/menu_controls.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "flow/flow_game.hpp"
#include "platform/presentation/animation.hpp"
#include "platform/presentation/presentation.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/game.hpp"
#include "platform/store/store.hpp"
#include "support/frames.hpp"
#include "support/shipped_game.hpp"
#include "toolkit/animator_slots.hpp"

namespace sg {
namespace {

using sg::testkit::kFrame;
using Menus = testkit::FlowGame;

TEST(MenuControls, EachActionChangesSceneOrQuits) {
  struct Case {
    const char* what;
    // Gets the whole game, so that a case can add its component, call it or press a key as it
    // needs.
    std::function<void(Menus&)> act;
    const char* scene;  // after one more frame
    bool quits;
  };
  // The two back key cases step a frame before the key, so that the new component is already
  // running when it comes. Where the game quits, the scene stays "Menu".
  const Case cases[] = {
      {"MainMenu.Play",
       [](Menus& m) {
         auto& menu = m.g->create_object("M").add<MainMenu>();
         menu.levelToLoad = "L_2";
         menu.Play();
       },
       "L_2", false},
      {"MainMenu.Quit", [](Menus& m) { m.g->create_object("M").add<MainMenu>().Quit(); }, "Menu", true},
      {"ButtonOption.PlayGame", [](Menus& m) { m.g->create_object("B").add<ButtonOption>().PlayGame(); },
       "L_1", false},
      {"ButtonOption.TrackSelect",
       [](Menus& m) { m.g->create_object("B").add<ButtonOption>().TrackSelect(); }, "Select", false},
      {"ButtonOption.Track01", [](Menus& m) { m.g->create_object("B").add<ButtonOption>().Track01(); }, "L_1",
       false},
      {"ReturnToMainMenu",
       [](Menus& m) { m.g->create_object("R").add<ReturnToMainMenu>(), m.g->step(kFrame), m.escape(); }, "1",
       false},
      {"QuitOnEscapeOrBack",
       [](Menus& m) { m.g->create_object("Q").add<QuitOnEscapeOrBack>(), m.g->step(kFrame), m.escape(); },
       "Menu", true},
      {"Exit.QuitGame", [](Menus& m) { m.g->create_object("E").add<Exit>().QuitGame(); }, "Menu", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Menus m("menus");
    // Brings the menu past its first frame, so the step after the action shows the effect of the
    // action alone.
    m.g->step(kFrame);
    c.act(m);
    m.g->step(kFrame);
    EXPECT_EQ(m.g->scene_name(), c.scene);
    // Compared for the cases that change the scene as well: they must not ask to quit.
    EXPECT_EQ(m.g->quit_requested(), c.quits);
  }
  Menus m("menus");
  m.g->create_object("E").add<Exit>().QuitGame();
  EXPECT_EQ(m.g->log().lines().back(), "As you wish! :)");
  Menus zero("menus");  // a scene loaded by index from a later scene
  // Leaves the menu first; from the menu itself the check would pass even if MainMenu() did
  // nothing.
  zero.g->load_scene("L_3");
  zero.g->step(kFrame);
  zero.g->create_object("B").add<ButtonOption>().MainMenu();
  zero.g->step(kFrame);
  EXPECT_EQ(zero.g->scene_name(), "Menu");
}

/// Logs the "Action" it receives.
class ActionProbe : public Component {
 public:
  // Registers the method under the name "Action", by which Activate reaches it without knowing
  // this class.
  static void describe(ClassBuilder<ActionProbe>& c) { c.action("Action", &ActionProbe::Action); }
  void Action() { game().log().log(object().name() + " got Action"); }
};
SG_COMPONENT(ActionProbe);

TEST(LevelStartHelpers, ActivateSendsActionAndLevel2PlaysOnTheSlot) {
  Game g;
  SceneObject& trainer = g.create_object("Trainer");
  trainer.add<ActionProbe>();
  g.create_object("Start").add<Activate>().GO = trainer;
  g.create_object("Unset").add<Activate>();
  g.step(kFrame);
  // The whole log is compared, so the action must arrive exactly once and the component without a
  // target must report itself instead of failing silently.
  EXPECT_EQ(g.log().lines(),
            (std::vector<std::string>{"Trainer got Action",
                                      "Activate on \"Unset\": GO is not set; no \"Action\" sent"}));

  g.create_object("Announce").add<level2>();  // the slot is empty: nothing played
  g.step(kFrame);
  SceneObject& hud = g.create_object("Hud");
  // The states are given while the object is inactive, since the animator makes them when the
  // object is first switched on.
  hud.set_active(false);
  Animator& animator = hud.add<Animator>();
  animator.states = {"l2"};
  hud.set_active(true);
  hud.add<SlotFiller<"aC1_">>();
  // Gives the filler a frame to put the animator into the slot before the next level2 looks there.
  g.step(kFrame);
  // A second component, because the first had its first frame while the slot was still empty.
  g.create_object("Announce2").add<level2>();
  g.step(kFrame);
  EXPECT_EQ(animator.current_state(), "l2");
}

// The menu's "Reset progress" asks first: "No" (or the back key) keeps everything and does not
// quit the game; "Yes" erases the saved game.
TEST(MenuControls, ResettingProgressAsksFirst) {
  Game game{testkit::shipped_game_options()};
  install_presentation(game);
  ASSERT_TRUE(game.open_scene("Menu"));
  // Values that differ from the defaults read at the end, 1 and 0, so that keeping and erasing can
  // be told apart.
  game.store().set_int("levelReached", 3);
  game.store().set_int("SavedCash", 700);
  auto step = [&](int n) {
    for (int i = 0; i < n; ++i) game.step(kFrame);
  };
  // Searched for anew on each call, because the dialog does not exist until the reset button has
  // been pressed. Gives null if the object or its Button is missing.
  auto button = [&](const char* path) {
    SceneObject* o = game.find(path);
    return o ? o->get<Button>() : nullptr;
  };
  step(2);
  ASSERT_NE(button("ResetButton"), nullptr);
  EXPECT_EQ(game.find("ResetConfirm"), nullptr) << "nothing is asked until the button is pressed";
  button("ResetButton")->click();
  step(1);
  SceneObject* confirm = game.find("ResetConfirm");
  ASSERT_TRUE(confirm && button("ResetConfirm/Yes")) << "it asks before it erases";
  // Opening the dialog must not have erased anything yet.
  EXPECT_EQ(game.store().get_int("levelReached", 1), 3);
  // The source feeds the input while the game steps, so the key goes down in one frame and up in
  // the next, like a real press.
  game.input_source = [](Game& g) { g.input().press_key("Escape"); };
  step(1);
  game.input_source = [](Game& g) { g.input().release_key("Escape"); };
  step(1);
  // Removed so that the frames below get no further key events.
  game.input_source = nullptr;
  EXPECT_FALSE(confirm->active_self()) << "the back key says no";
  EXPECT_FALSE(game.quit_requested()) << "and does not quit the game from the menu behind";
  EXPECT_EQ(game.store().get_int("SavedCash", 0), 700);
  // Asks a second time, which also shows that the dialog can be opened again after a "no".
  button("ResetButton")->click();
  step(1);
  button("ResetConfirm/Yes")->click();
  step(1);
  EXPECT_FALSE(confirm->active_self());
  // Once the keys are erased, get_int returns the default passed here, so 1 and 0 stand for a
  // fresh game.
  EXPECT_EQ(game.store().get_int("levelReached", 1), 1);
  EXPECT_EQ(game.store().get_int("SavedCash", 0), 0);
}

}  // namespace
}  // namespace sg
