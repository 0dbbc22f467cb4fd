#include "platform/store/file_aside.hpp"

#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace sg {
namespace {

namespace fs = std::filesystem;

/// Files SQLite keeps beside a database; they belong to it and move with it.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

/// A name beside `path` that neither it nor its companions use yet.
std::string aside_name(const std::string& path) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string base = path + ".damaged-" + stamp;
  for (int n = 1;; ++n) {
    std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
    std::error_code ec;
    bool taken = fs::exists(candidate, ec);
    for (const char* suffix : kCompanionSuffixes) taken = taken || fs::exists(candidate + suffix, ec);
    if (!taken) return candidate;
  }
}

}  // namespace

std::optional<std::string> move_aside(const std::string& path, std::string& why) {
  std::string aside = aside_name(path);
  std::vector<std::pair<std::string, std::string>> moved;
  auto undo = [&] {
    std::error_code ignored;
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) fs::rename(it->second, it->first, ignored);
  };
  std::error_code ec;
  fs::rename(path, aside, ec);
  if (ec) {
    why = ec.message();
    return std::nullopt;
  }
  moved.emplace_back(path, aside);
  for (const char* suffix : kCompanionSuffixes) {
    std::string from = path + suffix;
    if (!fs::exists(from, ec)) continue;
    fs::rename(from, aside + suffix, ec);
    if (ec) {
      why = ec.message() + " (" + from + ")";
      undo();
      return std::nullopt;
    }
    moved.emplace_back(from, aside + suffix);
  }
  return aside;
}

}  // namespace sg
