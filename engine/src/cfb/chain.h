#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vestrim::cfb {

// The ids of the chain that starts at `start` in `table` (a FAT or mini
// FAT, [MS-CFB] 2.3): cut at the first repeated id, after an id outside the
// table (kept as the last element) and at a marker id (0xFFFFFFFA or more).
// Never longer than the table plus one.
std::vector<std::uint32_t> follow_chain(std::span<const std::uint32_t> table, std::uint32_t start);

}  // namespace vestrim::cfb
