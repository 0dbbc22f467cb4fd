#include "platform/base/near_names.hpp"

#include <algorithm>
#include <cctype>
#include <functional>

namespace sg {

namespace {

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

/// Calls `f` with the hash of `s` and of `s` with each one of its characters left out.
template <class F>
void for_each_key(const std::string& s, F&& f) {
  std::hash<std::string_view> hash;
  f(hash(s));
  std::string v;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i > 0 && s[i] == s[i - 1]) continue;  // leaving out either of a repeated pair gives one text
    v.assign(s, 0, i);
    v.append(s, i + 1);
    f(hash(v));
  }
}

}  // namespace

size_t edit_distance_within(std::string_view a, std::string_view b, size_t bound) {
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > bound) return bound + 1;  // that many insertions at least
  std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    size_t best = cur[0];
    for (size_t j = 1; j <= b.size(); ++j) {
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (same ? 0 : 1)});
      best = std::min(best, cur[j]);
    }
    if (best > bound) return bound + 1;  // every later row is at least this
    std::swap(prev, cur);
  }
  return std::min(prev[b.size()], bound + 1);
}

NearNames::NearNames(std::vector<std::string> names) : names_(std::move(names)) {
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i].size() > kLongestName) continue;
    for_each_key(lowered(names_[i]), [&](uint64_t key) { keys_.emplace(key, static_cast<uint32_t>(i)); });
  }
}

std::vector<std::string> NearNames::nearest(std::string_view name, size_t count) const {
  if (name.size() > kLongestName || keys_.empty()) return {};
  std::vector<uint32_t> found;
  for_each_key(lowered(name), [&](uint64_t key) {
    auto [from, to] = keys_.equal_range(key);
    for (auto it = from; it != to; ++it) found.push_back(it->second);
  });
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  // One character out of each side: at most two edits apart (the hash may also bring a stranger).
  constexpr size_t kBound = 2;
  std::vector<std::pair<size_t, uint32_t>> scored;
  for (uint32_t i : found)
    if (size_t d = edit_distance_within(name, names_[i], kBound); d <= kBound) scored.emplace_back(d, i);
  std::sort(scored.begin(), scored.end());
  std::vector<std::string> out;
  for (size_t k = 0; k < scored.size() && k < count; ++k) out.push_back(names_[scored[k].second]);
  return out;
}

}  // namespace sg
