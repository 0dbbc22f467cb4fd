#include "flow/level_outcome.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "core/saved_state.hpp"
#include "platform/data/json.hpp"
#include "platform/runtime/game.hpp"
#include "platform/store/store.hpp"
#include "support/family_members.hpp"
#include "support/frames.hpp"
#include "support/temp_game.hpp"

namespace sg {
namespace {

using testkit::for_each_member;

using sg::testkit::kFrame;

/// A level with one object of each outcome tag and both screens hidden.
struct Level {
  // Must stay the first member: the references below are initialised by creating objects in this
  // game, and members are initialised in the order they are declared.
  Game g;
  SceneObject& player = tagged("Player");
  SceneObject& keep = tagged("Game_Over");
  SceneObject& target = tagged("Game_Win");
  SceneObject& lose_ui = hidden("Lose");
  SceneObject& win_ui = hidden("Win");
  SceneObject& tagged(const char* tag) {
    SceneObject& o = g.create_object(tag);
    o.set_tag(tag);
    return o;
  }
  SceneObject& hidden(const char* name) {
    SceneObject& o = g.create_object(name);
    o.set_active(false);
    return o;
  }
  template <class M>
  M& manager() {
    M& m = g.create_object("Manager").add<M>();
    // Managers without a gameOverUI member still compile here and are given only the win screen.
    if constexpr (requires { m.gameOverUI; }) m.gameOverUI = lose_ui;
    m.completeLevelUI = win_ui;
    return m;
  }
};

struct Outcome {
  bool lost, won;
  bool operator==(const Outcome&) const = default;
};
// Lets a failed comparison print both flags by name instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const Outcome& r) {
  return o << "lost:" << r.lost << " won:" << r.won;
}

/// Removes the objects named by `gone` ("P" player, "O" a Game_Over object, "W" the Game_Win
/// object) in one frame and says which screens came up.
template <class M>
Outcome after_removing(const std::string& gone) {
  Level l;
  l.manager<M>();
  // A frame with every object still present must show neither screen, so whatever shows later
  // comes from the removal.
  l.g.step(kFrame);
  EXPECT_FALSE(l.lose_ui.active_self() || l.win_ui.active_self());
  if (gone.find('P') != std::string::npos) l.g.destroy(l.player);
  if (gone.find('O') != std::string::npos) l.g.destroy(l.keep);
  if (gone.find('W') != std::string::npos) l.g.destroy(l.target);
  l.g.step(kFrame);
  l.g.step(kFrame);
  return {l.lose_ui.active_self(), l.win_ui.active_self()};
}

TEST(OutcomeManagers, EachVariantChecksItsOwnTags) {
  // What comes up after removing, in one frame, each of these sets of objects.
  // "PW": both in one frame, and the first check to fail is the level's only ending.
  static constexpr const char* gone[] = {"", "P", "O", "W", "PW"};
  struct Case {
    const char* name;
    Outcome after[std::size(gone)];
  };
  const Case cases[] = {
      {"GameManager", {{false, false}, {true, false}, {true, false}, {false, false}, {true, false}}},
      {"GameManager_2", {{false, false}, {true, false}, {true, false}, {false, true}, {true, false}}},
      {"GameManager_FindTags", {{false, false}, {true, false}, {true, false}, {false, true}, {true, false}}},
      {"GameManager_Player", {{false, false}, {true, false}, {false, false}, {false, true}, {true, false}}},
      {"GameManager_Sniper", {{false, false}, {false, false}, {false, false}, {false, true}, {false, true}}},
  };
  for_each_member<OutcomeManager, kManagers>([&]<class M>(const ManagerRow& row) {
    SCOPED_TRACE(row.name);
    const Case* c = testkit::case_named(cases, row.name);
    ASSERT_NE(c, nullptr) << "no case";
    for (size_t i = 0; i < std::size(gone); ++i) {
      SCOPED_TRACE(std::string("gone: ") + gone[i]);
      EXPECT_EQ(after_removing<M>(gone[i]), c->after[i]);
    }
  });
}

TEST(OutcomeManagers, NothingEndsALevelTwiceAndGameManagerDestroysItsObjects) {
  Level l;
  auto& m = l.manager<OutcomeManager<"GameManager">>();
  SceneObject& a = l.g.create_object("A");
  SceneObject& b = l.g.create_object("B");
  SceneObject& c = l.g.create_object("C");
  m.objToDestroy = a, m.objTo2Destroy = b, m.objTo3Destroy = c;
  l.g.step(kFrame);
  l.g.destroy(l.keep);
  l.g.step(kFrame);
  l.g.step(kFrame);
  EXPECT_TRUE(l.lose_ui.active_self());
  EXPECT_NE(l.g.find("A"), nullptr);
  EXPECT_EQ(l.g.find("B"), nullptr);
  EXPECT_EQ(l.g.find("C"), nullptr);
  l.lose_ui.set_active(false);
  l.g.step(kFrame);
  EXPECT_FALSE(l.lose_ui.active_self());  // over: no check runs again
  m.WinLevel();                           // a scene event: the level has already ended
  l.g.step(kFrame);
  EXPECT_FALSE(l.win_ui.active_self());
  EXPECT_NE(l.g.find("A"), nullptr);

  // Managers of two classes in one level: the second does not end it again.
  Level two;
  two.manager<OutcomeManager<"GameManager_Sniper">>();
  two.manager<OutcomeManager<"GameManager_Player">>();
  two.g.step(kFrame);
  two.g.destroy(two.target);
  two.g.step(kFrame);
  two.g.destroy(two.player);
  two.g.step(kFrame);
  two.g.step(kFrame);
  EXPECT_TRUE(two.win_ui.active_self());
  EXPECT_FALSE(two.lose_ui.active_self());
}

// The folder is declared before the game, so it is built first and destroyed last, and the game
// never outlives it.
struct Screens {
  testkit::TempGame folder{"outcome"};
  std::unique_ptr<Game> g;
  Screens() {
    folder.write("manifest.json", R"({"scenes": ["MainMenu", "Level01", "Level02"], "start": "MainMenu"})");
    for (const char* s : {"MainMenu", "Level01", "Level02"})
      folder.write(std::string("scenes/") + s + ".json", R"({"objects": []})");
    Game::Options o;
    o.game_dir = folder.dir;
    g = std::make_unique<Game>(o);
    // Opens Level01 rather than the manifest's start scene, so that both the next level and the
    // menu are a change of scene.
    EXPECT_TRUE(g->open_scene("Level01"));
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) g->step(kFrame);
  }
};

