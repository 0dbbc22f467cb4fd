// A game folder for the scene-changing tests: a menu, level select, four levels and their loading
// scenes, a scene named "1" (each an empty scene with one root object named after it), and a scene
// that fails to read.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/runtime/game.hpp"
#include "support/frames.hpp"
#include "support/temp_game.hpp"

namespace sg::testkit {

struct FlowGame {
  TempGame folder;
  std::unique_ptr<Game> g;

  explicit FlowGame(const std::string& name, const std::string& first = "Menu") : folder(name) {
    folder.write("manifest.json",
                 R"({"scenes": ["Menu", "Select", "L_1", "L_2", "L_3", "L_4", "Load1", "Load2",
                                     "Load3", "LoadingS4", "retry", "Broken", "1"], "start": "Menu"})");
    for (const char* s :
         {"Menu", "Select", "L_1", "L_2", "L_3", "L_4", "Load1", "Load2", "Load3", "LoadingS4", "retry", "1"})
      scene(s, std::string(R"({"objects": [{"name": ")") + s + R"(Root"}]})");
    scene("Broken", R"({"objects": [)");
    Game::Options o;
    o.game_dir = folder.dir;
    g = std::make_unique<Game>(o);
    EXPECT_TRUE(g->open_scene(first));
  }
  void scene(const std::string& name, const std::string& text) {
    folder.write("scenes/" + name + ".json", text);
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) g->step(kFrame);
  }
  /// Steps until the scene is `name` (at most `limit` frames); the frames it took, or -1.
  int steps_until_scene(const std::string& name, int limit = 600) {
    for (int i = 1; i <= limit; ++i) {
      g->step(kFrame);
      if (g->scene_name() == name) return i;
    }
    return -1;
  }
  /// One frame in which `key` goes down, then one in which it comes up.
  void tap(const std::string& key) {
    g->input_source = [key](Game& game) { game.input().press_key(key); };
    g->step(kFrame);
    g->input_source = [key](Game& game) { game.input().release_key(key); };
    g->step(kFrame);
    g->input_source = nullptr;
  }
  /// One frame in which Escape (the back key) goes down.
  void escape() {
    g->input_source = [](Game& game) { game.input().press_key("Escape"); };
    g->step(kFrame);
    g->input_source = nullptr;
  }
  bool logged(const std::string& line) const {
    for (const auto& l : g->log().lines())
      if (l == line) return true;
    return false;
  }
};

}  // namespace sg::testkit
