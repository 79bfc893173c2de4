#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/byte_reader.h"
#include "base/result.h"
#include "cfb/chain.h"
#include "cfb/directory.h"
#include "cfb/extract_budget.h"

namespace vestrim::cfb {

// A storage or stream is addressed by its names from the root down; the
// empty path is the root storage.
using CfbPath = std::vector<std::string>;

// A compound file ([MS-CFB]) held whole in memory by the caller. The reader
// is tolerant: only a broken header or directory refuses the file; damaged
// chains are cut where they go wrong and reads outside the file give zeros.
// The file borrows `data`, which must outlive it. Its contents do not change
// after `open` returns, but look-ups fill an index of the storages they pass
// through, so one CfbFile is not for use from two threads at once.
class CfbFile {
 public:
  [[nodiscard]] static Result<CfbFile> open(Bytes file);

  // The children of the storage at `path`, sorted by name bytes (a stream
  // before a storage of the same name); nothing when `path` does not lead to
  // a storage. Names match with ASCII letters compared without case.
  std::optional<std::vector<CfbChild>> list_storage(const CfbPath& path) const;

  // The bytes of the stream at `path`; nothing when the path is empty or
  // does not lead to a stream. Damage shows as short or zero-padded data.
  std::optional<std::vector<std::uint8_t>> read_stream(const CfbPath& path) const;

  // The storage at `path` (empty for the root) as a standalone compound file
  // whose root holds the storage's streams. The storage is taken to be an
  // embedded Outlook message ([MS-OXMSG] 2.2.3): its property stream gets
  // the 32-byte header of a top-level message.
  // It fails when it would hold more than `budget` allows and keeps the
  // returned file's size taken from it; without a budget it gets one for
  // this file alone.
  [[nodiscard]] Result<std::vector<std::uint8_t>> extract_storage(const CfbPath& path) const;
  [[nodiscard]] Result<std::vector<std::uint8_t>> extract_storage(const CfbPath& path, ExtractBudget& budget) const;

  // The bytes of one entry: the root and streams of at least `mini_cutoff`
  // bytes from regular sectors, smaller streams from the mini stream.
  std::vector<std::uint8_t> read_entry_data(const CfbDirEntry& entry) const;

  // min(size, chain capacity) bytes of the regular-sector chain at `start`;
  // sectors outside the file read as zero bytes.
  std::vector<std::uint8_t> read_sector_chain(std::uint32_t start, std::uint64_t size) const;

  // The entry index reached from the root along `path` through storages
  // (type 1), then a last name of `last_type`; nothing when there is none.
  // The empty path gives the root.
  std::optional<std::size_t> find_entry(const CfbPath& path, std::uint8_t last_type) const;

  std::vector<std::uint32_t> fat;
  std::vector<std::uint32_t> mini_fat;
  std::vector<CfbDirEntry> entries;  // an entry's id is its index
  std::vector<std::uint8_t> mini_stream;
  Bytes data;
  std::uint32_t sector_size = 512;  // 512 or 4096
  std::uint64_t mini_cutoff = 4096;  // as the header says, not validated
  std::size_t root = 0;

 private:
  // A storage's children by entry type and ASCII-lower-cased name; each key
  // holds the first such child in walk order (child_indices).
  using ChildIndex = std::unordered_map<std::string, std::uint32_t>;

  // The index of `storage`, built on its first look-up, so that finding
  // each of a storage's n children costs n walks of its tree no more.
  const ChildIndex& child_index(std::size_t storage) const;

  mutable std::unordered_map<std::size_t, ChildIndex> child_indexes_;
  mutable std::size_t indexed_children_ = 0;  // keys held in child_indexes_
};

}  // namespace vestrim::cfb
