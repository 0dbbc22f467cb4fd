// What the window front end module offers the program that loads it. The window, OpenGL, sound
// output and image codecs live in that module (sniper-desktop.so, next to the program), so a
// headless run never loads their libraries: the program opens the module only when a window is
// wanted (app/desktop_loader.cpp). The module resolves the engine's symbols against the program,
// which exports them.
#pragma once

#include <vector>

#include "app/desktop.hpp"

namespace sg {

/// The module's entry points, returned by `sg_desktop_entry`.
struct DesktopEntry {
  int version;  ///< kDesktopEntryVersion of the module's build
  int (*run)(Game& game, const DesktopOptions& options);
  bool (*read_png_rgb)(const char* file, int& width, int& height, std::vector<unsigned char>& rgb);
};

/// Bumped when DesktopEntry changes: a module of another build is refused, not called.
inline constexpr int kDesktopEntryVersion = 1;
/// The module's file name, looked for next to the program first.
inline constexpr const char* kDesktopModuleFile = "sniper-desktop.so";
/// The name of the module's entry function.
inline constexpr const char* kDesktopEntrySymbol = "sg_desktop_entry";

}  // namespace sg

extern "C" const sg::DesktopEntry* sg_desktop_entry();
