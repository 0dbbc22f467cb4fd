#include "app/os_services.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/runtime/game.hpp"

namespace sg {
namespace {

TEST(OsServices, HeadlessRunsLogTheUrlInsteadOfOpeningIt) {
  Game g;
  g.set_os_services(std::make_unique<HeadlessOs>(g.log()));
  EXPECT_TRUE(g.open_url("https://example.org/shop"));
  EXPECT_FALSE(g.open_url("file:///etc/passwd"));
  ASSERT_EQ(g.log().lines().size(), 1u);
  EXPECT_EQ(g.log().lines()[0], "URL not opened (no desktop): https://example.org/shop");
}

TEST(OsServices, TheDesktopOpenerGetsTheUrlAsOneArgumentWithNoShell) {
  // A stand-in opener first on the PATH writes down the arguments it was given.
  auto dir = std::filesystem::temp_directory_path() / ("sg_opener_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  auto out = dir / "args";
  {
    std::ofstream script(dir / "xdg-open");
    script << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << out.string() << ".tmp'\nmv '" << out.string()
           << ".tmp' '" << out.string() << "'\n";
  }
  std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (dir.string() + ":" + old_path).c_str(), 1);

  // Were a shell to see it, this would make a file.
  const std::string url = "https://example.org/?q=1;touch${IFS}" + (dir / "pwned").string() + "&x=$(id)`id`";
  DesktopOs().open_url(url);
  setenv("PATH", old_path.c_str(), 1);
  // The opener runs detached from the game: wait for it a little.
  for (int i = 0; i < 200 && !std::filesystem::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(out);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), "1|" + url + "|");
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sg
