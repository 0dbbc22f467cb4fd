// A game folder in the temporary directory, removed when the test ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace sg::testkit {

// Lays out an empty scenes, templates and assets tree for a test to fill through write(); one
// object owns the folder, so a copy's destructor would delete it under the other.
struct TempGame {
  std::filesystem::path dir;
  explicit TempGame(const std::string& name) {
    // The process id separates parallel runs; within one process, live instances need different
    // names, since construction wipes the folder.
    dir = std::filesystem::temp_directory_path() / ("sg_scene_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::create_directories(dir / "templates");
    std::filesystem::create_directories(dir / "assets" / "audio");
  }
  ~TempGame() { std::filesystem::remove_all(dir); }
  TempGame(const TempGame&) = delete;
  TempGame& operator=(const TempGame&) = delete;
  void write(const std::string& rel, const std::string& text) const {
    std::filesystem::create_directories((dir / rel).parent_path());
    // Binary mode keeps line endings as given; an existing file is replaced.
    std::ofstream(dir / rel, std::ios::binary) << text;
  }
};

}  // namespace sg::testkit
