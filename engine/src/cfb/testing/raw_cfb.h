#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// A hand-laid compound file for reader tests: the header, sector 0 holding
// the FAT, sector 1 the directory, further sectors zero. Every field can be
// overwritten, to plant a cycle, a sector past the end or a forged size.
namespace vestrim::cfb::testing {

class RawCfb {
 public:
  // `sector_shift` 9 or 12; `sectors` counts the FAT and directory sectors.
  explicit RawCfb(std::uint16_t sector_shift = 9, std::size_t sectors = 4);

  std::uint32_t sector_size() const { return sector_size_; }
  std::size_t sector_offset(std::uint32_t id) const { return (std::size_t{id} + 1) * sector_size_; }

  void u8(std::size_t offset, std::uint8_t v);
  void u16(std::size_t offset, std::uint16_t v);
  void u32(std::size_t offset, std::uint32_t v);
  void u64(std::size_t offset, std::uint64_t v);
  void fill(std::size_t offset, std::size_t count, std::uint8_t v);

  void set_fat(std::uint32_t index, std::uint32_t value);

  // Directory entry `k` of sector 1: name (ASCII), type, siblings, child,
  // start sector and size. The name length field counts the NUL.
  struct Entry {
    std::string_view name;
    std::uint8_t type = 2;
    std::uint32_t left = 0xFFFFFFFF;
    std::uint32_t right = 0xFFFFFFFF;
    std::uint32_t child = 0xFFFFFFFF;
    std::uint32_t start = 0xFFFFFFFE;
    std::uint64_t size = 0;
  };
  void set_entry(std::uint32_t k, const Entry& entry);
  std::size_t entry_offset(std::uint32_t k) const { return sector_offset(1) + 128 * std::size_t{k}; }

  std::vector<std::uint8_t> bytes;

 private:
  std::uint32_t sector_size_;
};

}  // namespace vestrim::cfb::testing
