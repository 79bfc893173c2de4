/*
 * Replaces the global allocation and deallocation operators with ones that put a size header in
 * front of each block and, while counting is on, track the live and peak heap bytes in atomics.
 * start_heap_count resets both counters and turns counting on. stop_heap_count turns it off and
 * returns the peak.
 */
#include "base/testing/heap_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};

// Every block carries its size in front, so that delete can count it off.
constexpr std::size_t kHead = alignof(std::max_align_t);

void* counted_alloc(std::size_t size) {
  // The header is max_align_t wide, so the pointer handed out keeps the alignment that malloc
  // gives.
  void* block = std::malloc(size + kHead);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  if (counting.load(std::memory_order_relaxed)) {
    const std::size_t now = live.fetch_add(size, std::memory_order_relaxed) + size;
    std::size_t seen = peak.load(std::memory_order_relaxed);
    // Raises peak to now unless a larger value is already stored. A failed exchange reloads seen
    // and the loop tries again.
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
  }
  return static_cast<char*>(block) + kHead;
}

void counted_free(void* p) noexcept {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - kHead;
  if (counting.load(std::memory_order_relaxed)) {
    // Subtracts the size that counted_alloc stored in the header.
    live.fetch_sub(*static_cast<std::size_t*>(block), std::memory_order_relaxed);
  }
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return counted_alloc(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  // Forwards to the scalar nothrow form, which turns bad_alloc into nullptr.
  return operator new(size, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_free(p); }

namespace vestrim::testing {

void start_heap_count() {
  live = 0;
  peak = 0;
  counting = true;
}

std::size_t stop_heap_count() {
  counting = false;
  return peak.load();
}

}  // namespace vestrim::testing
