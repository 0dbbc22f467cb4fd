// The browser's front end is linked into the page's program: nothing is opened, and the page always
// has its canvas (the page itself tells a browser without WebGL 2 apart before the program starts).
#include "app/desktop.hpp"
#include "app/desktop_module.hpp"

namespace sg {

bool desktop_available() { return true; }

int run_desktop(Game& game, const DesktopOptions& options) { return sg_desktop_entry()->run(game, options); }

bool read_png_rgb(const std::filesystem::path& file, int& width, int& height,
                  std::vector<unsigned char>& rgb) {
  return sg_desktop_entry()->read_png_rgb(file.c_str(), width, height, rgb);
}

}  // namespace sg
