/*
 * Turns an achievement's role into the service's identifier and reports progress on it, for the
 * trigger classes and the menu actions alike. Both go through report_achievement, which looks the
 * identifier up on each call, so nothing here keeps state of its own. Save_Records talks to the
 * service directly instead, with leaderboard identifiers and values read from the store.
 */
#include "services/achievements.hpp"

#include "core/saved_state.hpp"
#include "platform/kits/games/games_services.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

void report_achievement(Game& game, const char* role, double percent) {
  GamesServices& s = games_services_of(game);
  std::string id = s.achievement_id(role);
  // A role the game data lacks ends here with a log line, so no report goes out under an empty
  // identifier.
  if (id.empty()) {
    game.log().log(std::string("GamesServices: the game data names no achievement for \"") + role + "\"");
    return;
  }
  s.report_progress(id, percent);
}

SG_FAMILY(AchievementTrigger, kAchievementTriggers);

void myAchivements::describe(ClassBuilder<myAchivements>& c) {
  c.action("Welcome", &myAchivements::Welcome)
      .action("Precision", &myAchivements::Precision)
      .action("Shooter", &myAchivements::Shooter)
      .action("SharpShooter", &myAchivements::SharpShooter)
      .action("Club3", &myAchivements::Club3)
      .action("Club5", &myAchivements::Club5)
      .action("Club8", &myAchivements::Club8)
      .action("Club10", &myAchivements::Club10)
      .action("Sniper", &myAchivements::Sniper);
}
SG_COMPONENT(myAchivements);

void myAchivements::Welcome() { report_achievement(game(), "Welcome", 100); }
void myAchivements::Precision() { report_achievement(game(), "Precision", 100); }
void myAchivements::Shooter() { report_achievement(game(), "Shooter", 100); }
void myAchivements::SharpShooter() { report_achievement(game(), "SharpShooter", 100); }
void myAchivements::Club3() { report_achievement(game(), "Club3", 100); }
void myAchivements::Club5() { report_achievement(game(), "Club5", 100); }
void myAchivements::Club8() { report_achievement(game(), "Club8", 100); }
void myAchivements::Club10() { report_achievement(game(), "Club10", 100); }
void myAchivements::Sniper() { report_achievement(game(), "Sniper", 100); }

SG_COMPONENT(Save_Records);

void Save_Records::on_first_frame() {
  GamesServices& s = games_services_of(game());
  // Both records are read at this moment, so a value stored after this component's first frame is
  // not posted by it.
  s.report_score(read_key(game().store(), keys::Highscore), s.leaderboard_id("score"));
  s.report_score(read_key(game().store(), keys::DistanceMax), s.leaderboard_id("distance"));
}

}  // namespace sg
