// The desktop front end: a window that plays the game with mouse and keyboard.
#pragma once

#include <functional>
#include <string>

namespace sg {

class Game;

struct DesktopOptions {
  int width = 1280, height = 720;  ///< window size, pixels
  std::string screenshot;          ///< save what the window shows to this PNG after `frames` frames
  int frames = 0;                  ///< stop after this many frames (0 = until closed)
  bool gyro_mode = false;          ///< start with mouse movement tilting the phone (G toggles)
  bool mute = false;               ///< no sound output
  bool fixed_step = false;         ///< step the game by 1/target frame rate instead of the clock
  bool hidden = false;             ///< no visible window (tests and screenshots); still draws
  /// Called after each frame is stepped (the runner prints its report there); false ends the run
  /// once that frame is drawn, with the screenshot taken.
  std::function<bool()> after_step;
};

/// Whether a window can be opened here (a display, and the front end compiled in).
bool desktop_available();
/// Runs `game` in a window until it quits or the window closes; returns a process exit code.
int run_desktop(Game& game, const DesktopOptions& options);

}  // namespace sg
