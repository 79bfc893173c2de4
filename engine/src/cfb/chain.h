#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vestrim::cfb {

// The number of sectors of `sector_size` bytes that `size` bytes fill.
inline std::uint64_t sectors_for(std::uint64_t size, std::uint64_t sector_size) {
  return size / sector_size + (size % sector_size != 0 ? 1 : 0);
}

// The ids of the chain that starts at `start` in `table` (a FAT or mini
// FAT, [MS-CFB] 2.3): cut at the first repeated id, after an id outside the
// table (kept as the last element) and at a marker id (0xFFFFFFFA or more).
// Never longer than the table plus one. A reader that needs only the first
// `max_ids` sectors stops there, so a small stream on a long shared chain
// costs no more than its own sectors.
std::vector<std::uint32_t> follow_chain(std::span<const std::uint32_t> table, std::uint32_t start,
                                        std::uint64_t max_ids = UINT64_MAX);

}  // namespace vestrim::cfb
