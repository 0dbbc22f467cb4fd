#include "app/flow_report.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.hpp"
#include "core/gun_2.hpp"
#include "core/saved_state.hpp"
#include "economy/selection.hpp"
#include "flow/level_timers.hpp"
#include "platform/kits/loading/loading_screen_service.hpp"
#include "platform/kits/touch/touch_input.hpp"
#include "platform/presentation/presentation.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/game.hpp"
#include "platform/store/store.hpp"
#include "support/shipped_game.hpp"

namespace sg {
namespace {

const std::string kGame = sg::testkit::kShippedGame.string();

std::string walk(const std::string& store = ":memory:") {
  std::ostringstream out, err;
  int code = run_cli(
      {"run", "--game", kGame, "--input", kGame + "/input/chain.json", "--frames", "1800", "--store", store},
      out, err);
  EXPECT_EQ(code, 0) << err.str();
  return out.str();
}

// The scripted player walks the chain: menu, the spotter and the rifle, level select (level 2 locked), the
// first level behind a loading scene that waits for a tap, won; the second level unlocked and started; paused
// and resumed; lost; retried through the retry loading scene; left for the menu from the pause screen. Then
// the town behind its loading scene (a tap), loaded again behind the automatic one, left by shooting its
// sign, which drops a crate into the gate that goes to level select through the loading overlay; back to the
// menu; the town once more, left by its Menu button through the overlay; the first level at once by Quick
// play, lost, left for level select from the lose screen; the menu, and the back key quits the game there.
TEST(FlowReport, TheChainFromTheMenuToTheSecondLevelAndBack) {
  const std::string out = walk();
  const std::vector<std::string> expected = {
      "[frame 7, 0.117 s] scene: Menu -> CharacterSelect",
      "[frame 12, 0.200 s] scene: CharacterSelect -> Levels",  // the spotter shown, chosen
      "[frame 32, 0.533 s] scene: Levels -> LevelSelect",      // the first rifle taken
      "[frame 62, 1.033 s] scene: LevelSelect -> Load1",       // the click at frame 50 on level 2 did nothing
      "[frame 90, 1.500 s] scene: Load1 -> L_1",               // Escape at frame 63 came before it was ready
      "outcome: GameManager_2 on \"Manager\": level won",
      "store: SavedCash = 100",
      "store: levelReached = 2",    // as the win screen comes up, in the frame of the win
      "scene: L_1 -> LevelSelect",  // Continue: the progress stands
      "scene: LevelSelect -> Load2",
      "scene: Load2 -> L_2",
      "time: stands still (paused)",
      "time: runs again",
      "outcome: GameManager_FindTags on \"Manager\": level lost (the hostage was hit)",
      "scene: L_2 -> retry",
      "scene: retry -> L_2",
      "time: stands still (paused)",
      "scene: L_2 -> Menu",
      "time: runs again",  // the pause screen's way out restores the time
      "scene: Menu -> LoadScreenPressToContinue",
      "scene: LoadScreenPressToContinue -> BigScene",
      "scene: BigScene -> LoadScreen",
      "scene: LoadScreen -> BigScene",
      "reaction Hit_DsabObj on ExitSign",
      "scene: BigScene -> LevelSelect",
      "scene: LevelSelect -> Menu",
      "scene: LoadScreenPressToContinue -> BigScene",
      "scene: BigScene -> Menu",
      "scene: Menu -> L_1",
      "outcome: GameManager_2 on \"Manager\": level lost (the hostage was hit)",
      "scene: L_1 -> LevelSelect",
      "scene: LevelSelect -> Menu",
      "game: quits",
  };
  size_t at = 0;
  for (const std::string& line : expected) {
    size_t found = out.find(line, at);
    ASSERT_NE(found, std::string::npos) << "\"" << line << "\" (in order) in:\n" << out;
    at = found + line.size();
  }
  EXPECT_EQ(out, walk());  // same run, same lines
}

// Play leads through the choices before a level: a player who chose a spotter before finds it shown
// and goes on with one tap, which also makes it the spotter the levels spawn in this run; the
// armoury's rifle then opens the way to level select.
TEST(FlowReport, PlayPassesTheStoredSpotterChoiceOnToLevelSelect) {
  Game g(sg::testkit::shipped_game_options());
  install_presentation(g);
  write_key(g.store(), keys::CharacterSelected, 2);
  ASSERT_TRUE(g.open_scene("Menu"));
  g.step(1 / 60.0f);
  auto click = [&g](const char* path) {
    SceneObject* o = g.find(path);
    ASSERT_NE(o, nullptr) << path << " in " << g.scene_name();
    o->get<Button>()->click();
    g.step(1 / 60.0f);
  };
  click("PlayButton");
  ASSERT_EQ(g.scene_name(), "CharacterSelect");
  g.step(1 / 60.0f);
  for (const char* other : {"Carousel/Entry0", "Carousel/Entry1"}) EXPECT_EQ(g.find(other), nullptr) << other;
  click("Carousel/Entry2/Choose");
  ASSERT_EQ(g.scene_name(), "Levels");
  EXPECT_EQ(g.shared<SelectionShared>().PlayerNum, 2);
  EXPECT_EQ(read_key(g.store(), keys::CharacterSelected), 2);
  g.step(1 / 60.0f);
  EXPECT_EQ(g.find("Go"), nullptr) << "no way on before a rifle is taken";
  click("Gun1/Pick");
  click("Go/ToLevelSelect");
  EXPECT_EQ(g.scene_name(), "LevelSelect");
}

// What the walk won is in the store's file when the game has ended, after all its scene changes.
TEST(FlowReport, TheWalksProgressAndCashOutliveTheGame) {
  const auto dir = std::filesystem::temp_directory_path() / ("sg_flow_store_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "store.sqlite").string();
  walk(file);
  {
    PersistentStore store(file);
    EXPECT_EQ(store.get_int("levelReached", -1), 2);
    EXPECT_EQ(store.get_int("SavedCash", -1), 100);
  }
  std::filesystem::remove_all(dir);
}

// The back key pauses levels 3 and 4 on their end screens too: the pause screen then stands over
// the time-up screen, so the frozen screen's buttons (whose fade would stand still at time scale 0)
// cannot be pressed, and the pause screen's own way out gives the time back before it fades.
TEST(ChainScenes, APauseOverTheTimeUpScreenIsOnTopAndLeadsOut) {
  for (const char* level : {"L_3", "L_4"}) {
    Game g(sg::testkit::shipped_game_options());
    install_presentation(g);
    ASSERT_TRUE(g.open_scene(level));
    g.step(1 / 60.0f);
    level_addtime(g) = -1;
    g.step(1 / 60.0f);
    ASSERT_TRUE(g.find("TimeUpPanel")->active_self()) << level;
    g.input_source = [](Game& game) { game.input().press_key("Escape"); };
    g.step(1 / 60.0f);
    g.input_source = [](Game& game) { game.input().release_key("Escape"); };
    g.step(1 / 60.0f);
    EXPECT_EQ(g.time().time_scale, 0) << level;
    ViewRect menu = g.find("TimeUpPanel/Menu")->get<Button>()->screen_rect();
    Vec2 at{menu.x + menu.width / 2, menu.y + menu.height / 2};
    UiElement* top = ui_of(g).hit_test(at);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->object().path().rfind("PausePanel", 0), 0u) << level << ": " << top->object().path();
    g.input_source = [at](Game& game) { game.input().move_pointer(at), game.input().press_button(0); };
    g.step(1 / 60.0f);
    g.input_source = [](Game& game) { game.input().release_button(0); };
    for (int i = 0; i < 120 && g.scene_name() == level; ++i) g.step(1 / 60.0f);
    EXPECT_EQ(g.scene_name(), "Menu") << level;
    EXPECT_EQ(g.time().time_scale, 1) << level;
  }
}

/// A level of the game, opened and stepped from its first frame.
struct PlayedLevel {
  Game g;
  explicit PlayedLevel(const char* level) : g(options()) {
    install_presentation(g);
    EXPECT_TRUE(g.open_scene(level));
    g.step(1 / 60.0f);
  }
  static Game::Options options() {
    Game::Options opt;
    opt.game_dir = kGame;
    return opt;
  }
  void seconds(float s) {
    for (int i = 0; i < static_cast<int>(s * 60); ++i) g.step(1 / 60.0f);
  }
  bool shown(const char* panel) const { return g.find(panel) != nullptr; }  // finds active objects only
  void destroy_tagged(const char* tag) {
    for (SceneObject* o : g.find_all_with_tag(tag)) g.destroy(*o);
  }
  void frame(std::function<void(Input&)> feed) {
    g.input_source = [feed](Game& game) { feed(game.input()); };
    g.step(1 / 60.0f);
    g.input_source = nullptr;
  }
  void tap(Vec2 at) {
    frame([at](Input& in) { in.touch_begin(0, at); });
    frame([](Input& in) { in.touch_end(0); });
  }
};

// Once a level has ended its countdown stands still and no second ending comes: won, the time
// does not run out over the win screen and hitting the hostage (or losing the player) shows no lose
// screen; out of time, clearing the targets shows no win screen.
TEST(ChainScenes, AnEndedLevelsClockStandsAndNoSecondOutcomeFollows) {
  for (const char* level : {"L_1", "L_2", "L_3", "L_4"}) {
    SCOPED_TRACE(level);
    {
      PlayedLevel l(level);
      l.destroy_tagged("Game_Win");
      l.seconds(0.1f);
      ASSERT_TRUE(l.shown("WinPanel"));
      const float left = level_addtime(l.g);
      const std::string shown = l.g.find("TimeText")->get<Label>()->text;
      l.seconds(70);
      EXPECT_EQ(level_addtime(l.g), left);
      EXPECT_EQ(l.g.find("TimeText")->get<Label>()->text, shown);
      EXPECT_FALSE(l.shown("TimeUpPanel"));
      l.destroy_tagged("Game_Over");
      l.destroy_tagged("Player");
      l.seconds(0.1f);
      EXPECT_FALSE(l.shown("LosePanel"));
      EXPECT_TRUE(l.shown("WinPanel"));
    }
    PlayedLevel l(level);
    level_addtime(l.g) = -1;
    l.seconds(0.1f);
    ASSERT_TRUE(l.shown("TimeUpPanel"));
    l.destroy_tagged("Game_Win");
    l.seconds(0.1f);
    EXPECT_FALSE(l.shown("WinPanel"));
    EXPECT_FALSE(l.shown("LosePanel"));
  }
}

// Out of time, the paid continue takes 500 and gives 15 seconds: the time-up screen closes, the
// clock runs, the rifle fires and the level can still be won, in every level.
TEST(ChainScenes, ThePaidContinueGivesTimeAndPlayGoesOn) {
  for (const char* level : {"L_1", "L_2", "L_3", "L_4"}) {
    SCOPED_TRACE(level);
    PlayedLevel l(level);
    l.g.store().set_int("SavedCash", 500);
    load_cash(l.g);
    level_addtime(l.g) = -1;
    l.seconds(0.1f);
    ASSERT_TRUE(l.shown("TimeUpPanel"));
    ViewRect r = l.g.find("TimeUpPanel/Continue")->get<Button>()->screen_rect();
    l.tap({r.x + r.width / 2, r.y + r.height / 2});
    l.seconds(0.1f);
    EXPECT_EQ(l.g.store().get_int("SavedCash"), 0);
    EXPECT_FALSE(l.shown("TimeUpPanel"));
    EXPECT_NEAR(level_addtime(l.g), 14, 0.5f);
    l.seconds(1);
    EXPECT_NEAR(level_addtime(l.g), 13, 0.5f);
    Gun_2* rifle = l.g.find("Player/View/GunView/Rifle")->get<Gun_2>();
    ASSERT_NE(rifle, nullptr);
    const int rounds = rifle->Clip + rifle->AmmoIn;
    l.frame([](Input& in) { in.press_key("Space"); });
    l.frame([](Input& in) { in.release_key("Space"); });
    l.seconds(0.1f);
    EXPECT_LT(rifle->Clip + rifle->AmmoIn, rounds) << "the rifle fires";
    l.destroy_tagged("Game_Win");
    l.seconds(0.1f);
    EXPECT_TRUE(l.shown("WinPanel"));
  }
}

// The lose screens say why the mission failed.
TEST(ChainScenes, TheLoseScreenSaysWhy) {
  struct Case {
    const char* level;
    const char* gone;  // the tag whose objects go
    const char* shown;
  };
  for (const Case& c :
       {Case{"L_1", "Game_Over", "The hostage was hit"}, Case{"L_2", "Game_Over", "The hostage was hit"},
        Case{"L_3", "Player", "You were hit"}}) {
    SCOPED_TRACE(c.level);
    PlayedLevel l(c.level);
    l.destroy_tagged(c.gone);
    l.seconds(0.1f);
    ASSERT_TRUE(l.shown("LosePanel"));
    EXPECT_EQ(l.g.find("LosePanel/Reason")->get<Label>()->text, c.shown);
  }
}

// Every loading scene's bar starts from 0 on its first frame and follows the load to 100, and all
// of them ask the same once the level is ready.
TEST(ChainScenes, LoadingBarsStartFromNothingAndThePromptsAskAlike) {
  struct Case {
    const char* level;
    const char* loading;
  };
  for (const Case& c : {Case{"L_1", "Load1"}, Case{"L_2", "Load2"}, Case{"L_3", "Load3"},
                        Case{"L_4", "LoadingS4"}, Case{"BigScene", "LoadScreenPressToContinue"}}) {
    SCOPED_TRACE(c.loading);
    PlayedLevel l("LevelSelect");
    ASSERT_TRUE(loading_screen_service_of(l.g).load(c.level, true, c.loading));
    l.g.step(1 / 60.0f);
    ASSERT_EQ(l.g.scene_name(), c.loading);
    l.g.step(1 / 60.0f);  // the loading scene's first frame
    Slider* bar = l.g.find("Bar")->get<Slider>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value, 0);
    l.seconds(2);
    EXPECT_EQ(bar->value, 100);
    Label* prompt = l.g.find("Prompt")->get<Label>();
    EXPECT_TRUE(prompt->enabled());
    EXPECT_EQ(prompt->text, "Tap to continue");
  }
}

// After the last level, Continue leads to the campaign's end screen, whose Menu button (or the
// back key) goes back to the menu.
TEST(ChainScenes, TheLastLevelsContinueEndsTheCampaign) {
  for (bool back_key : {false, true}) {
    SCOPED_TRACE(back_key);
    PlayedLevel l("L_4");
    l.destroy_tagged("Game_Win");
    l.seconds(0.1f);
    ASSERT_TRUE(l.shown("WinPanel"));
    l.g.find("WinPanel/Continue")->get<Button>()->click();
    l.seconds(0.1f);
    ASSERT_EQ(l.g.scene_name(), "Ending");
    EXPECT_EQ(l.g.find("Title")->get<Label>()->text, "Campaign complete");
    if (back_key) {
      l.frame([](Input& in) { in.press_key("Escape"); });
      l.frame([](Input& in) { in.release_key("Escape"); });
    } else {
      ViewRect r = l.g.find("Menu")->get<Button>()->screen_rect();
      l.tap({r.x + r.width / 2, r.y + r.height / 2});
    }
    for (int i = 0; i < 120 && l.g.scene_name() == "Ending"; ++i) l.g.step(1 / 60.0f);
    EXPECT_EQ(l.g.scene_name(), "Menu");
    EXPECT_FALSE(l.g.quit_requested());
  }
}

// A won level's progress is kept as its win screen comes up, so leaving by the Menu button keeps
// level 2 open; replaying level 1 from further on lowers nothing.
TEST(ChainScenes, AWinLeftByTheMenuButtonKeepsItsProgress) {
  for (int32_t stored : {1, 5}) {
    SCOPED_TRACE(stored);
    PlayedLevel l("L_1");
    l.g.store().set_int("levelReached", stored);
    l.destroy_tagged("Game_Win");
    l.seconds(0.1f);
    ASSERT_TRUE(l.shown("WinPanel"));
    EXPECT_EQ(l.g.store().get_int("levelReached"), std::max(stored, 2));
    l.g.find("WinPanel/Menu")->get<Button>()->click();
    for (int i = 0; i < 120 && l.g.scene_name() == "L_1"; ++i) l.g.step(1 / 60.0f);
    EXPECT_EQ(l.g.scene_name(), "Menu");
    EXPECT_EQ(l.g.store().get_int("levelReached"), std::max(stored, 2));
  }
}

// The back key: in levels 1 and 2 it pauses and, on the pause screen, resumes (what their Pause and
// Resume buttons do); in level select it goes back to the menu, whose own back key (which quits) does
// not take the same press, held down however long.
TEST(ChainScenes, TheBackKeyPausesTheFirstLevelsAndLeavesLevelSelectForTheMenu) {
  auto open = [](Game& g, const char* scene) {
    install_presentation(g);
    EXPECT_TRUE(g.open_scene(scene));
    g.step(1 / 60.0f);
  };
  auto key = [](Game& g, bool down) {
    g.input_source = [down](Game& game) {
      down ? game.input().press_key("Escape") : game.input().release_key("Escape");
    };
    g.step(1 / 60.0f);
    g.input_source = nullptr;
  };
  for (const char* level : {"L_1", "L_2"}) {
    Game g(sg::testkit::shipped_game_options());
    open(g, level);
    key(g, true);
    EXPECT_EQ(g.time().time_scale, 0) << level;
    SceneObject* panel = g.find("PausePanel");  // found while shown
    ASSERT_NE(panel, nullptr) << level;
    key(g, false);
    key(g, true);
    EXPECT_EQ(g.time().time_scale, 1) << level;
    EXPECT_FALSE(panel->active_self()) << level;
  }
  Game g(sg::testkit::shipped_game_options());
  open(g, "LevelSelect");
  key(g, true);
  for (int i = 0; i < 90 && g.scene_name() == "LevelSelect"; ++i) g.step(1 / 60.0f);
  EXPECT_EQ(g.scene_name(), "Menu");
  for (int i = 0; i < 10; ++i) g.step(1 / 60.0f);
  EXPECT_FALSE(g.quit_requested()) << "the press that left level select is not the menu's";
  key(g, false);
  key(g, true);
  EXPECT_TRUE(g.quit_requested()) << "the next one is";
}

// Lost, the first level's lose screen takes the input: a finger on the fire control's spot, Space,
// R and the wheel do nothing to the rifle behind it (which the same tap fired while the level ran),
// and the screen's Retry button still leads to the retry scene.
TEST(ChainScenes, TheLoseScreenTakesTheFireControlAndTheKeys) {
  Game g(sg::testkit::shipped_game_options());
  install_presentation(g);
  ASSERT_TRUE(g.open_scene("L_1"));
  auto frame = [&g](std::function<void(Input&)> feed) {
    g.input_source = [feed](Game& game) { feed(game.input()); };
    g.step(1 / 60.0f);
    g.input_source = nullptr;
  };
  auto idle = [&](int frames) {
    for (int i = 0; i < frames; ++i) g.step(1 / 60.0f);
  };
  idle(60);
  Gun_2* rifle = g.find("Player/View/GunView/Rifle")->get<Gun_2>();
  ASSERT_NE(rifle, nullptr);
  Vec2 fire;
  for (const TouchControl& c : touch_input_of(g).controls())
    if (c.name == "fire") fire = (c.min + c.max) * 0.5f;
  auto tap = [&](Vec2 at) {
    frame([at](Input& in) { in.touch_begin(0, at); });
    frame([](Input& in) { in.touch_end(0); });
  };
  tap(fire);
  const double fired_at = rifle->timefire;
  EXPECT_GT(fired_at, 0) << "the tap fires while the level runs";
  for (int i = 0; i < 600 && (rifle->gunState != kGunReady || rifle->AmmoIn == 0); ++i) idle(1);
  ASSERT_EQ(rifle->gunState, kGunReady);  // the bolt has cycled
  ASSERT_EQ(rifle->AmmoIn, 1);

  g.destroy(*g.find("Hostage"));
  idle(2);
  ASSERT_TRUE(g.find("LosePanel")->active_self());
  const int rounds = rifle->Clip + rifle->AmmoIn, zoom = rifle->IndexZoom;
  tap(fire);
  frame([](Input& in) { in.press_key("Space"); });
  frame([](Input& in) { in.release_key("Space"), in.press_key("R"), in.scroll(1); });
  frame([](Input& in) { in.release_key("R"); });
  idle(60);
  EXPECT_EQ(rifle->timefire, fired_at);
  EXPECT_EQ(rifle->Clip + rifle->AmmoIn, rounds);
  EXPECT_EQ(rifle->IndexZoom, zoom);

  ViewRect r = g.find("LosePanel/Retry")->get<Button>()->screen_rect();
  tap({r.x + r.width / 2, r.y + r.height / 2});
  for (int i = 0; i < 120 && g.scene_name() == "L_1"; ++i) g.step(1 / 60.0f);
  EXPECT_EQ(g.scene_name(), "retry");
}

}  // namespace
}  // namespace sg
