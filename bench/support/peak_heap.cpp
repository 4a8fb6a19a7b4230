/*
 * Replaces global new and delete to keep a running byte count and its peak.
 */
#include "bench/support/peak_heap.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_current{0};
std::atomic<std::size_t> g_peak{0};

void note_alloc(void* p) {
  if (!p) return;
  // Frees subtract the same malloc_usable_size, so the count balances.
  std::size_t now = g_current += malloc_usable_size(p);
  std::size_t peak = g_peak.load();
  // A failed exchange reloads peak, so the loop stops once another thread has stored a higher one.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {}
}

}  // namespace

void* operator new(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  note_alloc(p);
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  // The size must be read before the block is freed.
  g_current -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace tovrin::bench {

std::size_t heap_mark() {
  const std::size_t base = g_current.load();
  g_peak = base;
  return base;
}

std::size_t heap_peak() { return g_peak.load(); }

}  // namespace tovrin::bench
