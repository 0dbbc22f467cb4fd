#include "app/gl_driver.hpp"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

namespace sg {

int keep_gl_driver_loaded() {
  std::vector<std::string> drivers;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        // Every module but the program itself (whose name is empty): the driver, and the libraries
        // it brought in, which keep blocks of their own (seen: a window of the menu chain under load).
        if (info->dlpi_name && *info->dlpi_name)
          static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name);
        return 0;
      },
      &drivers);
  int pinned = 0;
  for (const std::string& path : drivers) {
    // NOLOAD: only the module already there gains NODELETE; the extra reference is never dropped.
    if (dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) ++pinned;
  }
  return pinned;
}

}  // namespace sg
