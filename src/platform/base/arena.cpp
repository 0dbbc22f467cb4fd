#include "platform/base/arena.hpp"

#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define SG_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SG_ARENA_ASAN 1
#endif
#endif
#ifdef SG_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#define SG_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define SG_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define SG_POISON(p, n) ((void)(p), (void)(n))
#define SG_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// Chunks and slabs come from the global operator new, so whatever counts the program's allocations
// (a benchmark, a leak checker) sees them.

namespace sg {

namespace {

/// Chunks are all one size so any freed one serves the next arena; a request larger than a
/// quarter of it gets a chunk of its own, which is not cached.
constexpr size_t kChunkBytes = size_t{256} << 10;
/// Chunks a thread keeps for reuse (bytes: kChunkBytes each), enough for a large level.
constexpr size_t kCachedChunks = 64;

}  // namespace

struct Arena::Chunk {
  Chunk* next;
  size_t size;  // bytes, this header included
};

namespace {

/// Freed standard-size chunks of this thread.
struct ChunkCache {
  std::vector<void*> free;
  ~ChunkCache() {
    for (void* p : free) {
      SG_UNPOISON(p, kChunkBytes);
      ::operator delete(p);
    }
  }
};

ChunkCache& chunk_cache() {
  thread_local ChunkCache cache;
  return cache;
}

}  // namespace

void Arena::poison(void* p, size_t bytes) { SG_POISON(p, bytes); }
void Arena::unpoison(void* p, size_t bytes) { SG_UNPOISON(p, bytes); }

Arena::~Arena() {
  ChunkCache& cache = chunk_cache();
  for (Chunk* c = chunks_; c;) {
    Chunk* next = c->next;
    size_t size = c->size;
    if (size == kChunkBytes && cache.free.size() < kCachedChunks) {
      SG_POISON(c, size);  // a use after the arena is gone is caught, not served stale data
      cache.free.push_back(c);
    } else {
      ::operator delete(c);
    }
    c = next;
  }
}

void* Arena::allocate_slow(size_t bytes, size_t align) {
  const size_t header = (sizeof(Chunk) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
  const bool own = bytes + align > (kChunkBytes - header) / 4;
  size_t size = own ? header + bytes + align : kChunkBytes;
  void* mem = nullptr;
  if (!own) {
    ChunkCache& cache = chunk_cache();
    if (!cache.free.empty()) {
      mem = cache.free.back();
      cache.free.pop_back();
      SG_UNPOISON(mem, size);
    }
  }
  if (!mem) mem = ::operator new(size);
  reserved_ += size;
  auto* c = static_cast<Chunk*>(mem);
  c->size = size;
  char* base = static_cast<char*>(mem) + header;
  char* limit = static_cast<char*>(mem) + size;
  auto p = reinterpret_cast<uintptr_t>(base);
  uintptr_t start = (p + (align - 1)) & ~uintptr_t{align - 1};
  if (own) {
    // Behind the current chunk, so the room left in that one is still used.
    if (chunks_) {
      c->next = chunks_->next;
      chunks_->next = c;
    } else {
      c->next = nullptr;
      chunks_ = c;
    }
    return reinterpret_cast<void*>(start);
  }
  c->next = chunks_;
  chunks_ = c;
  cur_ = reinterpret_cast<char*>(start + bytes);
  end_ = limit;
  return reinterpret_cast<void*>(start);
}

namespace {

/// The small-block pool of one thread: blocks in steps of kStep bytes, cut from slabs that live as
/// long as the thread.
class SmallBlocks {
 public:
  static constexpr size_t kStep = alignof(std::max_align_t);  // bytes; keeps every block aligned
  static constexpr size_t kSlab = 64 * 1024;                  // bytes cut into blocks at a time

  ~SmallBlocks() {
    for (void* s : slabs_) ::operator delete(s);
  }
  void* take(size_t size) {
    std::vector<void*>& free = free_[slot(size)];
    void* p;
    if (free.empty()) {
      const size_t block = (slot(size) + 1) * kStep;
      if (left_ < block) {
        cut_ = static_cast<char*>(::operator new(kSlab));
        slabs_.push_back(cut_);
        left_ = kSlab;
      }
      p = cut_;
      cut_ += block;
      left_ -= block;
    } else {
      p = free.back();
      free.pop_back();
      SG_UNPOISON(p, size);
    }
    return p;
  }
  void give(void* p, size_t size) noexcept {
    SG_POISON(p, size);  // a use after free is reported, not served what took the block next
    try {
      free_[slot(size)].push_back(p);
    } catch (...) {
      // No room to list it: the block stays unused until the thread ends.
    }
  }

 private:
  static size_t slot(size_t size) { return (size + kStep - 1) / kStep - 1; }
  std::vector<void*> free_[kLargestPooled / kStep];
  std::vector<void*> slabs_;
  char* cut_ = nullptr;
  size_t left_ = 0;
};

SmallBlocks& small_blocks() {
  thread_local SmallBlocks blocks;
  return blocks;
}

}  // namespace

void* pool_allocate(size_t bytes) {
  if (bytes == 0 || bytes > kLargestPooled) return ::operator new(bytes);
  return small_blocks().take(bytes);
}

void pool_free(void* p, size_t bytes) noexcept {
  if (!p) return;
  if (bytes == 0 || bytes > kLargestPooled) return ::operator delete(p);
  small_blocks().give(p, bytes);
}

}  // namespace sg
