#include "platform/base/arena.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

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

/// Set when this thread's chunk cache is gone (the thread is ending, or the program is exiting and
/// an arena outlived it): arenas then take and free their chunks straight from the heap.
thread_local bool chunk_cache_gone = false;

/// Freed standard-size chunks of this thread.
struct ChunkCache {
  std::vector<void*> free;
  ~ChunkCache() {
    chunk_cache_gone = true;
    for (void* p : free) {
      SG_UNPOISON(p, kChunkBytes);
      ::operator delete(p);
    }
  }
};

/// This thread's cache, or null once it is gone.
ChunkCache* chunk_cache() {
  if (chunk_cache_gone) return nullptr;
  thread_local ChunkCache cache;
  return &cache;
}

}  // namespace

void Arena::poison(void* p, size_t bytes) { SG_POISON(p, bytes); }
void Arena::unpoison(void* p, size_t bytes) { SG_UNPOISON(p, bytes); }

Arena::~Arena() {
  ChunkCache* cache = chunk_cache();
  for (Chunk* c = chunks_; c;) {
    Chunk* next = c->next;
    size_t size = c->size;
    if (cache && size == kChunkBytes && cache->free.size() < kCachedChunks) {
      SG_POISON(c, size);  // a use after the arena is gone is caught, not served stale data
      cache->free.push_back(c);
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
  if (ChunkCache* cache = own ? nullptr : chunk_cache()) {
    if (!cache->free.empty()) {
      mem = cache->free.back();
      cache->free.pop_back();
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

/// Small blocks in steps of kStep bytes, cut from slabs of kSlab bytes.
constexpr size_t kStep = kPoolAlign;  // bytes; keeps every block aligned
constexpr size_t kSlab = 64 * 1024;
constexpr size_t kSlots = kLargestPooled / kStep;
size_t slot(size_t size) { return (size + kStep - 1) / kStep - 1; }
size_t block_bytes(size_t slot) { return (slot + 1) * kStep; }

/// What outlives every thread: the slabs themselves and the blocks that threads which ended gave
/// back. A game may be made on one thread and freed on another after the first has ended, or be
/// held by a static freed after every thread's own memory: its blocks stay valid, since slabs are
/// never freed (they are reachable from here to the end, so leak checkers do not count them).
/// Everything here is taken under the lock, which a thread's own pool needs only once per slab, or
/// when it runs out of blocks of a size while the depot has some.
struct Depot {
  std::mutex lock;
  std::vector<void*> slabs;
  std::vector<void*> free[kSlots];
  std::atomic<size_t> free_count{0};  // blocks in `free`, read without the lock
  struct Rest {
    char* cut;
    size_t left;
  };
  std::vector<Rest> rests;  // uncut ends of slabs of threads that ended
  Rest own{nullptr, 0};     // where the depot cuts blocks for work done after a thread's pool is gone

  /// A fresh stretch to cut blocks from; under the lock.
  Rest stretch() {
    if (!rests.empty()) {
      Rest r = rests.back();
      rests.pop_back();
      return r;
    }
    // The global allocator may align to less than kPoolAlign (8 on WebAssembly): cut from the
    // first aligned byte of a slab that much larger.
    auto* s = static_cast<char*>(::operator new(kSlab + kPoolAlign));
    slabs.push_back(s);
    const auto skip = (kPoolAlign - reinterpret_cast<std::uintptr_t>(s) % kPoolAlign) % kPoolAlign;
    return {s + skip, kSlab};
  }
  /// Moves up to `n` freed blocks of `slot` to `out`; under the lock.
  void hand_out(size_t slot, std::vector<void*>& out, size_t n) {
    std::vector<void*>& f = free[slot];
    n = std::min(n, f.size());
    out.insert(out.end(), f.end() - static_cast<std::ptrdiff_t>(n), f.end());
    f.resize(f.size() - n);
    free_count.fetch_sub(n, std::memory_order_relaxed);
  }
  /// Takes a block with no thread pool to serve it.
  void* take(size_t size) {
    std::lock_guard<std::mutex> hold(lock);
    const size_t s = slot(size);
    if (!free[s].empty()) {
      void* p = free[s].back();
      free[s].pop_back();
      free_count.fetch_sub(1, std::memory_order_relaxed);
      SG_UNPOISON(p, size);
      return p;
    }
    if (own.left < block_bytes(s)) own = stretch();
    void* p = own.cut;
    own.cut += block_bytes(s);
    own.left -= block_bytes(s);
    return p;
  }
  /// Takes back one block with no thread pool to keep it.
  void give(void* p, size_t size) noexcept {
    SG_POISON(p, size);
    std::lock_guard<std::mutex> hold(lock);
    try {
      free[slot(size)].push_back(p);
      free_count.fetch_add(1, std::memory_order_relaxed);
    } catch (...) {
      // No room to list it: the block stays unused.
    }
  }
};

Depot& depot() {
  static Depot* d = new Depot;  // never destroyed: games held by statics free into it at exit
  return *d;
}

/// Set once this thread's pool is gone (the thread is ending); blocks are then taken from and given
/// to the depot directly.
thread_local bool small_blocks_gone = false;

/// The small-block pool of one thread: its freed blocks by size and the slab it cuts from. When the
/// thread ends, both go to the depot for other threads.
class SmallBlocks {
 public:
  ~SmallBlocks() {
    small_blocks_gone = true;
    Depot& d = depot();
    std::lock_guard<std::mutex> hold(d.lock);
    try {
      for (size_t s = 0; s < kSlots; ++s) {
        d.free[s].insert(d.free[s].end(), free_[s].begin(), free_[s].end());
        d.free_count.fetch_add(free_[s].size(), std::memory_order_relaxed);
      }
      if (left_ >= kStep) d.rests.push_back({cut_, left_});
    } catch (...) {
      // No room to list them: those blocks stay unused.
    }
  }
  void* take(size_t size) {
    const size_t s = slot(size);
    std::vector<void*>& free = free_[s];
    if (free.empty() && depot().free_count.load(std::memory_order_relaxed) > 0) {
      constexpr size_t kBatch = 64;  // blocks brought over at a time
      Depot& d = depot();
      std::lock_guard<std::mutex> hold(d.lock);
      d.hand_out(s, free, kBatch);
    }
    void* p;
    if (free.empty()) {
      const size_t block = block_bytes(s);
      if (left_ < block) {
        Depot& d = depot();
        std::lock_guard<std::mutex> hold(d.lock);
        Depot::Rest r = d.stretch();
        cut_ = r.cut;
        left_ = r.left;
      }
      p = cut_;
      cut_ += block;
      left_ -= block;
      // The free list gets room for every block cut here while blocks are being cut, so giving
      // them back (in a steady frame, say) never grows it.
      if (free.capacity() < ++cut_count_[s]) free.reserve(cut_count_[s] * 2);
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
      // No room to list it: the block stays unused.
    }
  }

 private:
  std::vector<void*> free_[kSlots];
  size_t cut_count_[kSlots] = {};  // blocks of each size cut from slabs by this pool
  char* cut_ = nullptr;
  size_t left_ = 0;
};

/// This thread's pool, or null once it is gone.
SmallBlocks* small_blocks() {
  if (small_blocks_gone) return nullptr;
  thread_local SmallBlocks blocks;
  return &blocks;
}

}  // namespace

void* pool_allocate(size_t bytes) {
  if (bytes == 0 || bytes > kLargestPooled) return ::operator new(bytes);
  if (SmallBlocks* b = small_blocks()) return b->take(bytes);
  return depot().take(bytes);
}

void pool_free(void* p, size_t bytes) noexcept {
  if (!p) return;
  if (bytes == 0 || bytes > kLargestPooled) return ::operator delete(p);
  if (SmallBlocks* b = small_blocks()) return b->give(p, bytes);
  depot().give(p, bytes);
}

}  // namespace sg
