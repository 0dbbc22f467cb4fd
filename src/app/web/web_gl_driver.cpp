// The browser's GL is WebGL 2, inside the page: there is no driver library to keep loaded.
#include "app/gl_driver.hpp"

namespace sg {

int keep_gl_driver_loaded() { return 0; }

}  // namespace sg
