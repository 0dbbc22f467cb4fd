// A list kept in the order its members joined, which a member leaves in constant time: each member
// holds its place in the list, leaving leaves a hole there, and the holes are closed (the order
// kept) once they are half the list. A scene of tens of thousands of renderers or tagged objects
// goes in one frame; leaving by search would make that frame's work grow with the square of them.
#pragma once

#include <cstdint>
#include <vector>

namespace sg {

/// `Slot` is the member of `T` that holds its place (kNotListed while it is in no list).
template <class T, uint32_t T::*Slot>
class OrderedSlots {
 public:
  static constexpr uint32_t kNotListed = UINT32_MAX;

  /// Joins at the end. `x` must not be listed already.
  void add(T* x) {
    x->*Slot = static_cast<uint32_t>(items_.size());
    items_.push_back(x);
  }
  /// Leaves its place; nothing happens when `x` is not listed.
  void remove(T* x) {
    const uint32_t at = x->*Slot;
    if (at == kNotListed || at >= items_.size() || items_[at] != x) return;
    items_[at] = nullptr;
    x->*Slot = kNotListed;
    if (++holes_ * 2 > items_.size()) close_holes();
  }
  /// The members in order, with null where one left (at most half are holes).
  const std::vector<T*>& with_holes() const { return items_; }
  /// The members in order, without holes.
  const std::vector<T*>& dense() {
    if (holes_) close_holes();
    return items_;
  }
  size_t count() const { return items_.size() - holes_; }

 private:
  void close_holes() {
    size_t w = 0;
    for (T* x : items_)
      if (x) {
        x->*Slot = static_cast<uint32_t>(w);
        items_[w++] = x;
      }
    items_.resize(w);
    holes_ = 0;
  }
  std::vector<T*> items_;
  size_t holes_ = 0;
};

}  // namespace sg
