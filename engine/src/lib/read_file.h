#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/result.h"

namespace vestrim::lib {

// An allocator whose new elements are left uninitialised: a buffer that a
// read() fills at once need not be zeroed first.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
  static_assert(std::is_trivial_v<T>);
  template <class U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  using std::allocator<T>::allocator;
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// The bytes of a whole file.
using FileBytes = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

// Reads a whole regular file into a buffer of its size. The error is the
// system's description of the failure (for example "No such file or
// directory"). Anything that is not a regular file once opened (a folder, a
// pipe, a device) is refused, so a FIFO cannot stall a run and /dev/zero
// cannot exhaust memory.
[[nodiscard]] Result<FileBytes> read_whole_file(const std::filesystem::path& path);

}  // namespace vestrim::lib
