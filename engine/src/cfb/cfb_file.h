#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/byte_reader.h"
#include "base/result.h"
#include "cfb/chain.h"
#include "cfb/directory.h"

namespace vestrim::cfb {

// A storage or stream is addressed by its names from the root down; the
// empty path is the root storage.
using CfbPath = std::vector<std::string>;

// A compound file ([MS-CFB]) held whole in memory by the caller. The reader
// is tolerant: only a broken header or directory refuses the file; damaged
// chains are cut where they go wrong and reads outside the file give zeros.
// The file borrows `data`, which must outlive it; nothing changes after
// `open` returns.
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
  [[nodiscard]] Result<std::vector<std::uint8_t>> extract_storage(const CfbPath& path) const;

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
};

}  // namespace vestrim::cfb
