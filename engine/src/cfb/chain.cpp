#include "cfb/chain.h"

#include <unordered_set>

#include "cfb/format.h"
#include "cfb/limits.h"

namespace vestrim::cfb {

std::vector<std::uint32_t> follow_chain(std::span<const std::uint32_t> table, std::uint32_t start,
                                        std::uint64_t max_ids) {
  std::vector<std::uint32_t> chain;
  std::unordered_set<std::uint32_t> visited;
  std::uint32_t id = start;
  while (id < kMaxRegularSector && chain.size() < max_ids) {
    // A chain that loops back is cut at its first repeated id; the length
    // check is a second guard that the visited set already implies.
    if (!visited.insert(id).second || chain.size() > table.size()) break;
    chain.push_back(id);
    if (id >= table.size()) break;  // leaves the table: kept as the last id
    id = table[id];
  }
  return chain;
}

}  // namespace vestrim::cfb
