#include "app/gl_driver.hpp"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <string_view>
#include <vector>

namespace sg {

namespace {

/// A driver module: Mesa installs them as dri/NAME_dri.so.
bool is_gl_driver(std::string_view path) {
  return path.find("/dri/") != std::string_view::npos || path.ends_with("_dri.so");
}

}  // namespace

int keep_gl_driver_loaded() {
  std::vector<std::string> drivers;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        if (info->dlpi_name && is_gl_driver(info->dlpi_name))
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
