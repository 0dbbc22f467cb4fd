// The shipped game's services where the player meets them: the menu offers what a player uses, and
// each achievement is reported where it is earned (a level's win screen, the campaign's end, the
// ranges' targets), with the records posted to the leaderboards.
#include "services/achievements.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/saved_state.hpp"
#include "flow/settings_screen.hpp"
#include "platform/kits/games/games_services.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/game.hpp"
#include "support/frames.hpp"
#include "support/shipped_game.hpp"

namespace sg {
namespace {

using testkit::kFrame;

/// The shipped game on a store in memory, in scene `scene`, after its first frames.
std::unique_ptr<Game> shipped_in(const char* scene) {
  Game::Options o = testkit::shipped_game_options();
  o.store_path = ":memory:";
  auto game = std::make_unique<Game>(o);
  EXPECT_TRUE(game->load_scene(scene)) << scene;
  for (int i = 0; i < 3; ++i) game->step(kFrame);
  return game;
}

/// The shipped game in scene `scene` with the player signed in.
std::unique_ptr<Game> signed_in_to(const char* scene) {
  auto game = shipped_in(scene);
  games_services_of(*game).authenticate({});
  game->step(kFrame);
  return game;
}

bool logged(Game& game, const std::string& line) {
  const auto& lines = game.log().lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

/// The object at `path` ("Root/Child"), active or not.
SceneObject& object(Game& game, std::string_view path) {
  std::string_view root = path.substr(0, path.find('/'));
  for (SceneObject* r : game.roots()) {
    if (r->name() != root) continue;
    if (root.size() == path.size()) return *r;
    if (Transform* t = r->transform().find(path.substr(root.size() + 1))) return t->object();
  }
  ADD_FAILURE() << "no object " << path;
  return *game.roots().front();
}

Button& button(Game& game, const char* path) { return *object(game, path).get<Button>(); }

TEST(MenuServices, TheMenuOffersWhatAPlayerUsesAndShowsTheOneSignIn) {
  auto game = shipped_in("Menu");
  // The entries a player uses are there, and no button only tests a service (an achievement, a step
  // or a post of its own, or a link that shows nothing).
  std::vector<std::string> buttons;
  for (SceneObject* o : game->roots())
    if (Button* b = o->get<Button>()) {
      buttons.push_back(o->name());
      EXPECT_NE(b->component, "myAchivements") << o->name();
      EXPECT_NE(b->component, "LaunchURL") << o->name();
      EXPECT_NE(b->action, "iAUnlock") << o->name();
      EXPECT_NE(b->action, "LeaderboardsPoints") << o->name();
    }
  for (const char* entry :
       {"PlayButton", "QuickPlayButton", "TownButton", "DailyRewardButton", "SignInButton", "SignOutButton",
        "AchievementsButton", "LeaderboardsButton", "SettingsButton", "QuitButton"})
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), entry), buttons.end()) << entry;
  // The automatic sign-in shows on the panel, and the first start earns Welcome.
  EXPECT_FALSE(object(*game, "SignInButton").active_self());
  EXPECT_TRUE(object(*game, "SignOutButton").active_self());
  EXPECT_EQ(object(*game, "SignInText").get<Label>()->text, "SIGNED IN... ");
  GamesServices& s = games_services_of(*game);
  EXPECT_TRUE(s.progress("ach_welcome").unlocked());

  // The leaderboards get the stored best score and longest shot; opening them again adds nothing.
  write_key(game->store(), keys::Highscore, 120);
  write_key(game->store(), keys::DistanceMax, 340);
  for (int open = 0; open < 2; ++open) {
    button(*game, "LeaderboardsButton").click();
    game->step(kFrame);
    EXPECT_EQ(s.screen(), "leaderboards");
    s.close_screen();
  }
  ASSERT_EQ(s.scores("lb_score").size(), 1u);
  EXPECT_EQ(s.scores("lb_score")[0].value, 120);
  ASSERT_EQ(s.scores("lb_distance").size(), 1u);
  EXPECT_EQ(s.scores("lb_distance")[0].value, 340);

  button(*game, "SettingsButton").click();
  EXPECT_TRUE(object(*game, "Settings").get<SettingsScreen>()->Open);

  // Starting to play brings Sniper 5 steps closer (Welcome gave the first 5).
  button(*game, "PlayButton").click();
  EXPECT_EQ(s.progress("ach_sniper").steps, 10);
}

TEST(MenuServices, AchievementsAreReportedWhereTheyAreEarned) {
  const struct Case {
    const char* scene;
    const char* shown;  // what comes up when it is earned ("" : the scene itself)
    std::vector<const char*> unlocked;
    bool posts_records;
  } cases[] = {
      {"L_1", "WinPanel", {"ach_shooter"}, true},
      {"L_2", "WinPanel", {"ach_club3"}, true},
      {"L_3", "WinPanel", {"ach_sharpshooter"}, true},
      {"L_4", "WinPanel", {"ach_club5"}, true},
      {"Ending", "", {"ach_club10", "ach_sniper"}, false},
      {"LongRange", "Flag", {"ach_club8"}, false},  // the 200 m plate's flag
      {"Range", "Flag2", {"ach_precision"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    auto game = signed_in_to(c.scene);
    GamesServices& s = games_services_of(*game);
    write_key(game->store(), keys::Highscore, 77);
    write_key(game->store(), keys::DistanceMax, 250);
    if (*c.shown) {
      for (const char* id : c.unlocked)
        EXPECT_FALSE(s.progress(id).unlocked()) << id << " before it is earned";
      object(*game, c.shown).set_active(true);
    } else {
      game->load_scene(c.scene);  // its first frame, now signed in
    }
    for (int i = 0; i < 3; ++i) game->step(kFrame);
    for (const char* id : c.unlocked) EXPECT_TRUE(s.progress(id).unlocked()) << id;
    EXPECT_EQ(logged(*game, "GamesServices: lb_score posted 77"), c.posts_records);
    EXPECT_EQ(logged(*game, "GamesServices: lb_distance posted 250"), c.posts_records);
  }
}

TEST(MenuServices, TheCampaignsEndAndTheLevelsOfferTheScreens) {
  // The panels beyond the menu: the level select's, a level's pause screen's and the campaign end's.
  const struct Case {
    const char* scene;
    const char* open;   // the button that opens the achievements
    const char* pause;  // a button that shows it first, if any
  } cases[] = {
      {"LevelSelect", "AchievementsButton", ""},
      {"L_1", "PausePanel/Achievements", "PauseButton"},
      {"Ending", "AchievementsButton", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    auto game = signed_in_to(c.scene);
    GamesServices& s = games_services_of(*game);
    if (*c.pause) button(*game, c.pause).click();
    game->step(kFrame);
    button(*game, c.open).click();
    game->step(kFrame);
    EXPECT_EQ(s.screen(), "achievements");
  }
  // The end screen's link opens its page.
  auto game = shipped_in("Ending");
  button(*game, "LinkButton").click();
  ASSERT_FALSE(game->opened_urls().empty());
  EXPECT_EQ(game->opened_urls().back(), "https://example.org/sniper");
}

}  // namespace
}  // namespace sg
