// Stand-in until the window front end lands: no window can be opened.
#include "app/desktop.hpp"

namespace sg {

bool desktop_available() { return false; }
int run_desktop(Game&, const DesktopOptions&) { return 2; }

}  // namespace sg
