/*
 * Keeps one map from scene name to ClassInfo, filled by registrations that run before main and
 * read by lookups and error hints afterwards. insert adds to it, find and all read it, and nearest
 * hands its keys to nearest_names, which ranks them by edit_distance. The map holds bare pointers,
 * so each ClassInfo must outlive it.
 */
#include "platform/classes/registry.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace sg {

namespace {
// A function-local static is built on first use, so a registration in another source file finds
// the map ready whatever the order of static initialisation.
std::map<std::string, const ClassInfo*, std::less<>>& registry_map() {
  static std::map<std::string, const ClassInfo*, std::less<>> m;
  return m;
}

// Only two rows of the table are kept. After each swap prev is the finished row, so an empty a
// gives b.size(). Two swapped letters cost 2, as in "Lihgt" for "Light".
size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                  std::tolower(static_cast<unsigned char>(b[j - 1]));
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (same ? 0 : 1)});
    }
    std::swap(prev, cur);
  }
  return prev[b.size()];
}
}  // namespace

bool Registry::insert(const ClassInfo* info) {
  auto [it, fresh] = registry_map().emplace(info->name, info);
  // The same ClassInfo may come twice; a different one under a taken name aborts.
  if (!fresh && it->second != info) {
    std::fprintf(stderr, "two component classes registered as \"%s\": rename one\n", info->name.c_str());
    std::abort();
  }
  return true;
}

const ClassInfo* Registry::find(std::string_view name) {
  auto& m = registry_map();
  auto it = m.find(name);
  return it == m.end() ? nullptr : it->second;
}

std::vector<const ClassInfo*> Registry::all() {
  std::vector<const ClassInfo*> out;
  for (auto& [n, i] : registry_map()) out.push_back(i);
  return out;
}

std::vector<std::string> nearest_names(std::string_view name, const std::vector<std::string>& candidates,
                                       size_t count) {
  std::vector<std::pair<size_t, std::string>> scored;
  for (const std::string& c : candidates) scored.emplace_back(edit_distance(name, c), c);
  std::stable_sort(scored.begin(), scored.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  // A 5-letter name allows distance 3, a 12-letter one 7.
  size_t limit = std::max<size_t>(3, name.size() / 2 + 1);  // beyond that a hint only confuses
  for (auto& [d, c] : scored) {
    if (out.size() >= count || d > limit) break;
    out.push_back(c);
  }
  return out;
}

std::vector<std::string> Registry::nearest(std::string_view name, size_t count) {
  std::vector<std::string> names;
  for (auto& [n, i] : registry_map()) names.push_back(n);
  return nearest_names(name, names, count);
}

}  // namespace sg
