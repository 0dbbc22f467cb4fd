#include "app/os_services.hpp"

namespace sg {

// DesktopOs::open_url is the platform's: desktop_os.cpp, or the browser's in web/web_os.cpp.

void HeadlessOs::open_url(const std::string& url) { log_.log("URL not opened (no desktop): " + url); }

}  // namespace sg
