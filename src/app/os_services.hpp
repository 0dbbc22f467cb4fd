// The operating-system services of the two front ends.
#pragma once

#include "platform/base/debug_log.hpp"
#include "platform/runtime/os_services.hpp"

namespace sg {

/// The desktop's: URLs go to the desktop's opener.
class DesktopOs : public OsServices {
 public:
  void open_url(const std::string& url) override;
};

/// A headless run's: nothing leaves the process; each request is a line of the debug log.
class HeadlessOs : public OsServices {
 public:
  explicit HeadlessOs(DebugLog& log) : log_(log) {}
  void open_url(const std::string& url) override;

 private:
  DebugLog& log_;
};

}  // namespace sg
