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

  /// `bytes` aligned to `align` (a power of two, at most alignof(std::max_align_t)).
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

/// Small blocks (up to kLargestPooled bytes) for things made and freed by the thousand: scene
/// objects' component and child lists, components themselves. Each thread keeps freed blocks by
/// size and serves them again; larger requests go to the heap. A block is freed on the thread that
/// took it (the game's: objects and components live on it).
constexpr size_t kLargestPooled = 1024;  // bytes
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
static_assert(alignof(std::max_align_t) >= 16, "pooled blocks are aligned to 16 bytes");

}  // namespace sg
