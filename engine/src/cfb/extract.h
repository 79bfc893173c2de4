#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/result.h"
#include "cfb/cfb_file.h"
#include "cfb/writer.h"

namespace vestrim::cfb {

// Running totals of one storage walk. Stream data is copied only while the
// total stays within the extraction limit, so a directory whose entries all
// share one large chain cannot make the walk copy it over and over.
struct CollectState {
  explicit CollectState(ExtractBudget& from) : budget(from) {}

  ExtractBudget& budget;             // what the collection may hold
  std::uint64_t taken = 0;           // what it has taken from `budget` so far
  std::vector<std::uint64_t> sizes;  // each collected stream's true length (0 once past the limit)
  std::uint64_t total = 0;           // their sum, held at the limit plus one
  std::size_t children_walked = 0;   // every child visited, across storages
};

// Appends every stream below entry `storage` to `out`, each with the path
// below the extracted storage (`prefix` holds the names so far, `depth` is
// 0 for the extracted storage). Fails when the tree is nested too deeply,
// holds too many streams, or walks more children than the directory holds
// (a storage reached twice through a forged tree), or when what it collects
// exceeds the state's budget.
[[nodiscard]] Status collect_streams(const CfbFile& file, std::size_t storage, CfbPath& prefix,
                                     std::vector<CfbStream>& out, unsigned depth, CollectState& state);

}  // namespace vestrim::cfb
