/*
 * Drives the sign-in panels and achievement triggers against the games service of a ServicesFolder
 * game, and a link opener against a plain Game. Panel<P> gives a panel class its label and two
 * buttons, and check_panel takes it through a failed sign-in, a good one and a sign-out, comparing
 * a Shown snapshot after each. A sign-in result is read after one step, while a sign-out is
 * checked at once. The achievement tests sign in first, act through components or messages, and
 * then look at the service's scores, progress or log.
 */
#include "services/signin_panels.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/saved_state.hpp"
#include "platform/store/store.hpp"
#include "services/achievements.hpp"
#include "support/services_game.hpp"

namespace sg {
namespace {

using testkit::ServicesFolder;
constexpr float kFrame = 1.0f / 60;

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

template <class P>
void check_panel(const char* name, const Shown& success, const Shown& failure, const Shown& signed_out) {
  SCOPED_TRACE(name);
  ServicesFolder folder;
  auto game = folder.start();
  GamesServices& s = games_services_of(*game);
  Panel<P> p(*game);
  EXPECT_TRUE(s.active());  // activated when created

  // The failure comes first, while nobody is signed in, so the success after it has to turn both
  // buttons round again.
  s.set_reachable(false);
  p.panel.SignIN();
  game->step(kFrame);
  EXPECT_EQ(p.shown(), failure);
  s.set_reachable(true);
  p.panel.SignIN();
  game->step(kFrame);
  EXPECT_EQ(p.shown(), success);
  p.panel.SignOUT();
  EXPECT_FALSE(s.signed_in());
  EXPECT_EQ(p.shown(), signed_out);
}

TEST(SigninPanels, ShowTheirResultsOnTheLabelAndButtons) {
  // On sign-out: Signin changes only its label, Signin_AL shows the sign-in button again (and leaves
  // the sign-out button as it was), the others swap both.
  check_panel<Signin>("Signin", {"Yayy!!", false, true}, {"Not AGAIN!!", true, false},
                      {"SIGNED OUT!!", false, true});
  check_panel<Signin_AL>("Signin_AL", {"Yayy!!", false, true}, {"Not AGAIN!!", true, false},
                         {"SIGNED OUT!!", true, true});
  check_panel<Signin_AL1>("Signin_AL1", {"SIGNED IN... ", false, true}, {"No Internet...Or Something", true, false},
                          {"SIGNED OUT!!", true, false});
  check_panel<GooglePlayGames_r>("GooglePlayGames_r", {"YOU ARE SIGN IN... ", false, true},
                                 {"No Internet", true, false}, {"SIGN IN TO SEE NUDES", true, false});
}

TEST(SigninPanels, signinSartSignsInByItselfWhenCreated) {
  for (bool reachable : {true, false}) {
    ServicesFolder folder;
    auto game = folder.start();
    games_services_of(*game).set_reachable(reachable);
    Label& label = game->create_object("Text").add<Label>();
    SceneObject& o = game->create_object("Start");
    // The sign-in starts by itself once the component comes alive, so the object stays off until
    // myText is set; otherwise the attempt could begin without a label to report to.
    o.set_active(false);
    o.add<signinSart>().myText = label;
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
  // Both panels work on the same service, so the one sign-in through al1 also serves al.
  Panel<Signin_AL1> al1(*game);
  Panel<Signin_AL> al(*game);
  al1.panel.SignIN();
  game->step(kFrame);

  al1.panel.ShowLeaderboards();  // posts "Highscore" before showing the board
  ASSERT_EQ(s.scores("lb_score").size(), 1u);
  EXPECT_EQ(s.scores("lb_score")[0].value, 4321);
  EXPECT_EQ(s.screen(), "leaderboards");
  al1.panel.LeaderboardsPoints();
  EXPECT_EQ(s.scores("lb_distance").at(0).value, 612);
  // The same method name posts differently here: al1 sent the stored distance to lb_distance,
  // while al puts 500 on lb_score beside the 4321 posted earlier.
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

TEST(Achievements, TriggersReportWhatTheirRowSaysInOrder) {
  ServicesFolder folder;
  auto game = folder.start();
  testkit::sign_in(*game);
  GamesServices& s = games_services_of(*game);
  // Marks the end of the log so far, which keeps the lines from signing in out of the comparison.
  size_t from = game->log().lines().size();
  game->create_object("Welcome").add<WelcomeAchivement>();  // reports when created
  std::vector<std::string> lines(game->log().lines().begin() + static_cast<long>(from), game->log().lines().end());
  // One component makes two reports, a full unlock and a partial 5% for ach_sniper, which the
  // service holds as 5 steps.
  EXPECT_EQ(lines, (std::vector<std::string>{"GamesServices: ach_welcome at 100%, unlocked",
                                             "GamesServices: ach_sniper at 5%"}));
  EXPECT_EQ(s.progress("ach_sniper").steps, 5);

  game->create_object("Triggers").add<DAchieve1>();
  game->find("Triggers")->add<DAchieve2>();
  game->find("Triggers")->add<DAchieve3>();
  game->find("Triggers")->add<DAchieve4>();
  game->find("Triggers")->add<presision>();
  game->find("Triggers")->add<shooter>();
  game->find("Triggers")->add<SharpShooter>();
  EXPECT_FALSE(s.progress("ach_club3").unlocked());  // these wait for their first frame
  game->step(kFrame);
  for (const char* id : {"ach_club3", "ach_club5", "ach_club8", "ach_club10", "ach_precision", "ach_shooter",
                         "ach_sharpshooter"})
    EXPECT_TRUE(s.progress(id).unlocked()) << id;
  // The seven triggers above leave this one incomplete; it takes sniperAchive to finish it.
  EXPECT_FALSE(s.progress("ach_sniper").unlocked());
  game->create_object("Sniper").add<sniperAchive>();
  game->step(kFrame);
  EXPECT_TRUE(s.progress("ach_sniper").unlocked());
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
  // Nothing was written to the store, so both records count as 0 and must still be posted rather
  // than skipped.
  game->create_object("Records").add<Save_Records>();
  game->step(kFrame);
  GamesServices& s = games_services_of(*game);
  ASSERT_EQ(s.scores("lb_score").size(), 1u);
  EXPECT_EQ(s.scores("lb_score")[0].value, 0);
  ASSERT_EQ(s.scores("lb_distance").size(), 1u);
  EXPECT_EQ(s.scores("lb_distance")[0].value, 0);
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
