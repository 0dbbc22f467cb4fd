// Draws a game's frame record (3D passes, then the UI, then the GUI pass) with OpenGL 3.3 core,
// using shaders that stay within the language of OpenGL ES 3.0. Renders into its own framebuffer,
// so a screenshot reads the same pixels whether or not the window is visible.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/presentation/assets.hpp"

namespace sg {

class Game;

class GlRenderer {
 public:
  GlRenderer();
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  /// Compiles the shaders; false (with `error`) when the context cannot run them.
  bool init(std::string& error);
  /// Draws the game's current frame record at `width` x `height` pixels into the framebuffer.
  void draw(Game& game, int width, int height);
  /// Copies the frame to the window's back buffer.
  void blit_to_window(int width, int height);
  /// Saves the last frame as a PNG file; false when it cannot be written.
  bool save_png(const std::filesystem::path& file);
  /// Frame pixels (RGBA, top row first) of the last frame.
  std::vector<uint8_t> read_pixels(int& width, int& height);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sg
