// Reading data files whole: only regular files, of a bounded size, and never blocking on a pipe.
#include "platform/base/file_read.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace sg {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

TEST(ReadRegularFile, ReadsFilesWithinTheLimitAndRefusesEverythingElseSayingWhy) {
  const fs::path dir = fs::temp_directory_path() / ("sg_file_read_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "folder");
  std::ofstream(dir / "small.json", std::ios::binary) << std::string(999, 'x');
  std::ofstream(dir / "empty.json", std::ios::binary);
  ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "endless.json");
  fs::create_symlink(dir / "small.json", dir / "link.json");

  struct Case {
    const char* file;
    size_t limit;
    const char* error;  // "" when it reads
    size_t size;
  };
  const Case cases[] = {
      {"small.json", 999, "", 999},
      {"link.json", 999, "", 999},  // a link to a regular file is read
      {"empty.json", 999, "", 0},
      {"small.json", 998, "is larger than 998 bytes, the most a data file may hold", 0},
      {"folder", 999, "is a folder, not a file", 0},
      {"pipe.json", 999, "is not a regular file", 0},     // would block for ever if opened as a file
      {"endless.json", 999, "is not a regular file", 0},  // would be read until memory runs out
      {"missing.json", 999, "cannot read the file (No such file or directory)", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string text = "left over", error;
    const bool ok = read_regular_file(dir / c.file, text, error, 16, c.limit);
    if (*c.error) {
      EXPECT_FALSE(ok);
      EXPECT_THAT(error, HasSubstr((dir / c.file).string() + ": "));
      EXPECT_THAT(error, HasSubstr(c.error));
    } else {
      ASSERT_TRUE(ok) << error;
      EXPECT_EQ(text, std::string(c.size, 'x'));
      ASSERT_GE(text.capacity(), c.size + 16);
      for (size_t i = c.size; i < c.size + 16; ++i) ASSERT_EQ(text.data()[i], '\0') << "spare byte " << i;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sg