// Progress never goes down, and a win keeps it as its screen comes up, whichever way the player
// leaves it; Continue stores it too and loads the next level.
TEST(LevelScreens, AWinStoresItsProgressAtOnceAndNeverLowersIt) {
  for (int32_t stored : {1, 5}) {
    SCOPED_TRACE(stored);
    Screens s;
    write_key(s.g->store(), keys::levelReached, stored);
    SceneObject& target = s.g->create_object("Target");
    target.set_tag("Game_Win");
    s.g->create_object("Manager").add<OutcomeManager<"GameManager_Sniper">>();
    s.g->create_object("Win").add<CompleteLevel>();
    s.steps(1);
    EXPECT_EQ(read_key(s.g->store(), keys::levelReached), stored);
    s.g->destroy(target);
    s.steps(2);
    EXPECT_EQ(read_key(s.g->store(), keys::levelReached), std::max(stored, 2));
    s.g->find("Win")->get<CompleteLevel>()->Continue();
    s.steps(1);
    EXPECT_EQ(read_key(s.g->store(), keys::levelReached), std::max(stored, 2));
    EXPECT_EQ(s.g->scene_name(), "Level02");
  }
  // A loss stores nothing, nor does a win whose screen's component is switched off.
  for (bool lost : {true, false}) {
    Screens s;
    auto& screen = s.g->create_object("Win").add<CompleteLevel>();
    screen.set_enabled(lost);
    if (lost)
      s.g->create_object("Manager").add<OutcomeManager<"GameManager_Player">>();  // no "Player"
    else
      s.g->create_object("Manager").add<OutcomeManager<"GameManager_Sniper">>();  // no "Game_Win"
    s.steps(2);
    EXPECT_TRUE(level_over(*s.g));
    EXPECT_FALSE(s.g->store().has("levelReached"));
  }
}

