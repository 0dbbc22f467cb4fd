// Opens the window front end module on first use (see desktop_module.hpp): a headless run never
// calls here, so it maps none of the window, GL, sound or image libraries.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/desktop_module.hpp"
#include "app/module_loader.hpp"

namespace sg {

namespace {

struct LoadedModule {
  const DesktopEntry* entry = nullptr;
  std::string error;  // why it did not load
};

LoadedModule load_module() {
  LoadedModule m;
#ifdef SG_DESKTOP_MODULE
  const char* built_at = SG_DESKTOP_MODULE;
#else
  const char* built_at = nullptr;
#endif
  std::string error;
  void* found = open_module(kDesktopModuleFile, built_at, kDesktopEntrySymbol, error);
  if (!found) {
    m.error = "the window front end: " + error;
    return m;
  }
  using EntryFn = const DesktopEntry* (*)();
  const DesktopEntry* entry = reinterpret_cast<EntryFn>(found)();
  if (!entry || entry->version != kDesktopEntryVersion) {
    m.error = std::string(kDesktopModuleFile) + " is not this build's window front end (entry " +
              kDesktopEntrySymbol + " of another version)";
    return m;
  }
  m.entry = entry;
  return m;
}

/// The module, opened on the first call (thread-safe, once).
const LoadedModule& module() {
  static const LoadedModule m = load_module();
  return m;
}

bool display_here() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && std::string(driver) == "offscreen") return true;
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

}  // namespace

bool desktop_available() {
  if (!display_here()) return false;
  const LoadedModule& m = module();
  if (!m.entry) {
    static const bool said = (std::fprintf(stderr, "desktop: %s\n", m.error.c_str()), true);
    (void)said;
  }
  return m.entry != nullptr;
}

int run_desktop(Game& game, const DesktopOptions& options) {
  const LoadedModule& m = module();
  if (!m.entry) {
    std::fprintf(stderr, "desktop: %s\n", m.error.c_str());
    return 2;
  }
  return m.entry->run(game, options);
}

bool read_png_rgb(const std::filesystem::path& file, int& width, int& height,
                  std::vector<unsigned char>& rgb) {
  const LoadedModule& m = module();
  return m.entry && m.entry->read_png_rgb(file.c_str(), width, height, rgb);
}

}  // namespace sg
