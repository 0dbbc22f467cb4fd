#include "services/signin_panels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/saved_state.hpp"
#include "platform/store/store.hpp"
#include "services/achievements.hpp"
#include "support/family_members.hpp"
#include "support/frames.hpp"
#include "support/services_game.hpp"

namespace sg {
namespace {

using testkit::case_named;
using testkit::for_each_member;
using testkit::ServicesFolder;
using Signin_AL = SigninPanel<"Signin_AL">;
using Signin_AL1 = SigninPanel<"Signin_AL1">;
using sg::testkit::kFrame;

/// What a panel shows: its label and which of its two buttons are on.
struct Shown {
  std::string text;
  bool sign_in_on, sign_out_on;
  bool operator==(const Shown&) const = default;
};
// Lets a failed EXPECT_EQ print the text and the button flags of both sides in readable form.
std::ostream& operator<<(std::ostream& o, const Shown& s) {
  return o << '"' << s.text << "\" in:" << s.sign_in_on << " out:" << s.sign_out_on;
}

/// A panel of class P with its label and buttons (both on at first, as a scene might have them).
template <class P>
struct Panel {
  Game& game;
  // These initialisers run in declaration order and use game, so game has to stay declared before
  // them.
  SceneObject& in = game.create_object("SignIn");
  SceneObject& out = game.create_object("SignOut");
  Label& label = game.create_object("Text").add<Label>();
  P& panel = game.create_object("Panel").add<P>();
  explicit Panel(Game& g) : game(g) {
    // Compiles the wiring only for a P that has a SignINButton member; another P would get just
    // its label.
    if constexpr (requires { panel.SignINButton; }) {
      panel.SignINButton = in;
      panel.SignOUTButton = out;
    }
    panel.myText = label;
  }
  Shown shown() const { return {label.text, in.active_self(), out.active_self()}; }
};

TEST(SigninPanels, ShowTheirResultsOnTheLabelAndButtons) {
  // What a panel shows after a sign-in that fails, one that works, and a sign-out. On sign-out:
  // Signin changes only its label, Signin_AL shows the sign-in button again (and leaves the sign-out
  // button as it was), the others swap both.
  const struct Case {
    const char* name;
    Shown failure, success, signed_out;
  } cases[] = {
      {"Signin", {"Not AGAIN!!", true, false}, {"Yayy!!", false, true}, {"SIGNED OUT!!", false, true}},
      {"Signin_AL", {"Not AGAIN!!", true, false}, {"Yayy!!", false, true}, {"SIGNED OUT!!", true, true}},
      {"Signin_AL1",
       {"No Internet...Or Something", true, false},
       {"SIGNED IN... ", false, true},
       {"SIGNED OUT!!", true, false}},
      {"GooglePlayGames_r",
       {"No Internet", true, false},
       {"YOU ARE SIGN IN... ", false, true},
       {"SIGN IN TO SEE NUDES", true, false}},
  };
  for_each_member<SigninPanel, kSigninPanels>([&]<class P>(const SigninRow& row) {
    if (row.signs_in_at_once) return;  // signinSart has a test of its own (and no sign-out)
    SCOPED_TRACE(row.name);
    const Case* c = case_named(cases, row.name);
    ASSERT_NE(c, nullptr) << "no expected outcomes for this panel";
    ServicesFolder folder;
    auto game = folder.start();
    GamesServices& s = games_services_of(*game);
    Panel<P> p(*game);
    EXPECT_TRUE(s.active());  // activated when created

    s.set_reachable(false);
    p.panel.SignIN();
    game->step(kFrame);
    EXPECT_EQ(p.shown(), c->failure);
    s.set_reachable(true);
    p.panel.SignIN();
    game->step(kFrame);
    EXPECT_EQ(p.shown(), c->success);
    p.panel.object().send_message("SignOUT");
    EXPECT_FALSE(s.signed_in());
    EXPECT_EQ(p.shown(), c->signed_out);
  });
}

TEST(SigninPanels, signinSartSignsInByItselfWhenCreated) {
  for (bool reachable : {true, false}) {
    ServicesFolder folder;
    auto game = folder.start();
    games_services_of(*game).set_reachable(reachable);
    Label& label = game->create_object("Text").add<Label>();
    SceneObject& o = game->create_object("Start");
    o.set_active(false);
    o.add<SigninPanel<"signinSart">>().myText = label;
    o.set_active(true);
    game->step(kFrame);
    EXPECT_EQ(label.text, reachable ? "YOU ARE SIGN IN... " : "No Internet");
    EXPECT_EQ(games_services_of(*game).signed_in(), reachable);
  }
}

TEST(SigninPanels, TheirActionsReachTheService) {
  ServicesFolder folder;
  auto game = folder.start();
  GamesServices& s = games_services_of(*game);
  write_key(game->store(), keys::Highscore, 4321);
  write_key(game->store(), keys::DistanceMax, 612);
  Panel<Signin_AL1> al1(*game);
  Panel<Signin_AL> al(*game);
  al1.panel.SignIN();
  game->step(kFrame);

  al1.panel.ShowLeaderboards();  // posts "Highscore" before showing the board
  ASSERT_EQ(s.scores("lb_score").size(), 1u);
  EXPECT_EQ(s.scores("lb_score")[0].value, 4321);
  EXPECT_EQ(s.screen(), "leaderboards");
  al1.panel.ShowLeaderboards();  // the same record posted again adds no row
  EXPECT_EQ(s.scores("lb_score").size(), 1u);
  al1.panel.LeaderboardsPoints();
  EXPECT_EQ(s.scores("lb_distance").at(0).value, 612);
  al.panel.LeaderboardsPoints();
  EXPECT_EQ(s.scores("lb_score").at(0).value, 4321);
  EXPECT_EQ(s.scores("lb_score").at(1).value, 500);
  al.panel.AUnlock();
  EXPECT_TRUE(s.progress("ach_welcome").unlocked());
  al.panel.iAUnlock();
  al1.panel.iAUnlock();
  EXPECT_EQ(s.progress("ach_sniper").steps, 10);
  al.panel.ShowAchievements();
  EXPECT_EQ(s.screen(), "achievements");

  // A configured identifier wins over the game data's.
  al.panel.achieve_r = "ach_club10";
  al.panel.AUnlock();
  EXPECT_TRUE(s.progress("ach_club10").unlocked());
}

TEST(SigninPanels, EveryPanelShowsTheOneSignInState) {
  // The menu's automatic sign-in, its panel and a restart: what the log says and what the panel
  // shows agree, whichever of them signed in.
  ServicesFolder folder;
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "first start" : "after a restart");
    auto game = folder.start();
    Label& top = game->create_object("AutoText").add<Label>();
    game->create_object("AutoSignIn").add<SigninPanel<"signinSart">>().myText = top;
    Panel<Signin_AL1> menu(*game);
    game->step(kFrame);
    game->step(kFrame);
    EXPECT_TRUE(games_services_of(*game).signed_in());
    EXPECT_EQ(top.text, "YOU ARE SIGN IN... ");
    EXPECT_EQ(menu.shown(), (Shown{"SIGNED IN... ", false, true}));
    menu.panel.SignOUT();
    EXPECT_EQ(top.text, "");  // the automatic sign-in's label no longer claims a sign-in
    EXPECT_EQ(menu.shown(), (Shown{"SIGNED OUT!!", true, false}));
  }
  // A panel in a scene loaded after the sign-in shows it on its first frame.
  auto game = folder.start();
  testkit::sign_in(*game);
  Panel<SigninPanel<"GooglePlayGames_r">> later(*game);
  game->step(kFrame);
  EXPECT_EQ(later.shown(), (Shown{"YOU ARE SIGN IN... ", false, true}));
  // Offline: the failure shows on every panel and the sign-in button stays.
  auto offline = folder.start();
  games_services_of(*offline).set_reachable(false);
  offline->create_object("AutoSignIn").add<SigninPanel<"signinSart">>();
  Panel<Signin_AL1> menu(*offline);
  offline->step(kFrame);
  offline->step(kFrame);
  EXPECT_EQ(menu.shown(), (Shown{"No Internet...Or Something", true, false}));
}