TEST(LevelScreens, GameOverFadesToTheLevelAgainOrToTheMenu) {
  for (bool retry : {true, false}) {
    Screens s;
    SceneObject& screen = s.g->create_object("Lose");
    auto& fader = screen.add<FadeTransition>();
    auto& over = screen.add<GameOver>();
    over.sceneFader = fader;
    // Made at run time and absent from the scene file. On a retry the scene name is Level01 before
    // and after, so only the loss of this object proves that the scene was loaded again.
    s.g->create_object("Marker");
    retry ? over.Retry() : over.Menu();
    EXPECT_TRUE(fader.fading());
    // 60 frames are one second, which has to cover the whole fade and the scene change after it.
    s.steps(60);
    EXPECT_EQ(s.g->scene_name(), retry ? "Level01" : "MainMenu");
    EXPECT_EQ(s.g->find("Marker"), nullptr);  // a fresh copy of the scene
  }
}

TEST(PauseMenu, PausesAndResumesTimeAndLeavingClearsThePause) {
  Screens s;
  SceneObject& ui = s.g->create_object("PauseUi");
  ui.set_active(false);
  auto& p = s.g->create_object("Pause").add<PauseMenu>();
  p.pauseui = ui;
  p.menuSceneName = "MainMenu";
  // The same call works both ways: the first one pauses and the second one resumes.
  p.pgame();
  EXPECT_TRUE(ui.active_self());
  EXPECT_EQ(s.g->time().time_scale, 0);
  EXPECT_TRUE(s.g->shared<PauseMenuShared>().GameIsPaused);
  p.pgame();
  EXPECT_FALSE(ui.active_self());
  EXPECT_EQ(s.g->time().time_scale, 1);

  // Pausing first sets the scale to 0 and the shared flag to true, so the checks after Restart
  // show that leaving cleared both.
  p.Pause();
  p.Restart();
  s.steps(1);
  EXPECT_EQ(s.g->scene_name(), "Level01");
  EXPECT_EQ(s.g->time().time_scale, 1);
  EXPECT_FALSE(s.g->shared<PauseMenuShared>().GameIsPaused);
}

// ----- PauseMenu_ and its list of components of any class

/// A level whose pause screen stops two components of different classes, one of them disabled at
/// the start (each flips from its own state).
constexpr const char* kPauseLevel = R"({"objects": [
  {"name": "PauseUi", "active": false},
  {"name": "Fader", "components": [{"class": "FadeTransition", "fields": {"duration": 0.25}}]},
  {"name": "A", "components": [{"class": "Retry"}]},
  {"name": "B", "components": [{"class": "CompleteLevel", "enabled": false}]},
  {"name": "Pause", "components": [{"class": "PauseMenu_", "fields": {
    "ui": {"ref": "PauseUi"}, "sceneFader": {"ref": "Fader"},
    "componentsToDisable": [{"ref": "A", "component": "Retry"}, {"ref": "B", "component": "CompleteLevel"}]}}]}
]})";

// Adds a scripted keyboard to Screens: a test sets one key, and the input callback turns it into a
// press and a later release.
struct PauseLevel : Screens {
  std::string key, held;  // pressed in the next frame; released in the one after
  PauseLevel() {
    // The base constructor has already opened an empty Level01, so the file is rewritten and the
    // scene opened a second time to get the pause objects.
    folder.write("scenes/Level01.json", kPauseLevel);
    EXPECT_TRUE(g->open_scene("Level01"));
    // The callback keeps a pointer to this struct, so a PauseLevel must not be copied or moved
    // while its game still steps.
    g->input_source = [this](Game& game) {
      // Release runs before press. With key "P", the first frame presses it and moves it to held,
      // and the second releases it, so pressing "P" again later counts as a new key-down.
      if (!held.empty()) game.input().release_key(held), held.clear();
      if (!key.empty()) game.input().press_key(key), held = key, key.clear();
    };
    steps(1);
  }
  void press(const char* k) {
    key = k;
    // One frame for the press and one for the release; with a single step the key would still be
    // down when the test goes on.
    steps(2);
  }
  PauseMenu_& menu() { return *g->find("Pause")->get<PauseMenu_>(); }
  // Looks at the first component only, which is enough for A and B because each has just one.
  bool enabled(const char* object) { return g->find(object)->components().front()->enabled(); }
  // Relies on find passing over inactive objects: PauseUi exists all the time and is only switched
  // on and off.
  bool shown() { return g->find("PauseUi") != nullptr; }
};

