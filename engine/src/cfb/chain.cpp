#include "cfb/chain.h"

#include <algorithm>
#include <unordered_set>

#include "cfb/format.h"
#include "cfb/limits.h"

namespace vestrim::cfb {

std::vector<std::uint32_t> follow_chain(std::span<const std::uint32_t> table, std::uint32_t start,
                                        std::uint64_t max_ids) {
  std::vector<std::uint32_t> chain;
  // A short chain is searched for repeats in place; a set is built only once
  // the chain is long, so the many small streams of a message cost no
  // allocation beyond their chain.
  std::unordered_set<std::uint32_t> visited;
  std::uint32_t id = start;
  while (id < kMaxRegularSector && chain.size() < max_ids) {
    // A chain that loops back is cut at its first repeated id; the length
    // check is a second guard that the repeat check already implies.
    if (chain.size() > table.size()) break;
    if (chain.size() < kChainScanLength) {
      if (std::find(chain.begin(), chain.end(), id) != chain.end()) break;
    } else {
      if (visited.empty()) visited.insert(chain.begin(), chain.end());
      if (!visited.insert(id).second) break;
    }
    chain.push_back(id);
    if (id >= table.size()) break;  // leaves the table: kept as the last id
    id = table[id];
  }
  return chain;
}

}  // namespace vestrim::cfb
