// The browser's operating-system services: a link opens in a new tab of the browser.
#include <emscripten.h>

#include "app/os_services.hpp"

// The address is handed over as a string, never as code; the new tab gets no hold on the game's.
// In Node (the command line) there is no window: nothing opens.
// The formatter would split JavaScript's operators: it keeps off the JavaScript.
// clang-format off
EM_JS(void, sg_web_open_url, (const char* url), {
  if (typeof window == 'object') window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
});
// clang-format on

namespace sg {

void DesktopOs::open_url(const std::string& url) { sg_web_open_url(url.c_str()); }

}  // namespace sg
