// How much heap the layout of a section holds at once. A binary of its own,
// because it replaces the global operator new to count live bytes.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "pdfout/layout.h"
#include "pdfout/pdf_document.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};

// Every block carries its size in front, so that delete can count it off.
constexpr std::size_t kHead = alignof(std::max_align_t);

void* counted_alloc(std::size_t size) {
  void* block = std::malloc(size + kHead);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  if (counting.load(std::memory_order_relaxed)) {
    const std::size_t now = live.fetch_add(size, std::memory_order_relaxed) + size;
    std::size_t seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
  }
  return static_cast<char*>(block) + kHead;
}

void counted_free(void* p) noexcept {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - kHead;
  if (counting.load(std::memory_order_relaxed)) {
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
  return operator new(size, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_free(p); }

namespace vestrim::pdfout {
namespace {

// A body of two million line feeds lays out to no page at all; holding a
// line record for each of them first would take some hundred megabytes.
TEST(LayoutMemory, BlankLinesAreNotHeldAsAList) {
  const std::string body(2'000'000, '\n');
  PdfDocument doc;
  live = 0;
  peak = 0;
  counting = true;
  add_section(doc, {}, body, {}, {}, {});
  counting = false;
  EXPECT_LT(peak.load(), std::size_t{4} << 20) << "peak heap during layout: " << peak.load();
  EXPECT_EQ(doc.pages.size(), 1u);  // the rule
}

}  // namespace
}  // namespace vestrim::pdfout
