// "Did you mean" among many names: the names near a given one, found without comparing it to each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sg {

/// An index of names for suggestions. A name is near another when one can be made from the other
/// by leaving out at most one character of each (case aside): every single typo (a character
/// wrong, missing, extra) and two swapped neighbours. The index holds each name with each one of
/// its characters left out, so a question looks up a handful of keys instead of reading every name:
/// built once for a file's thousands of object paths, it answers each bad reference in time that
/// does not grow with their number. Names longer than kLongestName are neither indexed nor asked
/// about (a hint for them would not help).
class NearNames {
 public:
  static constexpr size_t kLongestName = 256;  // bytes

  NearNames() = default;
  explicit NearNames(std::vector<std::string> names);

  /// Up to `count` indexed names near `name`, closest first (ties in the order the names were given).
  std::vector<std::string> nearest(std::string_view name, size_t count = 3) const;
  size_t size() const { return names_.size(); }

 private:
  std::vector<std::string> names_;
  std::unordered_multimap<uint64_t, uint32_t> keys_;  // hash of a lowered name, one character out or none
};

/// Edit distance (insertions, deletions, substitutions; case aside) of `a` and `b`, or `bound` + 1
/// when it is larger than `bound`; at once when the lengths alone differ by more.
size_t edit_distance_within(std::string_view a, std::string_view b, size_t bound);

}  // namespace sg
