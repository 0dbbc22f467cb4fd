// The sign-in panels: one implementation for five classes, which differ only in their texts, the
// fields they carry and the actions they offer (one row each in the table below). Each activates the
// games services when created; sign-in shows its result on a label and swaps the sign-in and sign-out
// buttons.
//
// There is one sign-in state, the service's, and every panel shows it: a panel hears every sign-in
// answer and sign-out, whichever panel asked (the menu's automatic sign-in shows on the menu's
// panel), and on its first frame a panel with buttons shows the state it finds (a player signed in
// before the scene loaded sees "Sign out").
#pragma once

#include <cstdint>
#include <string>

#include "platform/classes/family.hpp"
#include "platform/kits/games/games_services.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// What tells the panel classes apart: one row per class. Read across: the texts it shows, what a
/// sign-out that took effect changes, the fields it has, and the actions it offers.
struct SigninRow {
  const char* name;
  const char* success;         ///< label after a sign-in that worked
  const char* failure;         ///< label after one that failed
  const char* signed_out;      ///< label after a sign-out
  bool out_shows_in;           ///< a sign-out shows the sign-in button again
  bool out_hides_out;          ///< a sign-out hides the sign-out button
  bool buttons;                ///< has SignINButton and SignOUTButton (a sign-in swaps them)
  bool identifiers;            ///< has achieve_r, iachieve_r, leader_r
  bool distance_board;         ///< has leader2_r
  bool signs_in_at_once;       ///< signs in by itself when created
  const char* boards;          ///< the name of its action that shows the leaderboards; null: none
  const char* achievements;    ///< the name of its action that shows the achievements; null: none
  bool posts_highscore_first;  ///< the leaderboards action posts "Highscore" to leader_r first
  int64_t points;              ///< `LeaderboardsPoints` posts this fixed score to leader_r; 0: not
  bool points_distance;        ///< `LeaderboardsPoints` posts "DistanceMax" to leader2_r
};

// clang-format off
inline constexpr SigninRow kSigninPanels[] = {
  {.name = "Signin",            .success = "Yayy!!",              .failure = "Not AGAIN!!",                .signed_out = "SIGNED OUT!!",         .out_shows_in = false, .out_hides_out = false, .buttons = true,  .identifiers = false, .distance_board = false, .signs_in_at_once = false, .boards = "ShowLeaderboards",   .achievements = "ShowAchievements",   .posts_highscore_first = false, .points = 0,   .points_distance = false},
  {.name = "Signin_AL",         .success = "Yayy!!",              .failure = "Not AGAIN!!",                .signed_out = "SIGNED OUT!!",         .out_shows_in = true,  .out_hides_out = false, .buttons = true,  .identifiers = true,  .distance_board = false, .signs_in_at_once = false, .boards = "ShowLeaderboardsiu", .achievements = "ShowAchievementsui", .posts_highscore_first = false, .points = 500, .points_distance = false},
  {.name = "Signin_AL1",        .success = "SIGNED IN... ",       .failure = "No Internet...Or Something", .signed_out = "SIGNED OUT!!",         .out_shows_in = true,  .out_hides_out = true,  .buttons = true,  .identifiers = true,  .distance_board = true,  .signs_in_at_once = false, .boards = "ShowLeaderboardsiu", .achievements = "ShowAchievementsui", .posts_highscore_first = true,  .points = 0,   .points_distance = true},
  {.name = "GooglePlayGames_r", .success = "YOU ARE SIGN IN... ", .failure = "No Internet",                .signed_out = "SIGN IN TO SEE NUDES", .out_shows_in = true,  .out_hides_out = true,  .buttons = true,  .identifiers = false, .distance_board = false, .signs_in_at_once = false, .boards = "LeaderboardsButton", .achievements = "AchievementsButton", .posts_highscore_first = false, .points = 0,   .points_distance = false},
  {.name = "signinSart",        .success = "YOU ARE SIGN IN... ", .failure = "No Internet",                .signed_out = "",                     .out_shows_in = false, .out_hides_out = false, .buttons = false, .identifiers = false, .distance_board = false, .signs_in_at_once = true,  .boards = nullptr,              .achievements = nullptr,              .posts_highscore_first = false, .points = 0,   .points_distance = false},
};
// clang-format on

template <ClassName N>
class SigninPanel : public Component {
  static constexpr const SigninRow& R = row_named(kSigninPanels, N.view());

 public:
  // Configured fields (only those the row has reach scene data). An empty identifier stands for
  // the game data's Welcome, Sniper, score and distance entries.
  SG_FIELDS_BEGIN(SigninPanel);
  SG_FIELD_IF(R.identifiers, std::string, achieve_r);     ///< an achievement to unlock
  SG_FIELD_IF(R.identifiers, std::string, iachieve_r);    ///< an incremental achievement
  SG_FIELD_IF(R.identifiers, std::string, leader_r);      ///< the score leaderboard
  SG_FIELD_IF(R.distance_board, std::string, leader2_r);  ///< the distance leaderboard
  SG_FIELD_IF(R.buttons, Handle<SceneObject>, SignINButton);
  SG_FIELD_IF(R.buttons, Handle<SceneObject>, SignOUTButton);
  SG_FIELD(Handle<Label>, myText);
  SG_FIELDS_END();

  static void describe(ClassBuilder<SigninPanel>& c);
  void on_created();
  /// Shows the service's sign-in state in its buttons (and, when signed in, its label).
  void on_first_frame() requires(R.buttons) {
    if (games_services_of(game()).signed_in())
      shown(SignInEvent::SignedIn);
    else
      show_buttons(true, false);
  }
  void on_destroyed();

  void SignIN();
  void SignOUT();
  void ShowLeaderboards();
  void ShowAchievements();
  /// Reports 100 for `achieve_r`.
  void AUnlock();
  /// Adds 5 steps to `iachieve_r`.
  void iAUnlock();
  void LeaderboardsPoints();

 private:
  void shown(SignInEvent e);
  void show_buttons(bool sign_in, bool sign_out);
  void set_text(const char* text);

  int listener_ = 0;  // its place among the service's sign-in listeners
};

/// A link button: opens `URL` in the browser (http and https only).
class LaunchURL : public Component {
 public:
  SG_FIELDS_BEGIN(LaunchURL);
  SG_FIELD(std::string, URL);
  SG_FIELDS_END();

  static void describe(ClassBuilder<LaunchURL>& c);
  void urlLinkOrWeb();
};

}  // namespace sg
