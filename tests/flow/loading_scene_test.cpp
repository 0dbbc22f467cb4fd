/*
 * Checks the ways from one scene to another behind a loading display. In one, the
 * LoadingScreenService switches to a loading scene, whose prompts and progress bars follow the
 * load and release the level. In the other, a LoadingScreen overlay fades in over the old scene,
 * survives the switch and fades out over the new one; a trigger can start that too. The tests
 * write scenes and templates into the game's folder, start a load and step frames while watching
 * the scene name. Failed loads, and scene changes made in the middle of a load, must leave the
 * player where they are.
 */
#include "flow/loading_scene.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "flow/flow_game.hpp"
#include "platform/kits/loading/loading_screen_service.hpp"
#include "platform/physics/colliders.hpp"
#include "platform/runtime/game.hpp"
#include "support/family_members.hpp"

namespace sg {
namespace {

using testkit::FlowGame;

/// A loading scene holding `prompt` (with its label when it has one) and a progress bar of each
/// class, each on an object named after its class.
std::string loading_scene(const std::string& prompt, bool label) {
  // The label goes in front of the prompt's own class, which thus stays the last component of the
  // object; the test below fetches it with components().back().
  std::string prompt_parts = label ? R"({"class": "Label", "fields": {"text": "Tap to continue"}}, )" : "";
  std::string text = R"({"objects": [{"name": "Prompt", "components": [)" + prompt_parts + R"({"class": ")" +
                     prompt + R"("}]})";
  // One loading scene holds all the bar classes, so a single load exercises them together. The
  // maximum of 100 lets a bar reach the value expected when the level is ready.
  for (const ProgressBarRow& bar : kProgressBars)
    text += std::string(R"(, {"name": ")") + bar.name + R"(", "components": [
              {"class": "Slider", "fields": {"max_value": 100}}, {"class": ")" +
            bar.name + R"("}]})";
  return text + "]}";
}

TEST(PressToContinue, EachPromptActivatesTheHeldLevelItsOwnWay) {
  // What releases the level: a key press, the "startgame" action, or nothing from the player at
  // all.
  enum How { Key, Action, AtOnce };
  struct Case {
    const char* name;
    bool label;
    How how;
    int min_frames;  // from the loading scene's first frame to the level, at the least
  };
  // ContinueTime has to keep its loading scene up for 30 frames, half a second, even if the level
  // is ready sooner. The zeros set no least time.
  const Case cases[] = {
      {"PressAnyKeyToContinue", true, Key, 0},
      {"PressFunctionToContinue", true, Action, 0},
      {"PressAnyKeyToContinue1", false, AtOnce, 0},
      {"ContinueTime", false, AtOnce, 30},
  };
  for (const ContinueRow& row : kContinues) {
    SCOPED_TRACE(row.name);
    // Looked up by name so that a class added to kContinues without a case here fails.
    const Case* found = testkit::case_named(cases, row.name);
    ASSERT_NE(found, nullptr) << "no case";
    const Case& c = *found;
    FlowGame f("continue");
    f.scene("Load1", loading_scene(c.name, c.label));
    LoadingScreenService& service = loading_screen_service_of(*f.g);
    // Loaded as a manual load: once ready, the level is held until the prompt activates it.
    ASSERT_TRUE(service.load("L_1", true, "Load1"));
    f.steps(1);
    ASSERT_EQ(f.g->scene_name(), "Load1");  // at once
    f.steps(1);                             // its first frame
    Component* prompt = f.g->find("Prompt")->components().back().get();
    const Label* label = f.g->find("Prompt")->get<Label>();
    std::vector<const Slider*> bars;
    for (const ProgressBarRow& bar : kProgressBars) bars.push_back(f.g->find(bar.name)->get<Slider>());
    if (label) {
      EXPECT_FALSE(label->enabled());
    }

    // Before the level is ready a key or the action does nothing.
    ASSERT_FALSE(service.waiting());
    // The values of each bar over time, in the order of kProgressBars.
    std::vector<std::vector<float>> shown(bars.size());
    auto note_bars = [&] {
      for (size_t i = 0; i < bars.size(); ++i) shown[i].push_back(bars[i]->value);
    };
    note_bars();
    // An early press must not be remembered either: the scene is still the loading one five frames
    // after the level is ready.
    if (c.how == Key) f.tap("Space");
    if (c.how == Action) prompt->class_info().action(Name("startgame"))->invoke(*prompt, {});
    EXPECT_EQ(f.g->scene_name(), "Load1");
    // Starts at 1 for the loading scene's first frame, stepped above. The limit of 600 ends the
    // loop if the level never becomes ready.
    int frames = 1;
    while (f.g->scene_name() == "Load1" && !service.waiting() && frames < 600)
      f.steps(1), ++frames, note_bars();
    for (size_t i = 0; i < bars.size(); ++i) {
      SCOPED_TRACE(kProgressBars[i].name);
      // Equal neighbours count as sorted, so a bar may stand still but must not go back.
      EXPECT_TRUE(std::is_sorted(shown[i].begin(), shown[i].end()));
      EXPECT_LT(shown[i].front(), 100);
    }

    if (c.how == AtOnce) {
      // The frames counted so far may end before the switch, so those still needed are added
      // before comparing with the least time.
      int more = f.steps_until_scene("L_1");
      ASSERT_GT(more, 0);
      EXPECT_GE(frames + more, c.min_frames);
      continue;
    }
    f.steps(5);  // ready, the prompt shown, and waiting for the player
    EXPECT_EQ(f.g->scene_name(), "Load1");
    for (const Slider* bar : bars) EXPECT_EQ(bar->value, 100);
    // The prompts that reach this point are the ones built with a label.
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->enabled());
    if (c.how == Key) f.tap("Space");
    // Invoking the action does not step the game, so the switch needs a frame of its own.
    if (c.how == Action) prompt->class_info().action(Name("startgame"))->invoke(*prompt, {}), f.steps(1);
    EXPECT_EQ(f.g->scene_name(), "L_1");
  }
}

