/*
 * Finds a shared object on disk, loads it with dlopen and returns the address of one symbol,
 * trying the program's own directory before the build path.
 */
#include "app/module_loader.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace sg {

void* open_module(const char* file, const char* built_at, const char* symbol, std::string& error) {
  std::vector<std::filesystem::path> candidates;
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) candidates.push_back(self.parent_path() / file);
  if (built_at) candidates.emplace_back(built_at);
  for (const std::filesystem::path& candidate : candidates) {
    // The first candidate that exists settles the result: if it fails to load, the later path is
    // not tried.
    if (!std::filesystem::is_regular_file(candidate, ec)) continue;
    // RTLD_NOW resolves undefined functions here, so a missing one fails with a message instead of
    // at its first call.
    void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      error = why ? why : ("cannot open " + candidate.string());
      return nullptr;
    }
    void* found = dlsym(handle, symbol);
    if (!found) error = candidate.string() + " has no entry " + symbol;
    return found;
  }
  error = std::string(file) + " is not next to the program";
  return nullptr;
}

}  // namespace sg
