#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "cfb/cfb_file.h"

namespace vestrim::cfb {

// One stream to write: its storages from the top down, then its own name.
struct CfbStream {
  CfbPath path;  // never empty
  std::vector<std::uint8_t> data;
};

// One directory entry under construction. Its index in the node list is
// its directory id in the written file; node 0 is the root.
struct CfbNode {
  std::string name;
  // What siblings are ordered by, found once per node rather than on every
  // comparison: the name's length in UTF-16 units, then its upper-cased form.
  std::size_t name_units = 0;
  std::string upper_name;
  std::vector<std::uint32_t> children;  // in creation order
  std::span<const std::uint8_t> data;  // streams only: the written stream's bytes, not a copy
  std::uint64_t size = 0;
  std::uint32_t start_sector = 0xFFFFFFFE;
  std::uint32_t left = 0xFFFFFFFF;
  std::uint32_t right = 0xFFFFFFFF;
  std::uint32_t child = 0xFFFFFFFF;
  std::uint8_t entry_type = 2;  // 1 storage, 2 stream, 5 root
  std::uint8_t color = 1;       // 0 red, 1 black
};

// `streams` with one more stream holding copies of `path` and `data`; an
// empty path is an error.
[[nodiscard]] Result<std::vector<CfbStream>> add_stream(std::vector<CfbStream> streams, const CfbPath& path,
                                                        std::span<const std::uint8_t> data);

// A new compound file ([MS-CFB] version 3, 512-byte sectors, header DIFAT
// only) holding `streams`, storages made from their paths. Fails when a path
// is empty, when one name is both a stream and a storage on one path, or
// when the file would need more than 109 FAT sectors.
[[nodiscard]] Result<std::vector<std::uint8_t>> build_cfb(const std::vector<CfbStream>& streams);

// Appends `data` as 512-byte sectors (the last zero-padded) to `sectors`
// and their chain to `fat`; returns the first sector's id, or end-of-chain
// for empty data.
std::uint32_t write_sectors(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& sectors,
                            std::vector<std::uint32_t>& fat);

// Inserts node `id` into the left-leaning red-black sibling tree rooted at
// `root` (0xFFFFFFFF when empty), ordered as [MS-CFB] 2.6.4 orders names
// (by the nodes' name_units and upper_name); returns the new root. The caller colours the returned root black.
std::uint32_t insert_child(std::uint32_t root, std::uint32_t id, std::vector<CfbNode>& nodes);

}  // namespace vestrim::cfb
