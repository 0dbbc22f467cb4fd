// Handles between objects and components: they read as empty once their target is destroyed.
#pragma once

#include <memory>

namespace sg {

namespace detail {
class Tracked;
struct Anchor {
  Tracked* target;
};
}  // namespace detail

namespace detail {
/// Base of everything a handle can point at. The anchor is made on the first handle taken, so an
/// object nobody refers to pays one pointer for it.
class Tracked {
 public:
  Tracked() = default;
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  ~Tracked() {
    if (anchor_) anchor_->target = nullptr;
  }
  const std::shared_ptr<Anchor>& anchor() {
    if (!anchor_) anchor_ = std::make_shared<Anchor>(Anchor{this});
    return anchor_;
  }
  /// The anchor if a handle was ever taken (null otherwise); never makes one.
  const Anchor* anchor_if_made() const { return anchor_.get(); }

 private:
  std::shared_ptr<Anchor> anchor_;
};
}  // namespace detail

/// A reference to a scene object or a component that never dangles: `get()` is null once the target
/// has been destroyed (at the end of the frame in which it was destroyed).
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* target) {  // NOLINT: implicit on purpose, handles stand in for pointers
    if (target) anchor_ = static_cast<detail::Tracked*>(target)->anchor();
  }
  Handle(T& target) : Handle(&target) {}
  template <class U>
  requires std::is_base_of_v<T, U> Handle(const Handle<U>& other) : anchor_(other.anchor_) {}

  /// The target, or null when there is none or it was destroyed.
  T* get() const { return anchor_ && anchor_->target ? static_cast<T*>(anchor_->target) : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Handle& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  /// Whether it refers to `target`, a live object, without reading through the anchor: a live
  /// target's anchor is its own, and one at the same place later gets another.
  bool refers_to(const T& target) const {
    return anchor_ && anchor_.get() == static_cast<const detail::Tracked&>(target).anchor_if_made();
  }
  void reset() { anchor_.reset(); }

 private:
  template <class U>
  friend class Handle;
  std::shared_ptr<detail::Anchor> anchor_;
};

}  // namespace sg
