// A replaced global operator new that counts what the program allocates. Include it in exactly one
// source file of a benchmark program; read the counts around the work to measure.
#pragma once

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace counting_new {
inline std::atomic<size_t> bytes{0};        ///< bytes asked for so far
inline std::atomic<size_t> allocations{0};  ///< calls so far
inline std::atomic<ptrdiff_t> live{0};      ///< bytes held now, as the allocator counts them

inline void release(void* p) noexcept {
  if (!p) return;
  live.fetch_sub(static_cast<ptrdiff_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}
}  // namespace counting_new

void* operator new(std::size_t n) {
  counting_new::bytes.fetch_add(n, std::memory_order_relaxed);
  counting_new::allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) {
    counting_new::live.fetch_add(static_cast<ptrdiff_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
  }
  throw std::bad_alloc();
}
// The replaced operator new takes its memory from malloc, so free is the matching release; the
// compiler cannot see that replacement and warns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { counting_new::release(p); }
void operator delete(void* p, std::size_t) noexcept { counting_new::release(p); }
#pragma GCC diagnostic pop