TEST(Achievements, TriggersReportWhatTheirRowSaysInOrder) {
  struct Case {
    bool when_created;  // else on its first frame
    std::vector<std::string> lines;
  };
  const std::map<std::string_view, Case> cases = {
      {"WelcomeAchivement",
       {true, {"GamesServices: ach_welcome at 100%, unlocked", "GamesServices: ach_sniper at 5%"}}},
      {"DAchieve1", {false, {"GamesServices: ach_club3 at 100%, unlocked"}}},
      {"DAchieve2", {false, {"GamesServices: ach_club5 at 100%, unlocked"}}},
      {"DAchieve3", {false, {"GamesServices: ach_club8 at 100%, unlocked"}}},
      {"DAchieve4", {false, {"GamesServices: ach_club10 at 100%, unlocked"}}},
      {"presision", {false, {"GamesServices: ach_precision at 100%, unlocked"}}},
      {"shooter", {false, {"GamesServices: ach_shooter at 100%, unlocked"}}},
      {"SharpShooter", {false, {"GamesServices: ach_sharpshooter at 100%, unlocked"}}},
      {"sniperAchive", {false, {"GamesServices: ach_sniper at 100%, unlocked"}}},
  };
  for (const TriggerRow& row : kAchievementTriggers) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(cases.contains(row.name)) << "no expected reports for this trigger";
    const Case& c = cases.at(row.name);
    ServicesFolder folder;
    auto game = folder.start();
    testkit::sign_in(*game);
    const std::vector<std::string>& log = game->log().lines();
    const size_t from = log.size();
    auto since = [&] { return std::vector<std::string>(log.begin() + static_cast<long>(from), log.end()); };
    game->create_object("Trigger").add(*Registry::find(row.name));
    EXPECT_EQ(since(), c.when_created ? c.lines : std::vector<std::string>{});
    game->step(kFrame);
    EXPECT_EQ(since(), c.lines);  // and nothing more on the frame after
  }
  // Welcome's second report is a step of the incremental Sniper.
  ServicesFolder folder;
  auto game = folder.start();
  testkit::sign_in(*game);
  game->create_object("Welcome").add<AchievementTrigger<"WelcomeAchivement">>();
  EXPECT_EQ(games_services_of(*game).progress("ach_sniper").steps, 5);
  EXPECT_FALSE(games_services_of(*game).progress("ach_sniper").unlocked());
}

