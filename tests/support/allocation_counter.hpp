// Counts every heap allocation of the program at the C library's level, so what C libraries (the
// physics engine, SQLite) and the C++ runtime ask for is counted alongside operator new. Include it
// in exactly one source file of a program.
//
// Under AddressSanitizer the sanitizer owns malloc, so the count comes from its allocation hook
// (which sees malloc, calloc, realloc, the aligned forms and operator new alike). Elsewhere this file
// replaces malloc and its relatives with wrappers over glibc's own entry points.
#pragma once

#include <atomic>
#include <cstddef>

namespace alloc_count {
/// Allocations made so far, by any thread.
inline std::atomic<size_t> allocations{0};
/// Bytes asked for so far.
inline std::atomic<size_t> bytes{0};

inline void note(size_t n) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  bytes.fetch_add(n, std::memory_order_relaxed);
}

/// What the counters read now; `since` gives what was allocated after a snapshot.
struct Snapshot {
  size_t allocations = alloc_count::allocations.load(std::memory_order_relaxed);
  size_t bytes = alloc_count::bytes.load(std::memory_order_relaxed);
  Snapshot since() const {
    return {alloc_count::allocations.load() - allocations, alloc_count::bytes.load() - bytes};
  }
};
}  // namespace alloc_count

#if defined(__SANITIZE_ADDRESS__)
#define SG_COUNT_WITH_SANITIZER_HOOK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SG_COUNT_WITH_SANITIZER_HOOK 1
#endif
#endif

#ifdef SG_COUNT_WITH_SANITIZER_HOOK
// The sanitizer runtime's own (g++ ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));

namespace alloc_count {
inline void on_malloc(const volatile void*, size_t n) { note(n); }
inline void on_free(const volatile void*) {}
/// Installed before main runs; the sanitizer calls it for every allocation from then on.
inline const bool hooked = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
}  // namespace alloc_count

#else
#include <malloc.h>

#include <cerrno>
#include <cstdlib>

// glibc's allocator under its own names: what the replacements below hand the work to.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

extern "C" {
void* malloc(size_t n) noexcept {
  alloc_count::note(n);
  return __libc_malloc(n);
}
void* calloc(size_t count, size_t n) noexcept {
  alloc_count::note(count * n);
  return __libc_calloc(count, n);
}
void* realloc(void* p, size_t n) noexcept {
  alloc_count::note(n);
  return __libc_realloc(p, n);
}
void* memalign(size_t alignment, size_t n) noexcept {
  alloc_count::note(n);
  return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) noexcept { return memalign(alignment, n); }
int posix_memalign(void** out, size_t alignment, size_t n) noexcept {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = memalign(alignment, n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
void* valloc(size_t n) noexcept { return memalign(4096, n); }
void free(void* p) noexcept { __libc_free(p); }
}
#endif
