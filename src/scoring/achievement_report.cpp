/*
 * Resolves the role name to an achievement id from the game data and sends 100 under it; an empty
 * id ends the call first.
 */
#include "scoring/achievement_report.hpp"

#include <string>

#include "platform/kits/games/games_services.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

void report_precision(Game& game) {
  GamesServices& s = games_services_of(game);
  const std::string id = s.achievement_id("Precision");
  if (id.empty()) {
    game.log().log("GamesServices: the game data names no achievement for \"Precision\"");
    return;
  }
  s.report_progress(id, 100);
}

}  // namespace sg
