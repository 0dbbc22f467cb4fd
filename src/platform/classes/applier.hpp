// Setters: what a scene keeps of each configured value until the component it configures is built.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/classes/field_codec.hpp"

namespace sg {

class Component;

/// Sets one configured field of a component: `applier(component, build)`. A scene holds one per
/// configured value, so a small setter (a member pointer with its value or resolver) is kept in
/// place rather than on the heap.
class Applier {
 public:
  // Provided, not defaulted: value-initializing would zero the whole buffer each time a reader adds one.
  Applier() noexcept {}  // NOLINT(modernize-use-equals-default)
  template <class Fn>
  requires(!std::is_same_v<std::decay_t<Fn>, Applier> &&
           std::is_invocable_v<const std::decay_t<Fn>&, Component&, const BuildContext&>)
      Applier(Fn&& fn) {  // NOLINT: implicit, as from any callable
    hold(std::forward<Fn>(fn));
  }
  /// Replaces the setter with `fn`, made in place (no temporary to move).
  template <class Fn>
  requires(
      !std::is_same_v<std::decay_t<Fn>, Applier> &&
      std::is_invocable_v<const std::decay_t<Fn>&, Component&, const BuildContext&>) void emplace(Fn&& fn) {
    reset();
    hold(std::forward<Fn>(fn));
  }
  Applier(const Applier& o) {
    if (o.ops_) o.ops_->copy(buf_, o.buf_);
    ops_ = o.ops_;
    plain_ = o.plain_;
  }
  Applier(Applier&& o) noexcept { take(o); }
  Applier& operator=(const Applier& o) {
    if (this != &o) {
      Applier copy(o);
      *this = std::move(copy);
    }
    return *this;
  }
  Applier& operator=(Applier&& o) noexcept {
    if (this != &o) {
      reset();
      take(o);
    }
    return *this;
  }
  ~Applier() { reset(); }

  void operator()(Component& c, const BuildContext& b) const { ops_->call(buf_, c, b); }
  explicit operator bool() const { return ops_ != nullptr; }
  /// Whether the setter only stores a value it holds (it resolves nothing among the objects being
  /// built), so it may be applied as soon as its component exists.
  bool plain() const { return plain_; }
  Applier& set_plain(bool plain = true) {
    plain_ = plain;
    return *this;
  }

 private:
  static constexpr size_t kSize = 48;  // bytes: a member pointer and a string or a resolver fit
  template <class S>
  static constexpr bool kInPlace =
      sizeof(S) <= kSize &&
      alignof(S) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<S>;
  struct Ops {
    void (*call)(const void* self, Component&, const BuildContext&);
    void (*copy)(void* to, const void* from);
    void (*move)(void* to, void* from);  // leaves `from` destroyed
    void (*destroy)(void* self);
    bool bytes_move;  // moving is copying the bytes (and destroying is nothing): a plain setter
  };
  template <class Fn>
  void hold(Fn&& fn) {  // this holds none
    using S = std::decay_t<Fn>;
    if constexpr (kInPlace<S>) {
      new (buf_) S(std::forward<Fn>(fn));
    } else {
      *reinterpret_cast<S**>(buf_) = new S(std::forward<Fn>(fn));
    }
    ops_ = &kOps<S>;
  }
  /// Moves `o`'s setter here (this holds none), leaving `o` empty.
  void take(Applier& o) noexcept {
    if (o.ops_ && o.ops_->bytes_move)
      std::memcpy(buf_, o.buf_, kSize);
    else if (o.ops_)
      o.ops_->move(buf_, o.buf_);
    ops_ = std::exchange(o.ops_, nullptr);
    plain_ = std::exchange(o.plain_, false);
  }
  template <class S>
  static const S& target(const void* p) {
    if constexpr (kInPlace<S>)
      return *static_cast<const S*>(p);
    else
      return **static_cast<S* const*>(p);
  }
  template <class S>
  static constexpr Ops kOps = {
      [](const void* p, Component& c, const BuildContext& b) { target<S>(p)(c, b); },
      [](void* to, const void* from) {
        if constexpr (kInPlace<S>)
          new (to) S(target<S>(from));
        else
          *static_cast<S**>(to) = new S(target<S>(from));
      },
      [](void* to, void* from) {
        if constexpr (kInPlace<S>) {
          new (to) S(std::move(*static_cast<S*>(from)));
          static_cast<S*>(from)->~S();
        } else {
          *static_cast<S**>(to) = *static_cast<S**>(from);
        }
      },
      [](void* p) {
        if constexpr (kInPlace<S>)
          static_cast<S*>(p)->~S();
        else
          delete *static_cast<S**>(p);
      },
      // A setter held in place that is trivially copyable, or one held on the heap (its pointer).
      !kInPlace<S> || std::is_trivially_copyable_v<S>,
  };
  void reset() {
    if (ops_) ops_->destroy(buf_);
    ops_ = nullptr;
    plain_ = false;
  }

  alignas(std::max_align_t) unsigned char buf_[kSize];
  const Ops* ops_ = nullptr;
  bool plain_ = false;
};

}  // namespace sg
