// Opens the window front end module on first use (see desktop_module.hpp): a headless run never
// calls here, so it maps none of the window, GL, sound or image libraries.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/desktop_module.hpp"

namespace sg {

namespace {

struct LoadedModule {
  const DesktopEntry* entry = nullptr;
  std::string error;  // why it did not load
};

/// The places the module is looked for: next to the program, then where the build put it.
std::vector<std::filesystem::path> module_candidates() {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) out.push_back(self.parent_path() / kDesktopModuleFile);
#ifdef SG_DESKTOP_MODULE
  out.emplace_back(SG_DESKTOP_MODULE);
#endif
  return out;
}

LoadedModule load_module() {
  LoadedModule m;
  for (const std::filesystem::path& file : module_candidates()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    // Never closed: the sound thread and the GL driver's own memory stay with it to the end.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      m.error = why ? why : ("cannot open " + file.string());
      return m;
    }
    using EntryFn = const DesktopEntry* (*)();
    auto fn = reinterpret_cast<EntryFn>(dlsym(handle, kDesktopEntrySymbol));
    const DesktopEntry* entry = fn ? fn() : nullptr;
    if (!entry || entry->version != kDesktopEntryVersion) {
      m.error = file.string() + " is not this build's window front end (entry " + kDesktopEntrySymbol +
                (entry ? " of another version)" : " missing)");
      return m;
    }
    m.entry = entry;
    return m;
  }
  m.error = std::string("the window front end (") + kDesktopModuleFile + ") is not next to the program";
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
