#include "cfb/cfb_file.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include <fmt/format.h>

#include "base/text.h"
#include "cfb/format.h"
#include "cfb/limits.h"

namespace vestrim::cfb {
namespace {

constexpr std::size_t kHeaderSize = 512;

// Header fields ([MS-CFB] 2.2).
constexpr std::size_t kSectorShift = 0x1E;
constexpr std::size_t kMiniSectorShift = 0x20;
constexpr std::size_t kFirstDirectorySector = 0x30;
constexpr std::size_t kMiniStreamCutoff = 0x38;
constexpr std::size_t kFirstMiniFatSector = 0x3C;
constexpr std::size_t kFirstDifatSector = 0x44;
constexpr std::size_t kHeaderDifat = 0x4C;


// Byte offset of sector `id`: the header occupies the first sector's worth
// of bytes, padded to 4096 with 4096-byte sectors.
std::uint64_t sector_offset(std::uint32_t id, std::uint32_t sector_size) {
  return (std::uint64_t{id} + 1) * sector_size;
}

std::optional<std::uint32_t> read_u32(Bytes file, std::uint64_t offset) {
  if (offset > file.size()) return std::nullopt;
  return bytes::le<std::uint32_t>(file, static_cast<std::size_t>(offset));
}

// Copies up to `count` bytes at `offset` of `file` to `out`, zero-filling
// whatever lies past the end of the file.
void append_zero_filled(std::vector<std::uint8_t>& out, Bytes file, std::uint64_t offset, std::size_t count) {
  std::size_t available = 0;
  if (offset < file.size()) available = static_cast<std::size_t>(std::min<std::uint64_t>(count, file.size() - offset));
  const auto* begin = file.data() + (available ? offset : 0);
  out.insert(out.end(), begin, begin + available);
  out.resize(out.size() + (count - available), 0);
}

// The FAT sector ids: the header's 109 entries, then the DIFAT chain
// ([MS-CFB] 2.5). Free or marker entries are skipped, not ended on.
std::vector<std::uint32_t> fat_sector_list(Bytes file, std::uint32_t sector_size, std::uint64_t sector_count) {
  std::vector<std::uint32_t> list;
  for (std::size_t k = 0; k < kHeaderDifatEntries; ++k) {
    const std::uint32_t id = bytes::le_or<std::uint32_t>(file, kHeaderDifat + 4 * k, kFreeSector);
    if (id < kMaxRegularSector) list.push_back(id);
  }
  std::uint32_t id = bytes::le_or<std::uint32_t>(file, kFirstDifatSector, kEndOfChain);
  std::unordered_set<std::uint32_t> visited;
  const std::uint32_t ids_per_sector = sector_size / 4 - 1;
  while (id < kMaxRegularSector && visited.insert(id).second) {
    const std::uint64_t base = sector_offset(id, sector_size);
    for (std::uint32_t k = 0; k < ids_per_sector; ++k) {
      const auto value = read_u32(file, base + 4 * std::uint64_t{k});
      if (!value) break;  // the rest of the sector is past the end as well
      if (*value < kMaxRegularSector) list.push_back(*value);
    }
    const auto next = read_u32(file, base + sector_size - 4);
    if (!next || visited.size() > sector_count) break;
    id = *next;
  }
  return list;
}

// Entries of the sectors in `sectors`, S/4 per sector, 0xFFFFFFFF for any
// entry outside the file; at most `cap` entries.
std::vector<std::uint32_t> read_table(Bytes file, std::span<const std::uint32_t> sectors, std::uint32_t sector_size,
                                      std::uint64_t cap) {
  std::vector<std::uint32_t> table;
  const std::uint32_t per_sector = sector_size / 4;
  for (const std::uint32_t id : sectors) {
    const std::uint64_t base = sector_offset(id, sector_size);
    for (std::uint32_t k = 0; k < per_sector; ++k) {
      if (table.size() >= cap) return table;
      table.push_back(read_u32(file, base + 4 * std::uint64_t{k}).value_or(kFreeSector));
    }
  }
  return table;
}

}  // namespace

Result<CfbFile> CfbFile::open(Bytes file) {
  if (file.size() < kSignature.size() || !std::equal(kSignature.begin(), kSignature.end(), file.begin())) {
    return Error{"missing OLE2/CFB signature"};
  }
  if (file.size() < kHeaderSize) return Error{"file is shorter than a full OLE2/CFB header"};
  const std::uint16_t shift = bytes::le_or<std::uint16_t>(file, kSectorShift, 0);
  if (shift != 9 && shift != 12) {
    return Error{fmt::format("unsupported CFB sector shift {} (expected 9 or 12)", shift)};
  }
  const std::uint16_t mini_shift = bytes::le_or<std::uint16_t>(file, kMiniSectorShift, 0);
  if (mini_shift != 6) return Error{fmt::format("unsupported CFB mini sector shift {} (expected 6)", mini_shift)};

  CfbFile cfb;
  cfb.data = file;
  cfb.sector_size = std::uint32_t{1} << shift;
  const std::uint64_t s = cfb.sector_size;
  // The sector count comes from the length, never from the header.
  const std::uint64_t n = file.size() <= s ? 0 : (file.size() - s + s - 1) / s;
  if (n > kMaxSectorCount) return Error{"CFB container declares an implausible sector count"};

  const std::vector<std::uint32_t> fat_sectors = fat_sector_list(file, cfb.sector_size, n);
  if (fat_sectors.empty()) return Error{"CFB container has no readable FAT"};
  cfb.fat = read_table(file, fat_sectors, cfb.sector_size, std::max<std::uint64_t>(n, 1) + s / 4);

  const std::vector<std::uint32_t> dir_chain =
      follow_chain(cfb.fat, bytes::le_or<std::uint32_t>(file, kFirstDirectorySector, kEndOfChain));
  if (dir_chain.empty()) return Error{"CFB directory chain is unreadable"};
  const std::uint32_t per_sector = cfb.sector_size / 128;
  for (const std::uint32_t id : dir_chain) {
    for (std::uint32_t k = 0; k < per_sector && cfb.entries.size() < kMaxDirectoryEntries; ++k) {
      cfb.entries.push_back(read_dir_entry(file, sector_offset(id, cfb.sector_size) + 128 * k, cfb.sector_size));
    }
    if (cfb.entries.size() >= kMaxDirectoryEntries) break;
  }
  const auto root = std::find_if(cfb.entries.begin(), cfb.entries.end(),
                                 [](const CfbDirEntry& e) { return e.entry_type == kTypeRoot; });
  if (root == cfb.entries.end()) return Error{"CFB directory has no root entry"};
  cfb.root = static_cast<std::size_t>(root - cfb.entries.begin());

  cfb.mini_cutoff = bytes::le_or<std::uint32_t>(file, kMiniStreamCutoff, 0);
  const std::vector<std::uint32_t> mini_fat_chain =
      follow_chain(cfb.fat, bytes::le_or<std::uint32_t>(file, kFirstMiniFatSector, kEndOfChain));
  cfb.mini_fat = read_table(file, mini_fat_chain, cfb.sector_size, UINT64_MAX);
  // The mini stream is the root's stream and always lives in regular sectors.
  cfb.mini_stream = cfb.read_sector_chain(root->start_sector, root->size);
  return cfb;
}

std::vector<std::uint8_t> CfbFile::read_sector_chain(std::uint32_t start, std::uint64_t size) const {
  // Only the sectors that `size` can fill are followed: the rest of a long
  // chain would be walked for nothing, once per stream that shares it.
  const std::vector<std::uint32_t> chain = follow_chain(fat, start, sectors_for(size, sector_size));
  // The chain is at most the FAT's length plus one, so the product cannot
  // overflow; the buffer never exceeds what the chain can hold.
  const std::uint64_t capacity = chain.size() * std::uint64_t{sector_size};
  std::uint64_t wanted = std::min(size, capacity);
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(wanted));
  for (const std::uint32_t id : chain) {
    if (wanted == 0) break;
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(sector_size, wanted));
    append_zero_filled(out, data, sector_offset(id, sector_size), count);
    wanted -= count;
  }
  return out;
}

