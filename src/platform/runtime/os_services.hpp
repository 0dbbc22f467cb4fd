// What the game asks of the operating system. The game holds one implementation
// (Game::set_os_services); the front ends provide them: the desktop's reaches the desktop, the
// headless one only says what it was asked.
#pragma once

#include <string>

namespace sg {

class OsServices {
 public:
  virtual ~OsServices() = default;
  /// Opens `url` in a browser. The game has already checked it (http or https, no blanks or controls).
  virtual void open_url(const std::string& url) = 0;
};

}  // namespace sg
