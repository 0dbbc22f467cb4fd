// The sign-in panels: one implementation for five classes, which differ only in their texts, the
// fields they carry and the actions they offer (one row each below). Each activates the games
// services when created; sign-in shows its result on a label and swaps the sign-in and sign-out
// buttons.
#pragma once

#include <string>

#include "platform/presentation/ui.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// What a panel does after a sign-out that took effect.
enum class SignOutShows { LabelOnly, SignInButton, BothButtons, Nothing };
/// Which pair of screen actions a panel offers.
enum class ScreenActions { None, Plain, Ui, Buttons };
/// What `LeaderboardsPoints` posts.
enum class PointsPost { None, Fixed500, DistanceMax };

/// One row per panel class.
struct SigninRow {
  const char* success;     ///< label after a sign-in that worked
  const char* failure;     ///< label after one that failed
  const char* signed_out;  ///< label after a sign-out ("" for none)
  SignOutShows sign_out;
  bool buttons;           ///< has SignINButton and SignOUTButton
  bool identifiers;       ///< has achieve_r, iachieve_r, leader_r
  bool distance_board;    ///< has leader2_r
  bool signs_in_at_once;  ///< signs in by itself when created
  ScreenActions screens;
  bool posts_highscore_first;  ///< the leaderboard screen action posts "Highscore" to leader_r first
  PointsPost points;
};

inline constexpr SigninRow kSigninRow{"Yayy!!", "Not AGAIN!!", "SIGNED OUT!!", SignOutShows::LabelOnly,
                                      true, false, false, false, ScreenActions::Plain, false, PointsPost::None};
inline constexpr SigninRow kSigninALRow{"Yayy!!", "Not AGAIN!!", "SIGNED OUT!!", SignOutShows::SignInButton,
                                        true, true, false, false, ScreenActions::Ui, false, PointsPost::Fixed500};
inline constexpr SigninRow kSigninAL1Row{"SIGNED IN... ", "No Internet...Or Something", "SIGNED OUT!!",
                                         SignOutShows::BothButtons, true, true, true, false, ScreenActions::Ui,
                                         true, PointsPost::DistanceMax};
inline constexpr SigninRow kGooglePlayGamesRow{"YOU ARE SIGN IN... ", "No Internet", "SIGN IN TO SEE NUDES",
                                               SignOutShows::BothButtons, true, false, false, false,
                                               ScreenActions::Buttons, false, PointsPost::None};
inline constexpr SigninRow kSigninSartRow{"YOU ARE SIGN IN... ", "No Internet", "", SignOutShows::Nothing,
                                          false, false, false, true, ScreenActions::None, false,
                                          PointsPost::None};

template <const SigninRow& R>
class SigninPanel : public Component {
 public:
  // Configured fields (only those the row has reach scene data). An empty identifier stands for
  // the game data's Welcome, Sniper, score and distance entries.
  SG_FIELDS_BEGIN(SigninPanel);
  SG_FIELD_IF(R.identifiers, std::string, achieve_r);   ///< an achievement to unlock
  SG_FIELD_IF(R.identifiers, std::string, iachieve_r);  ///< an incremental achievement
  SG_FIELD_IF(R.identifiers, std::string, leader_r);    ///< the score leaderboard
  SG_FIELD_IF(R.distance_board, std::string, leader2_r);  ///< the distance leaderboard
  SG_FIELD_IF(R.buttons, Handle<SceneObject>, SignINButton);
  SG_FIELD_IF(R.buttons, Handle<SceneObject>, SignOUTButton);
  SG_FIELD(Handle<Label>, myText);
  SG_FIELDS_END();

  static void describe(ClassBuilder<SigninPanel>& c);
  void on_created();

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
  void signed_in(bool ok);
  void show_buttons(bool sign_in, bool sign_out);
  void set_text(const char* text);
};

using Signin = SigninPanel<kSigninRow>;
using Signin_AL = SigninPanel<kSigninALRow>;
using Signin_AL1 = SigninPanel<kSigninAL1Row>;
using GooglePlayGames_r = SigninPanel<kGooglePlayGamesRow>;
using signinSart = SigninPanel<kSigninSartRow>;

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