TEST(PressToContinue, ALoadingSceneWithNoLoadUnderWaySaysSoAndWaits) {
  FlowGame f("continue_alone", "Load1");
  f.scene("Load1", loading_scene("PressAnyKeyToContinue", true));
  // Opened directly rather than through the service, so there is no load for the prompt to wait
  // for.
  ASSERT_TRUE(f.g->open_scene("Load1"));
  f.steps(1);
  EXPECT_TRUE(f.logged(
      "PressAnyKeyToContinue on \"Prompt\": no level is loading, so nothing will be ready to continue to"));
  f.tap("Space");
  f.steps(10);
  EXPECT_EQ(f.g->scene_name(), "Load1");
  // The label marks the level as ready, which never happens here, so it must stay hidden.
  EXPECT_FALSE(f.g->find("Prompt")->get<Label>()->enabled());
}

// The overlay's template: four images, the status label and the bar.
constexpr const char* kOverlay =
    R"({"name": "LoadingScreen", "components": [{"class": "LoadingScreen", "fields": {
    "background": {"ref": "Background"}, "topPanel": {"ref": "Top"}, "downPanel": {"ref": "Down"},
    "loader": {"ref": "Loader"}, "status": {"ref": "Status"}, "progressBar": {"ref": "Bar"}}}],
  "children": [{"name": "Background", "components": [{"class": "Image", "fields": {"color": [0, 0, 0, 1]}}]},
               {"name": "Top", "components": [{"class": "Image"}]}, {"name": "Down", "components": [{"class": "Image"}]},
               {"name": "Loader", "components": [{"class": "Image"}]},
               {"name": "Status", "components": [{"class": "Label"}]},
               {"name": "Bar", "components": [{"class": "Slider"}]}]})";