std::vector<std::uint8_t> CfbFile::read_entry_data(const CfbDirEntry& entry) const {
  if (entry.entry_type == kTypeRoot || entry.size >= mini_cutoff) {
    return read_sector_chain(entry.start_sector, entry.size);
  }
  const std::vector<std::uint32_t> chain =
      follow_chain(mini_fat, entry.start_sector, sectors_for(entry.size, kMiniSectorSize));
  std::uint64_t wanted = std::min<std::uint64_t>(entry.size, chain.size() * std::uint64_t{kMiniSectorSize});
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(wanted));
  for (const std::uint32_t id : chain) {
    if (wanted == 0) break;
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kMiniSectorSize, wanted));
    append_zero_filled(out, mini_stream, std::uint64_t{id} * kMiniSectorSize, count);
    wanted -= count;
  }
  return out;
}

const CfbFile::ChildIndex& CfbFile::child_index(std::size_t storage) const {
  if (const auto it = child_indexes_.find(storage); it != child_indexes_.end()) return it->second;
  const std::vector<std::uint32_t> children = child_indices(entries, storage);
  // In a sound file every entry has one parent, so all indexes together hold
  // at most one key per entry; a forged file whose storages share subtrees
  // could hold many more, and then the indexes start over.
  if (indexed_children_ + children.size() > kMaxIndexedChildren) {
    child_indexes_.clear();
    indexed_children_ = 0;
  }
  ChildIndex& index = child_indexes_[storage];
  index.reserve(children.size());
  for (const std::uint32_t id : children) {
    std::string key(1, static_cast<char>(entries[id].entry_type));
    key += ascii_lower(entries[id].name);
    index.try_emplace(std::move(key), id);  // an earlier child of the same key stays
  }
  indexed_children_ += children.size();
  return index;
}

