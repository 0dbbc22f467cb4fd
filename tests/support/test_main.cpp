#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

int threads_alive() {
  int n = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec))
    ++n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  // A windowed run leaves the GL driver's and the window system's threads on their way out. The
  // leak check at exit stops every thread to read its stack, and a thread ending under it has
  // crashed the checker (seen once on a loaded machine): the run waits, a few seconds at most, to be
  // alone first.
  if (std::getenv("SG_DESKTOP_CHILD")) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (threads_alive() > 1 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return rc;
}
