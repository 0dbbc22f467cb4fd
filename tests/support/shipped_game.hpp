// The game folder as it ships, for tests that run its real scenes, templates and input timelines.
#pragma once

#include <filesystem>

#include "platform/runtime/game.hpp"

namespace sg::testkit {

/// The shipped game folder: game/ of the source tree.
inline const std::filesystem::path kShippedGame = std::filesystem::path(SG_SOURCE_DIR) / "game";

/// Options of a game on the shipped folder (its manifest, scenes and assets).
inline Game::Options shipped_game_options() {
  Game::Options o;
  o.game_dir = kShippedGame;
  return o;
}

}  // namespace sg::testkit
