// The window front end is a module the program opens only for a window: a headless run maps none
// of the window, GL, sound or image libraries, even where a window could open. The program itself
// links none of them, nor the network libraries (the clock opens libcurl when it first asks, and
// `serve-clock` its server module).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.hpp"
#include "app/desktop.hpp"
#include "support/shipped_game.hpp"

namespace sg {
namespace {

/// Files of the front end's stack, as they appear in /proc/self/maps.
constexpr const char* kFrontEndLibraries[] = {
    "sniper-desktop.so", "libSDL2",  "libGL.", "libGLX", "libEGL",  "libepoxy", "libX11", "libxcb",
    "libasound",         "libpulse", "libstb", "libpng", "libjpeg", "_dri.so"};

/// The front end's libraries this process has mapped.
std::vector<std::string> front_end_libraries_mapped() {
  std::vector<std::string> found;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    std::string file = line.substr(slash);
    std::string base = std::filesystem::path(file).filename().string();
    for (const char* lib : kFrontEndLibraries)
      if (base.find(lib) != std::string::npos && std::find(found.begin(), found.end(), base) == found.end())
        found.push_back(base);
  }
  return found;
}

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += (s.empty() ? "" : ", ") + x;
  return s;
}

TEST(DesktopLoader, HeadlessRunsMapNoFrontEndLibrary) {
  if (!std::getenv("SG_LOADER_CHILD")) {
    // In a fresh process: another test of this program may have opened a window already.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string cmd =
        "SG_LOADER_CHILD=1 '" + self + "' --gtest_filter=DesktopLoader.HeadlessRunsMapNoFrontEndLibrary";
    int rc = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << "the test in a fresh process failed: " << rc;
    return;
  }
  // A window could open here (SDL's offscreen driver), so only the command decides.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_EQ(joined(front_end_libraries_mapped()), "") << "linked into the program";
  const std::string game = sg::testkit::kShippedGame.string();
  for (std::vector<std::string> args : {std::vector<std::string>{"run", "--game", game, "--frames", "30"},
                                        {"play", "--headless", "--game", game, "--frames", "30"},
                                        {"check", "--game", game}}) {
    std::ostringstream out, err;
    EXPECT_EQ(run_cli(args, out, err), 0) << args[0] << ": " << err.str();
    EXPECT_EQ(joined(front_end_libraries_mapped()), "") << "mapped by " << args[0];
  }
  // The check sees them once the front end is wanted.
  if (!desktop_available()) GTEST_SKIP() << "the window front end does not load here";
  std::string mapped = joined(front_end_libraries_mapped());
  EXPECT_NE(mapped.find("sniper-desktop.so"), std::string::npos) << mapped;
  EXPECT_NE(mapped.find("libSDL2"), std::string::npos) << mapped;
}

TEST(DesktopLoader, TheProgramLinksNoWindowNetworkOrServerLibrary) {
  // What the dynamic linker maps for the program before its first line runs.
  std::string cmd = "LD_TRACE_LOADED_OBJECTS=1 '" SG_BINARY_DIR "/sniper' 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string listed;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) listed.append(buf, n);
  ASSERT_EQ(pclose(pipe), 0) << listed;
  ASSERT_NE(listed.find("libsqlite3"), std::string::npos) << listed;  // the listing is what it seems
  std::vector<std::string> found;
  for (const char* lib : {"libSDL2", "libGL", "libepoxy", "libX11", "libasound", "libpng", "libcurl",
                          "libcpp-httplib", "libssl", "libcrypto", "libgnutls", "libnghttp2", "libbrotli"})
    if (listed.find(lib) != std::string::npos) found.push_back(lib);
  EXPECT_EQ(joined(found), "") << listed;
}

}  // namespace
}  // namespace sg
