/*
 * Runs the sign-in panels through one template, where `if constexpr` tests on the row decide what
 * each class registers and does, plus a button that opens a link. Creation activates the games
 * services, and SignIN hands them a callback that leads to `signed_in`, which sets the label and
 * swaps the buttons. SignOUT acts at once and then asks the service whether it worked, since the
 * panel keeps no signed-in flag of its own. The score, achievement and screen actions go straight
 * to the services without looking at the sign-in result.
 */
#include "services/signin_panels.hpp"

#include "core/saved_state.hpp"
#include "platform/kits/games/games_services.hpp"
#include "platform/runtime/game.hpp"

namespace sg {
namespace {

/// Steps `iAUnlock` adds.
constexpr int kIncrementSteps = 5;
/// The fixed score `Signin_AL.LeaderboardsPoints` posts.
constexpr int64_t kFixedPoints = 500;

// The caller builds `fallback` before the call, so the game data's entry is looked up even when
// the field is configured.
std::string or_default(const std::string& configured, std::string fallback) {
  return configured.empty() ? std::move(fallback) : configured;
}

}  // namespace

// Registers just what the row offers: kSigninSartRow has no buttons, screens, identifiers or
// points, so it ends up with no action.
template <const SigninRow& R>
void SigninPanel<R>::describe(ClassBuilder<SigninPanel>& c) {
  if constexpr (R.buttons) c.action("SignIN", &SigninPanel::SignIN).action("SignOUT", &SigninPanel::SignOUT);
  if constexpr (R.screens == ScreenActions::Plain)
    c.action("ShowLeaderboards", &SigninPanel::ShowLeaderboards)
        .action("ShowAchievements", &SigninPanel::ShowAchievements);
  // The same two methods carry other action names in each kind of row, so these strings must stay
  // as they are for whatever calls them by name.
  if constexpr (R.screens == ScreenActions::Ui)
    c.action("ShowLeaderboardsiu", &SigninPanel::ShowLeaderboards)
        .action("ShowAchievementsui", &SigninPanel::ShowAchievements);
  if constexpr (R.screens == ScreenActions::Buttons)
    c.action("LeaderboardsButton", &SigninPanel::ShowLeaderboards)
        .action("AchievementsButton", &SigninPanel::ShowAchievements);
  if constexpr (R.identifiers)
    c.action("AUnlock", &SigninPanel::AUnlock).action("iAUnlock", &SigninPanel::iAUnlock);
  if constexpr (R.points != PointsPost::None) c.action("LeaderboardsPoints", &SigninPanel::LeaderboardsPoints);
}

template <const SigninRow& R>
void SigninPanel<R>::on_created() {
  games_services_of(game()).activate();
  // Comes after `activate`, so that the services are active before the first authentication is
  // asked for.
  if constexpr (R.signs_in_at_once) SignIN();
}

template <const SigninRow& R>
void SigninPanel<R>::set_text(const char* text) {
  if (myText) myText->text = text;
}

template <const SigninRow& R>
void SigninPanel<R>::show_buttons(bool sign_in, bool sign_out) {
  if (SignINButton) SignINButton->set_active(sign_in);
  if (SignOUTButton) SignOUTButton->set_active(sign_out);
}

template <const SigninRow& R>
void SigninPanel<R>::SignIN() {
  // The answer comes on a later frame: the panel may be gone by then.
  Handle<SigninPanel> self(this);
  games_services_of(game()).authenticate([self](bool ok) {
    if (self) self->signed_in(ok);
  });
}

// Success hides the sign-in button and shows the sign-out one; failure does the reverse, so the
// player can try again.
template <const SigninRow& R>
void SigninPanel<R>::signed_in(bool ok) {
  set_text(ok ? R.success : R.failure);
  if constexpr (R.buttons) show_buttons(!ok, ok);
}

template <const SigninRow& R>
void SigninPanel<R>::SignOUT() {
  GamesServices& s = games_services_of(game());
  s.sign_out();
  if (s.signed_in()) return;  // it did not take effect: nothing changes
  if constexpr (R.sign_out != SignOutShows::Nothing) set_text(R.signed_out);
  // This case leaves the sign-out button as it was, while BothButtons also hides it; LabelOnly
  // touches neither.
  if constexpr (R.sign_out == SignOutShows::SignInButton) {
    if (SignINButton) SignINButton->set_active(true);
  }
  if constexpr (R.sign_out == SignOutShows::BothButtons) show_buttons(true, false);
}

template <const SigninRow& R>
void SigninPanel<R>::ShowLeaderboards() {
  GamesServices& s = games_services_of(game());
  // The score goes out before the screen is asked for. An empty `leader_r` falls back to the
  // "score" entry.
  if constexpr (R.posts_highscore_first)
    s.report_score(read_key(game().store(), keys::Highscore), or_default(leader_r, s.leaderboard_id("score")));
  s.show_leaderboards();
}

template <const SigninRow& R>
void SigninPanel<R>::ShowAchievements() {
  games_services_of(game()).show_achievements();
}

template <const SigninRow& R>
void SigninPanel<R>::AUnlock() {
  GamesServices& s = games_services_of(game());
  s.report_progress(or_default(achieve_r, s.achievement_id("Welcome")), 100.0);
}

template <const SigninRow& R>
void SigninPanel<R>::iAUnlock() {
  GamesServices& s = games_services_of(game());
  s.increment(or_default(iachieve_r, s.achievement_id("Sniper")), kIncrementSteps);
}

template <const SigninRow& R>
void SigninPanel<R>::LeaderboardsPoints() {
  GamesServices& s = games_services_of(game());
  // Fixed500 posts the same 500 on every call, whereas DistanceMax reads the saved value afresh. A
  // row that chooses DistanceMax also needs `distance_board`, which gives it `leader2_r`.
  if constexpr (R.points == PointsPost::Fixed500)
    s.report_score(kFixedPoints, or_default(leader_r, s.leaderboard_id("score")));
  if constexpr (R.points == PointsPost::DistanceMax)
    s.report_score(read_key(game().store(), keys::DistanceMax), or_default(leader2_r, s.leaderboard_id("distance")));
}

SG_FAMILY_COMPONENT(Signin, SigninPanel, kSigninRow);
SG_FAMILY_COMPONENT(Signin_AL, SigninPanel, kSigninALRow);
SG_FAMILY_COMPONENT(Signin_AL1, SigninPanel, kSigninAL1Row);
SG_FAMILY_COMPONENT(GooglePlayGames_r, SigninPanel, kGooglePlayGamesRow);
SG_FAMILY_COMPONENT(signinSart, SigninPanel, kSigninSartRow);

void LaunchURL::describe(ClassBuilder<LaunchURL>& c) {
  c.action("urlLinkOrWeb", &LaunchURL::urlLinkOrWeb);
}
SG_COMPONENT(LaunchURL);

// The log line carries at most the first 200 characters of the link; a shorter one appears whole.
void LaunchURL::urlLinkOrWeb() {
  if (!game().open_url(URL))
    game().log().log("LaunchURL: refused to open \"" + URL.substr(0, 200) + "\" (only http and https links open)");
}

}  // namespace sg