std::optional<std::size_t> CfbFile::find_entry(const CfbPath& path, std::uint8_t last_type) const {
  std::size_t current = root;
  for (std::size_t level = 0; level < path.size(); ++level) {
    const std::uint8_t wanted = level + 1 == path.size() ? last_type : kTypeStorage;
    std::string key(1, static_cast<char>(wanted));
    key += ascii_lower(path[level]);
    const ChildIndex& index = child_index(current);
    const auto match = index.find(key);
    if (match == index.end()) return std::nullopt;
    current = match->second;
  }
  return current;
}

std::optional<std::vector<CfbChild>> CfbFile::list_storage(const CfbPath& path) const {
  const std::optional<std::size_t> storage = find_entry(path, kTypeStorage);
  if (!storage) return std::nullopt;
  std::vector<CfbChild> children;
  for (const std::uint32_t id : child_indices(entries, *storage)) {
    children.push_back({entries[id].name, entries[id].entry_type == kTypeStorage});
  }
  // std::string compares bytes as unsigned char, so a prefix sorts first.
  std::stable_sort(children.begin(), children.end(), [](const CfbChild& a, const CfbChild& b) {
    if (a.name != b.name) return a.name < b.name;
    return !a.is_storage && b.is_storage;
  });
  return children;
}

std::optional<std::vector<std::uint8_t>> CfbFile::read_stream(const CfbPath& path) const {
  if (path.empty()) return std::nullopt;
  const std::optional<std::size_t> stream = find_entry(path, kTypeStream);
  if (!stream) return std::nullopt;
  return read_entry_data(entries[*stream]);
}

}  // namespace vestrim::cfb