TEST(LoadingOverlay, FadesInLoadsBehindItAndFadesOutAfterTheSwitch) {
  FlowGame f("overlay");
  f.folder.write("templates/LoadingScreen.json", kOverlay);
  // The first request makes the overlay from the template; instance() returns it from then on.
  ASSERT_TRUE(LoadingScreen::LoadScene(*f.g, "L_2"));
  LoadingScreen* overlay = LoadingScreen::instance(*f.g);
  ASSERT_NE(overlay, nullptr);
  // This reference is used again after the scene has changed, which works because the overlay and
  // its children are kept across the load.
  const Label& status = *f.g->find("LoadingScreen/Status")->get<Label>();
  // Transparent before any frame has run, so the overlay does not flash up at full strength. Just
  // the alpha is changed: the background keeps the black of the template.
  EXPECT_EQ(status.color.a, 0);
  EXPECT_EQ(f.g->find("LoadingScreen/Background")->get<Image>()->color.r, 0);  // colours kept

  // One load at a time: the second request is refused, and the first goes on to L_2 below.
  EXPECT_FALSE(LoadingScreen::LoadScene(*f.g, "L_3"));
  EXPECT_TRUE(f.logged("LoadingScreen: already loading \"L_2\"; \"L_3\" ignored"));

  f.steps(1);
  EXPECT_EQ(status.text, "0%");
  // The highest percentage shown while the old scene is still there.
  int frames = 1, most = 0;
  while (f.g->scene_name() == "Menu" && frames < 600) {
    // std::stoi stops at the first character that is not a digit, so "45%" gives 45.
    most = std::max(most, std::stoi(status.text));
    f.steps(1), ++frames;
  }
  EXPECT_EQ(f.g->scene_name(), "L_2");
  EXPECT_LE(most, 90);                                // held until the overlay covers the screen
  // 0.8 s at 60 frames a second makes 48 frames, however fast the level itself loads.
  EXPECT_GE(frames, 0.8 * 60);                        // the fade-in takes 1 / 1.25 s
  EXPECT_EQ(LoadingScreen::instance(*f.g), overlay);  // kept across the load
  EXPECT_TRUE(overlay->object().active_self());
  // In front of the scene that came under it (its UI and GUI too) until it has faded.
  EXPECT_TRUE(ui_of(*f.g).front_at({960, 540}));
  // The alpha may have run past 1 by the time of the switch, so the length of the fade-out is
  // worked out from this value.
  const float top = overlay->alpha;
  EXPECT_GE(top, 1);
  f.steps(1);
  EXPECT_EQ(status.text, "100%");
  EXPECT_LT(overlay->alpha, top);
  // From an alpha of 1 the fade takes 1 / 1.25 * 60 = 48 frames; two more allow for rounding and
  // for the frame that switches the object off.
  f.steps(static_cast<int>(top / 1.25f * 60) + 2);
  EXPECT_FALSE(overlay->object().active_self());

  // Used again, the same overlay comes back from 0.
  ASSERT_TRUE(LoadingScreen::LoadScene(*f.g, "L_3"));
  EXPECT_EQ(LoadingScreen::instance(*f.g), overlay);
  EXPECT_GT(f.steps_until_scene("L_3"), 0);
}

TEST(LoadingOverlay, BadRequestsAndFailedLoadsLeaveTheSceneAsItWas) {
  FlowGame f("overlay_bad");
  // Asked for before the template is written, to get the failure of a missing one. That failure
  // must not stick, as the same game finds the template later on.
  EXPECT_FALSE(LoadingScreen::LoadScene(*f.g, "L_1"));  // no template to make it from
  EXPECT_TRUE(f.logged("LoadingScreen: the template \"LoadingScreen\" has no LoadingScreen"));
  f.folder.write("templates/LoadingScreen.json", kOverlay);
  EXPECT_FALSE(LoadingScreen::LoadScene(*f.g, "Nowhere"));
  EXPECT_TRUE(f.logged("LoadingScreen: scene \"Nowhere\" is not in the build list"));
  // A refused request must not leave an overlay behind, not even now that the template exists.
  EXPECT_EQ(LoadingScreen::instance(*f.g), nullptr);

  // Accepted, unlike "Nowhere", so the failure shows up only once the load is under way.
  ASSERT_TRUE(LoadingScreen::LoadScene(*f.g, "Broken"));
  // Long enough for the load to fail and for the overlay to fade and switch itself off.
  f.steps(200);
  EXPECT_EQ(f.g->scene_name(), "Menu");
  // The name alone would not show whether the old scene's objects had already been removed.
  EXPECT_NE(f.g->find("MenuRoot"), nullptr);
  EXPECT_TRUE(f.logged("LoadingScreen: \"Broken\" could not be loaded; the scene stays"));
  EXPECT_FALSE(LoadingScreen::instance(*f.g)->object().active_self());
}

