/*
 * Keeps one shared flag so that the first ending counts until the level is started or reopened.
 */
#include "flow/level_state.hpp"

#include "platform/runtime/game.hpp"

namespace sg {

void start_level(Game& game) { game.shared<LevelState>().over = false; }

bool level_over(Game& game) { return game.shared<LevelState>().over; }

bool end_level(const Component& by, bool won, const std::string& why) {
  Game& game = by.game();
  LevelState& level = game.shared<LevelState>();
  if (level.over) return false;
  // Set before the listeners run, so one that ends the level again gets false.
  level.over = true;
  if (auto& heard = game.shared<LevelOutcomeEvents>().ended) heard(by, won, why);
  return true;
}

void reopen_level(Game& game) { game.shared<LevelState>().over = false; }

}  // namespace sg