TEST(PauseMenu_, EscapeOrPFlipsTheScreenTheTimeAndEachListedComponent) {
  PauseLevel l;
  ASSERT_EQ(l.menu().componentsToDisable.size(), 2u);
  // The Escape round starts from the state the "P" round left behind, so it also depends on the
  // second press having restored everything.
  for (const char* k : {"P", "Escape"}) {
    SCOPED_TRACE(k);
    l.press(k);
    EXPECT_TRUE(l.shown());
    EXPECT_EQ(l.g->time().time_scale, 0);
    EXPECT_FALSE(l.enabled("A"));
    EXPECT_TRUE(l.enabled("B"));
    l.press(k);  // the second press puts everything back
    EXPECT_FALSE(l.shown());
    EXPECT_EQ(l.g->time().time_scale, 1);
    EXPECT_TRUE(l.enabled("A"));
    EXPECT_FALSE(l.enabled("B"));
  }
}

TEST(PauseMenu_, LeavingFromTheOpenScreenFadesAtNormalSpeedAndIgnoresTheBackKey) {
  for (bool retry : {true, false}) {
    SCOPED_TRACE(retry);
    PauseLevel l;
    l.press("Escape");
    ASSERT_EQ(l.g->time().time_scale, 0);
    retry ? l.menu().Retry() : l.menu().Menu();
    EXPECT_EQ(l.g->time().time_scale, 1);
    EXPECT_FALSE(l.shown());
    l.press("Escape");  // during the fade: pausing now would hold the fade for good
    EXPECT_EQ(l.g->time().time_scale, 1);
    // 30 frames are 0.5 s, twice the 0.25 s the scene gives the fader, so the fade is over and the
    // scene has changed.
    l.steps(30);
    EXPECT_EQ(l.g->scene_name(), retry ? "Level01" : "MainMenu");
  }
  // Leaving with the screen closed does not pause on the way out.
  PauseLevel l;
  // If leaving flipped the pause instead of clearing it, a closed screen would open here and the
  // time scale would drop to 0.
  l.menu().Menu();
  EXPECT_EQ(l.g->time().time_scale, 1);
  l.steps(30);
  EXPECT_EQ(l.g->scene_name(), "MainMenu");
}

TEST(ComponentRef, SceneDataNamesTheClassAndTheCheckAndDumpKnowIt) {
  struct Case {
    const char* value;
    // A part of the expected message, not the whole of it.
    const char* error;  // "" when sound
  };
  // A null entry is accepted. CompleteLevel is a known class that object A does not have, so it
  // gives a different error from the unknown class "Nope".
  const Case cases[] = {
      {R"([{"ref": "A", "component": "Retry"}, null])", ""},
      {R"([{"ref": "A", "component": "Nope"}])", "no class \"Nope\" is registered"},
      {R"([{"ref": "A", "component": "CompleteLevel"}])", "that object has no CompleteLevel component"},
      {R"([{"ref": "Nowhere", "component": "Retry"}])", "Nowhere"},
      {R"([{"ref": "A"}])", "\"component\": \"ClassName\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::string text = std::string(R"({"objects": [{"name": "A", "components": [{"class": "Retry"}]},
      {"name": "Pause", "components": [{"class": "PauseMenu_", "fields": {"componentsToDisable": )") +
                       c.value + "}}]}]}";
    auto r = parse_scene(text, "pause.json", TemplateLoader());
    // The first character of an empty string is its terminating zero, so this is true only for the
    // cases that expect an error.
    if (*c.error) {
      ASSERT_FALSE(r);
      ASSERT_EQ(r.errors.size(), 1u);
      EXPECT_NE(r.errors[0].find(c.error), std::string::npos) << r.errors[0];
      // The message has to name the field as well, so that the faulty place in the scene can be
      // found.
      EXPECT_NE(r.errors[0].find("componentsToDisable"), std::string::npos) << r.errors[0];
      continue;
    }
    ASSERT_TRUE(r) << r.errors[0];
    Game g;
    g.activate_scene(r.value);
    auto& p = *g.find("Pause")->get<PauseMenu_>();
    // The null entry keeps its place in the list instead of being dropped, so the size is 2 and
    // the positions match the scene data.
    ASSERT_EQ(p.componentsToDisable.size(), 2u);
    EXPECT_EQ(p.componentsToDisable[0].get(), g.find("A")->get<Retry>());
    // Encoding must give back the same reference and the same null as were read, here written
    // without spaces.
    const Value dumped = FieldCodec<std::vector<ComponentRef>>::encode(p.componentsToDisable);
    EXPECT_EQ(write_json(dumped, -1), R"([{"ref":"A","component":"Retry"},null])");
  }
}

}  // namespace
}  // namespace sg
