#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_reader.h"

namespace vestrim::cfb {

// One directory entry as read ([MS-CFB] 2.6.1). Nothing is validated: the
// type and colour are kept as stored, ids may point anywhere.
struct CfbDirEntry {
  std::string name;                        // UTF-8, from the UTF-16LE name
  std::uint64_t size = 0;                  // stream size (low 32 bits with 512-byte sectors)
  std::uint32_t start_sector = 0xFFFFFFFE;  // first sector, or first mini sector
  std::uint32_t left = 0xFFFFFFFF;
  std::uint32_t right = 0xFFFFFFFF;
  std::uint32_t child = 0xFFFFFFFF;
  std::uint8_t entry_type = 0;  // 1 storage, 2 stream, 5 root
  std::uint8_t color = 1;       // 0 red, 1 black; not used by the reader
};

// One element of a storage listing.
struct CfbChild {
  std::string name;
  bool is_storage = false;  // the entry's type is 1

  friend bool operator==(const CfbChild&, const CfbChild&) = default;
};

// The directory entry that starts at byte `offset` of `file` ([MS-CFB]
// 2.6.1). Fields lying partly or wholly outside the file take defaults; the
// 64-bit size is read whole only with 4096-byte sectors.
CfbDirEntry read_dir_entry(Bytes file, std::uint64_t offset, std::uint32_t sector_size);

// Indices of the children of entry `storage`: its sibling tree walked node,
// right subtree, left subtree, each entry at most once; types not looked at.
std::vector<std::uint32_t> child_indices(std::span<const CfbDirEntry> entries, std::size_t storage);

// A path component matches a name when both are equal byte for byte after
// ASCII A-Z are lower-cased.
bool cfb_name_matches(std::string_view component, std::string_view name);

}  // namespace vestrim::cfb