// The back key or a menu button may change the scene while a level loads behind it: the level
// must not replace the scene the player went to.
TEST(LoadingScenes, ASceneChangeDuringALoadStopsTheLoad) {
  FlowGame f("left");
  f.folder.write("templates/LoadingScreen.json", kOverlay);
  // Not a manual load, so the level would come by itself within the 120 frames below if the load
  // were not stopped.
  ASSERT_TRUE(loading_screen_service_of(*f.g).load("L_1", false, "Load1"));
  f.steps(1);
  ASSERT_EQ(f.g->scene_name(), "Load1");
  f.g->load_scene("Menu");
  f.steps(120);
  EXPECT_EQ(f.g->scene_name(), "Menu");
  EXPECT_TRUE(f.logged(
      "LoadingScreenService: the loading scene \"Load1\" was left before \"L_1\" came; its load is stopped"));
  // A service that stayed busy could not take the next load.
  EXPECT_FALSE(loading_screen_service_of(*f.g).busy());

  ASSERT_TRUE(LoadingScreen::LoadScene(*f.g, "L_2"));
  // Five frames are far fewer than the 48 of the fade-in, so L_2 cannot have come yet when the
  // scene is changed.
  f.steps(5);
  f.g->load_scene("L_3");
  f.steps(200);
  EXPECT_EQ(f.g->scene_name(), "L_3");
  EXPECT_TRUE(
      f.logged("LoadingScreen: the scene changed to \"L_3\" before \"L_2\" came; its load is stopped"));
  // The overlay has to go away although the level it was covering for never came.
  EXPECT_FALSE(LoadingScreen::instance(*f.g)->object().active_self());
}

TEST(LoadSceneTrigger, LoadsOnEnteringOrLeavingAndOnlyForItsTag) {
  struct Case {
    // on_exit chooses the event the trigger listens to and with_tag switches its tag check on;
    // leaving, below, is the event actually sent.
    bool on_exit, with_tag;
    const char* tag;
    bool leaving, loads;
  };
  // Without the tag check an untagged walker is enough. The first four rows cross the chosen event
  // with the one sent, and just the matching pairs load.
  const Case cases[] = {
      {false, false, "Untagged", false, true}, {false, false, "Untagged", true, false},
      {true, false, "Untagged", false, false}, {true, false, "Untagged", true, true},
      {false, true, "Player", false, true},    {false, true, "Enemy", false, false},
  };
  for (const Case& c : cases) {
    // The index of the case, from the distance between two addresses; this needs c to be a
    // reference into the array, not a copy.
    SCOPED_TRACE(std::to_string(&c - cases));
    FlowGame f("trigger");
    f.folder.write("templates/LoadingScreen.json", kOverlay);
    auto& trigger = f.g->create_object("Door").add<LoadSceneTrigger>();
    trigger.onTriggerExit = c.on_exit;
    trigger.onlyLoadWithTag = c.with_tag;
    trigger.objectTag = "Player";
    trigger.sceneName = "L_4";
    SceneObject& walker = f.g->create_object("Walker");
    walker.set_tag(c.tag);
    auto& body = walker.add<BoxCollider>();
    // The handlers are called directly with the walker's collider, so no physics step has to bring
    // the two together.
    c.leaving ? trigger.on_trigger_exit(body) : trigger.on_trigger_enter(body);
    LoadingScreen* overlay = LoadingScreen::instance(*f.g);
    // No overlay exists if nothing was loaded. The check for null comes first, so that counts as
    // not loading.
    EXPECT_EQ(overlay && overlay->loadingScene == "L_4", c.loads);
  }
}

}  // namespace
}  // namespace sg
