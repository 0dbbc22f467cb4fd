#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/os_services.hpp"

extern char** environ;

namespace sg {

void DesktopOs::open_url(const std::string& url) {
  // Handed to the desktop's opener as one argument: no shell ever sees it. The opener runs as a
  // grandchild so that it is reaped by the system, not left as a zombie of the game.
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  pid_t child = fork();
  if (child == 0) {
    pid_t pid;
    int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ);
    _exit(rc == 0 ? 0 : 1);
  }
  if (child > 0) {
    int status;
    waitpid(child, &status, 0);
  }
}

}  // namespace sg
