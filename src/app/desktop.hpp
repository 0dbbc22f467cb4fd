// The desktop front end: a window that plays the game with mouse and keyboard.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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

// The window front end is a module of its own, opened by the first of these calls that needs it
// (see desktop_module.hpp); until then the process has none of its libraries.

/// Whether a window can be opened here: a display, and the front end module loads (it is opened
/// only when there is a display; a line on stderr says why when it does not load).
bool desktop_available();
/// Runs `game` in a window until it quits or the window closes; returns a process exit code (2
/// when no window can be opened).
int run_desktop(Game& game, const DesktopOptions& options);
/// Reads a PNG file (a screenshot) as 8-bit RGB rows from the top, with the front end's image
/// codec; false when the file cannot be read or the front end does not load.
bool read_png_rgb(const std::filesystem::path& file, int& width, int& height,
                  std::vector<unsigned char>& rgb);

}  // namespace sg