TEST(Achievements, myAchivementsHasOneActionPerAchievement) {
  ServicesFolder folder;
  auto game = folder.start();
  testkit::sign_in(*game);
  SceneObject& o = game->create_object("Menu");
  o.add<myAchivements>();
  for (const char* action :
       {"Welcome", "Precision", "Shooter", "SharpShooter", "Club3", "Club5", "Club8", "Club10", "Sniper"})
    o.send_message(action);
  // Walks the service's own list instead of the action names, so an achievement that no action
  // unlocks fails here.
  for (const AchievementInfo& a : games_services_of(*game).achievements())
    EXPECT_TRUE(games_services_of(*game).progress(a.id).unlocked()) << a.id;
}

TEST(Achievements, Save_RecordsPostsBothRecordsEvenOnAFreshStore) {
  ServicesFolder folder;
  auto game = folder.start();
  testkit::sign_in(*game);
  game->create_object("Records").add<Save_Records>();
  game->step(kFrame);
  GamesServices& s = games_services_of(*game);
  const std::vector<std::string>& log = game->log().lines();
  EXPECT_NE(std::find(log.begin(), log.end(), "GamesServices: lb_score posted 0"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "GamesServices: lb_distance posted 0"), log.end());
  EXPECT_TRUE(s.scores("lb_score").empty());  // 0 is no record: no row
  EXPECT_TRUE(s.scores("lb_distance").empty());
}

TEST(LaunchURL, OpensOnlyHttpAndHttpsLinks) {
  Game game;
  LaunchURL& link = game.create_object("Link").add<LaunchURL>();
  for (const char* url : {"https://example.org/sniper", "http://example.org/a?b=c"}) {
    link.URL = url;
    link.urlLinkOrWeb();
    EXPECT_EQ(game.opened_urls().back(), url);
  }
  // The scheme alone does not decide: an https link with a space in it is refused too, as is an
  // empty one.
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "market://details?id=x", "",
                          "https://x.org/a b", "sh -c 'rm -rf /'"}) {
    link.URL = url;
    link.urlLinkOrWeb();
    // Two is the count left by the accepted links above, so a refused link must not add to the
    // list.
    EXPECT_EQ(game.opened_urls().size(), 2u) << url;
    // rfind with position 0 can match only at the start of the line, so this tests for a prefix.
    EXPECT_EQ(game.log().lines().back().rfind("LaunchURL: refused to open", 0), 0u);
  }
}

}  // namespace
}  // namespace sg
