/*
 * Drives the sign-in panels from one template, whose table row picks the texts, buttons and action
 * names, and adds a button that opens a link. A panel sends its request to the shared games
 * service, and the outcome comes back through the sign_in_events listener, which calls shown. That
 * listener is added in on_created and removed in on_destroyed, so the two must stay paired. The
 * leaderboard and achievement actions go straight to the service, with identifiers from the
 * panel's own fields or the game data.
 */
#include "services/signin_panels.hpp"

#include "core/saved_state.hpp"
#include "platform/kits/games/games_services.hpp"
#include "platform/runtime/game.hpp"

namespace sg {
namespace {

/// Steps `iAUnlock` adds.
constexpr int kIncrementSteps = 5;

// The fallback is worked out before the call, so the game data is looked up even when the panel
// has its own identifier.
std::string or_default(const std::string& configured, std::string fallback) {
  return configured.empty() ? std::move(fallback) : configured;
}

}  // namespace

template <ClassName N>
[[gnu::used]] void SigninPanel<N>::describe(ClassBuilder<SigninPanel>& c) {
  if constexpr (R.buttons) c.action("SignIN", &SigninPanel::SignIN).action("SignOUT", &SigninPanel::SignOUT);
  // The row supplies the name the action is bound under: the same method is "ShowLeaderboardsiu"
  // on Signin_AL and "LeaderboardsButton" on GooglePlayGames_r.
  if (R.boards) c.action(R.boards, &SigninPanel::ShowLeaderboards);
  if (R.achievements) c.action(R.achievements, &SigninPanel::ShowAchievements);
  if constexpr (R.identifiers)
    c.action("AUnlock", &SigninPanel::AUnlock).action("iAUnlock", &SigninPanel::iAUnlock);
  if (R.points || R.points_distance) c.action("LeaderboardsPoints", &SigninPanel::LeaderboardsPoints);
}

template <ClassName N>
[[gnu::used]] void SigninPanel<N>::on_created() {
  GamesServices& s = games_services_of(game());
  s.activate();
  // The service outlives every panel; the handle reads empty once this one is gone.
  Handle<SigninPanel> self(this);
  listener_ = s.sign_in_events.add([self](SignInEvent e) {
    if (self) self->shown(e);
  });
  // Comes after the listener is added, or an answer given at once would miss this panel.
  if constexpr (R.signs_in_at_once) SignIN();
}

template <ClassName N>
[[gnu::used]] void SigninPanel<N>::on_destroyed() {
  // Left in place, the entry would stay in the service's list for good, doing nothing because its
  // handle is empty.
  games_services_of(game()).sign_in_events.remove(listener_);
}

template <ClassName N>
[[gnu::used]] void SigninPanel<N>::set_text(const char* text) {
  if (myText) myText->text = text;
}

template <ClassName N>
[[gnu::used]] void SigninPanel<N>::show_buttons(bool sign_in, bool sign_out) {
  // Each button is tested by itself, so a scene may set just one of them.
  if (SignINButton) SignINButton->set_active(sign_in);
  if (SignOUTButton) SignOUTButton->set_active(sign_out);
}

template <ClassName N>
[[gnu::used]] void SigninPanel<N>::SignIN() {
  games_services_of(game()).authenticate({});  // the answer reaches every panel (shown)
}

template <ClassName N>
[[gnu::used]] void SigninPanel<N>::shown(SignInEvent e) {
  switch (e) {
    case SignInEvent::SignedIn:
    case SignInEvent::Failed: {
      bool ok = e == SignInEvent::SignedIn;
      set_text(ok ? R.success : R.failure);
      if constexpr (R.buttons) show_buttons(!ok, ok);
      break;
    }
    case SignInEvent::SignedOut:
      set_text(R.signed_out);
      // The two flags are independent: on a sign-out Signin_AL brings back the sign-in button but
      // leaves the sign-out button as it is, and Signin changes neither.
      if (R.out_shows_in && SignINButton) SignINButton->set_active(true);
      if (R.out_hides_out && SignOUTButton) SignOUTButton->set_active(false);
      break;
  }
}

template <ClassName N>
[[gnu::used]] void SigninPanel<N>::SignOUT() {
  // A sign-out that takes effect is told to every panel; one that does not changes nothing.
  games_services_of(game()).sign_out();
}

template <ClassName N>
[[gnu::used]] void SigninPanel<N>::ShowLeaderboards() {
  GamesServices& s = games_services_of(game());
  // The stored record is sent before the boards are opened; Signin_AL1 is the one row that asks
  // for this.
  if constexpr (R.posts_highscore_first)
    s.report_score(read_key(game().store(), keys::Highscore),
                   or_default(leader_r, s.leaderboard_id("score")));
  s.show_leaderboards();
}

template <ClassName N>
[[gnu::used]] void SigninPanel<N>::ShowAchievements() {
  games_services_of(game()).show_achievements();
}

template <ClassName N>
[[gnu::used]] void SigninPanel<N>::AUnlock() {
  GamesServices& s = games_services_of(game());
  s.report_progress(or_default(achieve_r, s.achievement_id("Welcome")), 100.0);
}

template <ClassName N>
[[gnu::used]] void SigninPanel<N>::iAUnlock() {
  GamesServices& s = games_services_of(game());
  s.increment(or_default(iachieve_r, s.achievement_id("Sniper")), kIncrementSteps);
}

template <ClassName N>
[[gnu::used]] void SigninPanel<N>::LeaderboardsPoints() {
  GamesServices& s = games_services_of(game());
  // The number is both switch and score: Signin_AL posts 500, while Signin_AL1 has 0 here and
  // posts the stored distance below.
  if (R.points) s.report_score(R.points, or_default(leader_r, s.leaderboard_id("score")));
  if (R.points_distance)
    s.report_score(read_key(game().store(), keys::DistanceMax),
                   or_default(leader2_r, s.leaderboard_id("distance")));
}

SG_FAMILY(SigninPanel, kSigninPanels);

void LaunchURL::describe(ClassBuilder<LaunchURL>& c) { c.action("urlLinkOrWeb", &LaunchURL::urlLinkOrWeb); }
SG_COMPONENT(LaunchURL);

void LaunchURL::urlLinkOrWeb() {
  // A false result means the address was refused; the log line quotes at most its first 200
  // characters.
  if (!game().open_url(URL))
    game().log().log("LaunchURL: refused to open \"" + URL.substr(0, 200) +
                     "\" (only http and https links open)");
}

}  // namespace sg
