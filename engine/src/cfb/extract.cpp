#include "cfb/extract.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

#include "base/text.h"
#include "cfb/format.h"
#include "cfb/limits.h"
#include "cfb/utf16.h"

namespace vestrim::cfb {
namespace {


constexpr std::string_view kPropertiesStream = "__properties_version1.0";
// [MS-OXMSG] 2.4.1: an embedded message's property header is 24 bytes, a
// top-level message's 32 (the same fields plus 8 reserved bytes).
constexpr std::size_t kEmbeddedHeader = 24;
constexpr std::size_t kTopLevelPadding = 8;

Error limits_error() { return Error{"CFB storage tree exceeds extraction safety limits"}; }

// The length `read_entry_data` gives for `entry`, found without copying:
// min(size, chain length × sector size).
std::uint64_t entry_data_size(const CfbFile& file, const CfbDirEntry& entry) {
  const bool regular = entry.entry_type == kTypeRoot || entry.size >= file.mini_cutoff;
  const std::uint64_t sector = regular ? file.sector_size : kMiniSectorSize;
  const std::vector<std::uint32_t> chain =
      follow_chain(regular ? std::span<const std::uint32_t>(file.fat) : std::span<const std::uint32_t>(file.mini_fat),
                   entry.start_sector, sectors_for(entry.size, sector));
  return std::min<std::uint64_t>(entry.size, chain.size() * sector);
}

// What collecting one stream holds: its record, its path (in the collected
// list and again in the writer's) and, when it is copied, its data.
std::uint64_t collected_bytes(const CfbPath& path, std::uint64_t data_size) {
  std::uint64_t bytes = kCollectedStreamBytes + data_size;
  for (const std::string& name : path) bytes += kCollectedNameBytes + 2 * std::uint64_t{name.size()};
  return bytes;
}

std::string join_path(const CfbPath& path) {
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i) out += '/';
    out += path[i];
  }
  return out;
}

// The checks on the collected streams, in collection order, stopping at the
// first failure: every name 1 to 31 UTF-16 units, no two paths equal after
// full upper-casing, and a total size that fits 64 bits. Gives the total.
Result<std::uint64_t> check_streams(const std::vector<CfbStream>& streams, const std::vector<std::uint64_t>& sizes) {
  // A storage's names recur in the path of every stream below it: each
  // distinct name is checked and upper-cased once, and the paths compared
  // hold views of those upper-cased names rather than copies.
  std::unordered_map<std::string_view, std::string> upper_names;
  std::set<std::vector<std::string_view>> seen;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < streams.size(); ++i) {
    std::vector<std::string_view> upper;
    upper.reserve(streams[i].path.size());
    for (const std::string& name : streams[i].path) {
      const auto [known, fresh] = upper_names.try_emplace(name);
      if (fresh) {
        const std::size_t units = utf16_length(name);
        if (units == 0 || units > kMaxNameUnits) {
          return Error{fmt::format("CFB name is empty or exceeds 31 UTF-16 units: {}", name)};
        }
        known->second = full_upper(name);
      }
      upper.push_back(known->second);
    }
    if (!seen.insert(std::move(upper)).second) return Error{"duplicate case-insensitive CFB stream path"};
    if (sizes[i] > UINT64_MAX - total) return Error{"CFB extraction size overflow"};
    total += sizes[i];
  }
  return total;
}

}  // namespace

Status collect_streams(const CfbFile& file, std::size_t storage, CfbPath& prefix, std::vector<CfbStream>& out,
                       unsigned depth, CollectState& state) {
  if (depth > kMaxExtractDepth || out.size() >= kMaxExtractStreams) return limits_error();
  for (const std::uint32_t id : child_indices(file.entries, storage)) {
    // In a tree each entry is the child of one storage, so a walk that meets
    // more children than the directory holds has been led round a cycle or
    // into a shared subtree.
    if (++state.children_walked > file.entries.size()) return limits_error();
    const CfbDirEntry& child = file.entries[id];
    if (child.entry_type == kTypeStorage) {
      prefix.push_back(child.name);
      Status inner = collect_streams(file, id, prefix, out, depth + 1, state);
      prefix.pop_back();
      if (!inner) return inner;
    } else if (child.entry_type == kTypeStream) {
      CfbStream stream;
      stream.path = prefix;
      stream.path.push_back(child.name);
      // Once the total is past the limit the extraction fails on it (unless
      // a name fails first), so further sizes are not worth a chain walk.
      const std::uint64_t size = state.total <= kMaxExtractBytes ? entry_data_size(file, child) : 0;
      const std::uint64_t cost = collected_bytes(stream.path, state.total + size <= kMaxExtractBytes ? size : 0);
      if (!state.budget.take(cost)) return limits_error();
      state.taken += cost;
      // Past the size limit the extraction fails anyway; the data is left
      // out so that forged entries sharing one long chain cost no copies.
      state.total = std::min(state.total + std::min(size, kMaxExtractBytes + 1), kMaxExtractBytes + 1);
      if (state.total <= kMaxExtractBytes) stream.data = file.read_entry_data(child);
      state.sizes.push_back(size);
      out.push_back(std::move(stream));
    }
  }
  return {};
}

namespace {

Result<std::vector<std::uint8_t>> extract_with(const CfbFile& file, const CfbPath& path, CollectState& state) {
  const std::optional<std::size_t> storage = file.find_entry(path, kTypeStorage);
  if (!storage) return Error{fmt::format("CFB storage not found: {}", join_path(path))};

  std::vector<CfbStream> streams;
  CfbPath prefix;
  if (Status collected = collect_streams(file, *storage, prefix, streams, 0, state); !collected) {
    return std::move(collected).take_error();
  }

  Result<std::uint64_t> total = check_streams(streams, state.sizes);
  if (!total) return std::move(total).take_error();
  if (*total > kMaxExtractBytes) {
    return Error{"embedded CFB exceeds the 5 MiB safe writer limit (DIFAT output is not implemented)"};
  }

  std::vector<CfbStream> list;
  bool has_properties = false;
  for (CfbStream& stream : streams) {
    if (stream.path.size() == 1 && stream.path[0] == kPropertiesStream) {
      if (stream.data.size() < kEmbeddedHeader) {
        return Error{"embedded MSG properties header is shorter than 24 bytes"};
      }
      stream.data.insert(stream.data.begin() + kEmbeddedHeader, kTopLevelPadding, 0);
      has_properties = true;
    }
    Result<std::vector<CfbStream>> added = add_stream(std::move(list), stream.path, stream.data);
    if (!added) return std::move(added).take_error();
    list = std::move(added).value();
    stream = {};  // the list holds its copy now
  }
  if (!has_properties) return Error{"embedded MSG has no root __properties_version1.0 stream"};
  return build_cfb(list);
}

}  // namespace

Result<std::vector<std::uint8_t>> CfbFile::extract_storage(const CfbPath& path) const {
  ExtractBudget budget = ExtractBudget::for_input(data.size());
  return extract_storage(path, budget);
}

Result<std::vector<std::uint8_t>> CfbFile::extract_storage(const CfbPath& path, ExtractBudget& budget) const {
  CollectState state(budget);
  Result<std::vector<std::uint8_t>> extracted = extract_with(*this, path, state);
  // The file returned stays taken; what was collected to make it is freed.
  if (extracted && !budget.take(extracted->size())) extracted = limits_error();
  budget.give_back(state.taken);
  return extracted;
}

}  // namespace vestrim::cfb
