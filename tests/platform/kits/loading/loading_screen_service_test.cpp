/*
 * Checks the order in which a loading scene, a level loaded behind it and the final switch happen.
 * LoadingGame writes small scenes to a temporary folder, opens Menu and hands out the service; the
 * tests call load, step frames, and watch the scene name, the progress and the waiting event. With
 * manual activation the service holds a loaded level and raises the event each frame until
 * activate is called. Listeners are added after the first step, once the loading scene is open,
 * because their objects belong to the current scene.
 */
#include "platform/kits/loading/loading_screen_service.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/runtime/game.hpp"
#include "support/frames.hpp"
#include "support/temp_game.hpp"

namespace sg {
namespace {

using sg::testkit::kFrame;

/// What listens in a loading scene.
class Listener : public Component {};

// Holds one game on its own folder. The service pointer is borrowed from the game and must not be
// used after it.
struct LoadingGame {
  testkit::TempGame folder{"loading"};
  std::unique_ptr<Game> game;
  LoadingScreenService* service = nullptr;
  LoadingGame() {
    folder.write("manifest.json",
                 R"({"scenes": ["Menu", "Load", "Level1", "Level2", "Broken"], "start": "Menu"})");
    // Every scene gets one object named after it, such as Level2Root, so a test can tell that the
    // scene's contents arrived and not just its name.
    for (const char* s : {"Menu", "Load", "Level1", "Level2"})
      folder.write(std::string("scenes/") + s + ".json",
                   std::string(R"({"objects": [{"name": ")") + s + R"(Root"}]})");
    // Cut off inside the list: the name passes the build-list check and the failure comes only
    // when the scene is read.
    folder.write("scenes/Broken.json", R"({"objects": [)");
    Game::Options o;
    o.game_dir = folder.dir;
    game = std::make_unique<Game>(o);
    EXPECT_TRUE(game->open_scene("Menu"));
    service = &loading_screen_service_of(*game);
  }
  /// A listener on an object of the current scene; counts the frames it heard the event in.
  int& listen() {
    auto& owner = game->create_object("Listener").add<Listener>();
    // Shared between the callback and counts, so the returned reference stays valid even after the
    // service drops the callback or the listener's object is destroyed.
    auto count = std::make_shared<int>(0);
    counts.push_back(count);
    service->on_waiting(owner, [count] { ++*count; });
    return *count;
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) game->step(kFrame);
  }
  std::vector<std::shared_ptr<int>> counts;
};

TEST(LoadingScreenService, ShowsTheLoadingSceneAtOnceThenHoldsTheLevelUntilActivated) {
  LoadingGame t;
  ASSERT_TRUE(t.service->load("Level1", true, "Load"));
  EXPECT_EQ(t.service->progress(), 0);
  t.steps(1);
  EXPECT_EQ(t.game->scene_name(), "Load");  // the loading scene comes first
  int& heard = t.listen();

  std::vector<int> progress;
  // Eight frames are enough for the small level to load, with some left over in which the event is
  // raised.
  for (int i = 0; i < 8; ++i) {
    t.steps(1);
    progress.push_back(t.service->progress());
  }
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.back(), 100);
  EXPECT_TRUE(t.service->waiting());
  EXPECT_EQ(t.game->scene_name(), "Load");  // held
  // A copy, because heard is a reference that goes on counting.
  const int before = heard;
  EXPECT_GT(before, 0);
  t.steps(3);
  EXPECT_EQ(heard, before + 3);  // raised again in every frame

  ASSERT_TRUE(t.service->activate());
  t.steps(1);
  EXPECT_EQ(t.game->scene_name(), "Level1");
  t.steps(2);
  EXPECT_FALSE(t.service->busy());
  EXPECT_EQ(heard, before + 3);  // nothing once activation is asked
}

TEST(LoadingScreenService, WithoutManualActivationTheLevelFollowsAsSoonAsItIsLoaded) {
  LoadingGame t;
  ASSERT_TRUE(t.service->load("Level2", false, "Load"));
  t.steps(1);
  EXPECT_EQ(t.game->scene_name(), "Load");
  t.steps(8);
  EXPECT_EQ(t.game->scene_name(), "Level2");
  EXPECT_NE(t.game->find("Level2Root"), nullptr);
}

TEST(LoadingScreenService, ANewLoadStopsTheOldOneAndForgetsItsListeners) {
  LoadingGame t;
  ASSERT_TRUE(t.service->load("Level1", true, "Load"));
  t.steps(1);
  int& old_listener = t.listen();
  t.steps(6);
  ASSERT_TRUE(t.service->waiting());
  const int heard = old_listener;

  // The first level is loaded and waiting at this point; a new load drops it, so waiting turns
  // false at once.
  ASSERT_TRUE(t.service->load("Level2", true, "Load"));
  EXPECT_FALSE(t.service->waiting());
  t.steps(1);
  int& new_listener = t.listen();
  t.steps(6);
  // The old count stands still although the second level also reached its waiting state, which the
  // new listener heard.
  EXPECT_EQ(old_listener, heard);
  EXPECT_GT(new_listener, 0);
  ASSERT_TRUE(t.service->activate());
  t.steps(1);
  EXPECT_EQ(t.game->scene_name(), "Level2");
}

TEST(LoadingScreenService, BadRequestsChangeNothingAndSayWhy) {
  LoadingGame t;
  struct Case {
    const char* level;
    const char* loading;
    const char* line;
  };
  // Both names are checked: the first case has an unknown level, the second a good level with an
  // empty loading scene.
  for (const Case& c :
       {Case{"Nowhere", "Load", "LoadingScreenService: scene \"Nowhere\" is not in the build list"},
        Case{"Level1", "", "LoadingScreenService: scene \"\" is not in the build list"}}) {
    SCOPED_TRACE(c.level);
    EXPECT_FALSE(t.service->load(c.level, true, c.loading));
    EXPECT_EQ(t.game->log().lines().back(), c.line);
    t.steps(3);
    EXPECT_EQ(t.game->scene_name(), "Menu");
    EXPECT_FALSE(t.service->busy());
  }
  // Nothing was loaded, so there is nothing to activate.
  EXPECT_FALSE(t.service->activate());
  EXPECT_EQ(t.game->log().lines().back(), "LoadingScreenService: no loaded level waits for activation");

  // A level that cannot be read leaves the player in the loading scene, not half-way anywhere.
  ASSERT_TRUE(t.service->load("Broken", true, "Load"));
  t.steps(3);
  EXPECT_EQ(t.game->scene_name(), "Load");
  EXPECT_FALSE(t.service->busy());
  // One line says so, and why.
  const auto& lines = t.game->log().lines();
  const std::string said =
      "LoadingScreenService: level \"Broken\" could not be loaded; the loading scene stays (";
  // Counts every line that mentions the level, so a second report of the same failure from
  // elsewhere in the game would be noticed too.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("Broken") != l.npos; }),
            1);
  EXPECT_EQ(lines.back().rfind(said, 0), 0u) << lines.back();
}

TEST(LoadingScreenService, AListenerWhoseObjectIsGoneIsNotCalled) {
  LoadingGame t;
  ASSERT_TRUE(t.service->load("Level1", true, "Load"));
  t.steps(1);
  int& heard = t.listen();
  // Destroyed before the level is ready, so the event is first raised when the owner no longer
  // exists.
  t.game->destroy(*t.game->find("Listener"));
  t.steps(8);
  // Shows that the event had its chance to be raised; without this, a count of 0 would prove
  // nothing.
  EXPECT_TRUE(t.service->waiting());
  EXPECT_EQ(heard, 0);
}

}  // namespace
}  // namespace sg
