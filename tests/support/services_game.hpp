// A game whose store and games-services file live in a temporary folder (kept across "restarts"
// of the game within one test), with the game's own achievements and leaderboards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/kits/games/games_services.hpp"
#include "platform/runtime/game.hpp"
#include "support/shipped_game.hpp"

namespace sg::testkit {

struct ServicesFolder {
  std::filesystem::path dir;
  ServicesFolder() {
    dir = std::filesystem::temp_directory_path() /
          ("sg_services_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  ~ServicesFolder() { std::filesystem::remove_all(dir); }
  ServicesFolder(const ServicesFolder&) = delete;
  ServicesFolder& operator=(const ServicesFolder&) = delete;

  std::filesystem::path services_file() const { return dir / "games_services.sqlite"; }

  /// A fresh game on this folder's store (a restart, when one came before).
  std::unique_ptr<Game> start() const {
    Game::Options o;
    o.store_path = (dir / "store.sqlite").string();
    auto game = std::make_unique<Game>(o);
    GamesServices& s = games_services_of(*game);
    EXPECT_TRUE(s.load_catalogue(kShippedGame / "games_services.json"));
    return game;
  }
};

/// Signs in and runs the frame that delivers the answer.
inline void sign_in(Game& game) {
  games_services_of(game).authenticate({});
  game.step(1.0f / 60);
}

}  // namespace sg::testkit
