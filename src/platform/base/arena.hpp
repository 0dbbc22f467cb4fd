// Bump allocation for data that is built once and freed whole (the decoded form of scene files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace sg {

/// Hands out memory from large chunks and frees it all at once. Freed chunks go to a small cache
/// of the thread that frees them, so reading the next scene reuses memory that is already mapped
/// instead of faulting in fresh pages for every object.
class Arena {
 public:
  Arena() = default;
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  /// `bytes` aligned to `align` (a power of two).
  void* allocate(size_t bytes, size_t align) {
    auto p = reinterpret_cast<uintptr_t>(cur_);
    uintptr_t start = (p + (align - 1)) & ~uintptr_t{align - 1};
    if (cur_ && start + bytes <= reinterpret_cast<uintptr_t>(end_)) {
      cur_ = reinterpret_cast<char*>(start + bytes);
      return reinterpret_cast<void*>(start);
    }
    return allocate_slow(bytes, align);
  }
  /// Bytes taken from the system for this arena so far.
  size_t reserved() const { return reserved_; }

  /// Marks memory freed inside an arena (kept for reuse) as unusable, so that the address
  /// sanitizer reports a use of it; `unpoison` hands it out again. Both do nothing in other builds.
  static void poison(void* p, size_t bytes);
  static void unpoison(void* p, size_t bytes);

 private:
  struct Chunk;
  void* allocate_slow(size_t bytes, size_t align);

  Chunk* chunks_ = nullptr;
  char* cur_ = nullptr;
  char* end_ = nullptr;
  size_t reserved_ = 0;
};

/// A standard allocator over an Arena; without one it is the ordinary heap. Copies of a container
/// go to the heap (a copy may outlive the arena); moves keep the arena, so whatever moves a list
/// must keep its arena alive.
template <class T>
class ArenaAllocator {
 public:
  using value_type = T;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  using propagate_on_container_copy_assignment = std::false_type;
  using is_always_equal = std::false_type;

  ArenaAllocator() noexcept = default;
  explicit ArenaAllocator(Arena* arena) noexcept : arena_(arena) {}
  template <class U>
  ArenaAllocator(const ArenaAllocator<U>& o) noexcept : arena_(o.arena()) {}  // NOLINT: rebinding

  T* allocate(size_t n) {
    if (!arena_) return std::allocator<T>().allocate(n);
    return static_cast<T*>(arena_->allocate(n * sizeof(T), alignof(T)));
  }
  void deallocate(T* p, size_t n) noexcept {
    if (!arena_) std::allocator<T>().deallocate(p, n);  // arena memory goes with the arena
  }
  ArenaAllocator select_on_container_copy_construction() const noexcept { return ArenaAllocator(); }
  Arena* arena() const noexcept { return arena_; }

  template <class U>
  bool operator==(const ArenaAllocator<U>& o) const noexcept {
    return arena_ == o.arena();
  }

 private:
  Arena* arena_ = nullptr;
};

/// A list that lives in an arena when it is given one, on the heap otherwise.
template <class T>
using ArenaVector = std::vector<T, ArenaAllocator<T>>;

/// A `T` lent for one use from a small stock kept per thread, so what it holds (buffers grown to the
/// largest use so far) is made once rather than for every use. When returned it goes back to the
/// stock if `T::keep()` says so (one grown very large gives its memory back instead). A use nested
/// in another on the same thread borrows a second one.
template <class T>
class Borrowed {
 public:
  Borrowed() {
    auto& s = stock();
    if (s.empty()) {
      item_ = std::make_unique<T>();
    } else {
      item_ = std::move(s.back());
      s.pop_back();
    }
  }
  ~Borrowed() {
    constexpr size_t kKept = 4;  // per thread
    auto& s = stock();
    if (s.size() >= kKept || !item_->keep()) return;
    try {
      s.push_back(std::move(item_));
    } catch (...) {
      // No room to keep it: it is freed.
    }
  }
  Borrowed(const Borrowed&) = delete;
  Borrowed& operator=(const Borrowed&) = delete;
  T& operator*() const { return *item_; }
  T* operator->() const { return item_.get(); }

 private:
  static std::vector<std::unique_ptr<T>>& stock() {
    thread_local std::vector<std::unique_ptr<T>> s;
    return s;
  }
  std::unique_ptr<T> item_;
};
/// The most bytes a borrowed buffer may hold and still be kept for the next use.
constexpr size_t kKeptBufferBytes = size_t{64} << 20;

/// Small blocks (up to kLargestPooled bytes) for things made and freed by the thousand: scene
/// objects' component and child lists, components themselves. Each thread keeps freed blocks by
/// size and serves them again; larger requests go to the heap. A block may be freed on any thread,
/// and stays valid until it is: the slabs blocks are cut from are kept to the end of the process
/// (what a thread had free goes to the others when it ends), so a game made on a thread that ended,
/// or held by a static freed after every thread's own memory, frees its blocks safely.
constexpr size_t kLargestPooled = 1024;  // bytes
/// Every pooled block is aligned to this, on every target: 16 bytes (what a 64-bit desktop's
/// allocator gives), though WebAssembly's gives 8.
constexpr size_t kPoolAlign = 16;  // bytes
void* pool_allocate(size_t bytes);
void pool_free(void* p, size_t bytes) noexcept;

/// A standard allocator over the small-block pool.
template <class T>
class PoolAllocator {
 public:
  using value_type = T;
  PoolAllocator() noexcept = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) noexcept {}  // NOLINT: rebinding
  T* allocate(size_t n) { return static_cast<T*>(pool_allocate(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { pool_free(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const noexcept {
    return true;
  }
};
static_assert(kPoolAlign >= alignof(std::max_align_t), "pooled blocks serve any plain type");

}  // namespace sg
