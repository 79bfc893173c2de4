#include "cfb/directory.h"

#include <algorithm>

#include "base/text.h"
#include "cfb/format.h"
#include "cfb/limits.h"
#include "cfb/utf16.h"

namespace vestrim::cfb {
namespace {

// Field offsets inside a 128-byte directory entry ([MS-CFB] 2.6.1).
constexpr std::uint64_t kNameLength = 0x40;
constexpr std::uint64_t kObjectType = 0x42;
constexpr std::uint64_t kColor = 0x43;
constexpr std::uint64_t kLeft = 0x44;
constexpr std::uint64_t kRight = 0x48;
constexpr std::uint64_t kChild = 0x4C;
constexpr std::uint64_t kStartSector = 0x74;
constexpr std::uint64_t kStreamSize = 0x78;
constexpr std::uint64_t kEntrySize = 128;

bool inside(Bytes file, std::uint64_t offset, std::uint64_t size) {
  return offset <= file.size() && size <= file.size() - offset;
}

template <class T>
T read_or(Bytes file, std::uint64_t offset, T fallback) {
  if (!inside(file, offset, sizeof(T))) return fallback;
  return bytes::le_or<T>(file, static_cast<std::size_t>(offset), fallback);
}

}  // namespace

CfbDirEntry read_dir_entry(Bytes file, std::uint64_t z, std::uint32_t sector_size) {
  CfbDirEntry entry;
  if (inside(file, z, kObjectType)) {
    const std::uint16_t name_bytes = read_or<std::uint16_t>(file, z + kNameLength, 0);
    // The length counts the terminating NUL; 2 or 3 bytes is an empty name
    // and the 64-byte field holds at most 31 units before its NUL.
    if (name_bytes >= 4) {
      const std::size_t units = std::min<std::size_t>(name_bytes, 64) / 2 - 1;
      entry.name = utf16le_to_utf8(bytes::slice(file, static_cast<std::size_t>(z), 2 * units));
    }
  }
  entry.entry_type = read_or<std::uint8_t>(file, z + kObjectType, 0);
  entry.color = read_or<std::uint8_t>(file, z + kColor, 1);
  entry.left = read_or<std::uint32_t>(file, z + kLeft, kNoStream);
  entry.right = read_or<std::uint32_t>(file, z + kRight, kNoStream);
  entry.child = read_or<std::uint32_t>(file, z + kChild, kNoStream);
  entry.start_sector = read_or<std::uint32_t>(file, z + kStartSector, kEndOfChain);
  if (inside(file, z, kEntrySize)) {
    // Version 3 files leave the high 32 bits undefined ([MS-CFB] 2.6.3): only
    // a file with 4096-byte sectors gives them meaning.
    entry.size = sector_size == 4096 ? read_or<std::uint64_t>(file, z + kStreamSize, 0)
                                     : read_or<std::uint32_t>(file, z + kStreamSize, 0);
  }
  return entry;
}

std::vector<std::uint32_t> child_indices(std::span<const CfbDirEntry> entries, std::size_t storage) {
  std::vector<std::uint32_t> result;
  if (storage >= entries.size()) return result;
  std::vector<bool> visited(entries.size(), false);
  // Each entry is pushed only by a newly visited parent, so the stack holds
  // at most two ids per entry plus the first.
  std::vector<std::uint32_t> stack{entries[storage].child};
  while (!stack.empty()) {
    const std::uint32_t id = stack.back();
    stack.pop_back();
    if (id >= entries.size() || visited[id]) continue;
    visited[id] = true;
    result.push_back(id);
    stack.push_back(entries[id].left);
    stack.push_back(entries[id].right);
  }
  return result;
}

bool cfb_name_matches(std::string_view component, std::string_view name) {
  return ascii_iequals(component, name);
}

}  // namespace vestrim::cfb
