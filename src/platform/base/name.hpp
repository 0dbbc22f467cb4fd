// Interned names: message names, tags and action names compare as integers at run time.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace sg {

/// An interned string. Equal texts give equal names; comparing two names is one integer compare.
/// The table is process-wide and append-only (it caches texts, it holds no game state). Looking a
/// text up takes a hash and no lock; only adding a new text locks.
class Name {
 public:
  constexpr Name() = default;
  /// Interns `text` (thread-safe). A text already interned is found without a lock.
  explicit Name(std::string_view text);
  /// The name of `text` if it was ever interned, without adding it (no lock, no allocation): what
  /// was never interned names no tag, message or key anyone has.
  static std::optional<Name> known(std::string_view text);
  /// The text this name was made from.
  const std::string& str() const;
  constexpr uint32_t id() const { return id_; }
  constexpr bool empty() const { return id_ == 0; }
  constexpr bool operator==(const Name&) const = default;
  constexpr auto operator<=>(const Name&) const = default;

 private:
  uint32_t id_ = 0;  // 0 is the empty text
};

/// Whether two texts are equal. Keys and field and class names are a few letters long: they are
/// compared a word at a time in line, where a call to memcmp would cost more than the comparison.
inline bool same_text(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  const char* x = a.data();
  const char* y = b.data();
  auto word = [](const char* p, auto w) {
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8)
      if (word(x + i, uint64_t{}) != word(y + i, uint64_t{})) return false;
    return word(x + n - 8, uint64_t{}) == word(y + n - 8, uint64_t{});  // the last 8, overlapping
  }
  if (n >= 4)
    return word(x, uint32_t{}) == word(y, uint32_t{}) &&
           word(x + n - 4, uint32_t{}) == word(y + n - 4, uint32_t{});
  if (n >= 2) return word(x, uint16_t{}) == word(y, uint16_t{}) && x[n - 1] == y[n - 1];
  return n == 0 || x[0] == y[0];
}

/// The name of a configured text, interned when the text is first read and again only when it
/// changes: a hot path that names things by configured text (a bullet's damage message, a tag to
/// compare) pays a text comparison, never the table's lock and hash.
class NameOf {
 public:
  Name operator()(std::string_view text) {
    if (!known_ || !same_text(text, text_)) text_.assign(text), name_ = Name(text), known_ = true;
    return name_;
  }

 private:
  std::string text_;
  Name name_;
  bool known_ = false;
};

}  // namespace sg

template <>
struct std::hash<sg::Name> {
  size_t operator()(sg::Name n) const noexcept { return n.id(); }
};
