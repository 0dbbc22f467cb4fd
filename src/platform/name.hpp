// Interned names: message names, tags and action names compare as integers at run time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sg {

/// An interned string. Equal texts give equal names; comparing two names is one integer compare.
/// The table is process-wide and append-only (it caches texts, it holds no game state).
class Name {
 public:
  constexpr Name() = default;
  /// Interns `text` (thread-safe).
  explicit Name(std::string_view text);
  /// The text this name was made from.
  const std::string& str() const;
  constexpr uint32_t id() const { return id_; }
  constexpr bool empty() const { return id_ == 0; }
  constexpr bool operator==(const Name&) const = default;
  constexpr auto operator<=>(const Name&) const = default;

 private:
  uint32_t id_ = 0;  // 0 is the empty text
};

/// Whether two short texts (keys, field and class names) are equal, compared in line: for texts
/// of a few letters a call to memcmp costs more than the comparison itself.
inline bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace sg

template <>
struct std::hash<sg::Name> {
  size_t operator()(sg::Name n) const noexcept { return n.id(); }
};
