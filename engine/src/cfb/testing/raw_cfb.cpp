/*
 * Builds a bare compound file in memory for tests that patch single fields. The constructor writes
 * a header for the given sector shift, then makes sector 0 the only FAT sector and sector 1 a
 * one-sector directory chain. Every other FAT slot is left free. Tests then overwrite bytes, FAT
 * slots and directory entries through writers that go through `at`, so an offset past the buffer
 * throws std::out_of_range instead of writing outside it.
 */
#include "cfb/testing/raw_cfb.h"

#include <algorithm>

#include "cfb/format.h"

namespace vestrim::cfb::testing {

RawCfb::RawCfb(std::uint16_t sector_shift, std::size_t sectors)
    : bytes((sectors + 1) << sector_shift, 0), sector_size_(std::uint32_t{1} << sector_shift) {
  std::copy(kSignature.begin(), kSignature.end(), bytes.begin());
  u16(0x18, 0x003E);
  // Shift 12 (4096-byte sectors) gets major version 4; any other shift gets 3.
  u16(0x1A, sector_shift == 12 ? 4 : 3);
  u16(0x1C, 0xFFFE);
  u16(0x1E, sector_shift);
  u16(0x20, 6);
  u32(0x2C, 1);
  u32(0x30, 1);
  // The mini stream cutoff is 4096 bytes; the mini FAT and the DIFAT chain are both empty.
  u32(0x38, 4096);
  u32(0x3C, 0xFFFFFFFE);
  u32(0x44, 0xFFFFFFFE);
  // All 109 header DIFAT slots are marked free, then the first lists sector 0 as the FAT.
  fill(0x4C, 109 * 4, 0xFF);
  u32(0x4C, 0);
  // The FAT sector starts all free before the FAT's own slot and the directory's slot are set.
  fill(sector_offset(0), sector_size_, 0xFF);
  set_fat(0, 0xFFFFFFFD);
  set_fat(1, 0xFFFFFFFE);
}

void RawCfb::u8(std::size_t offset, std::uint8_t v) { bytes.at(offset) = v; }

void RawCfb::u16(std::size_t offset, std::uint16_t v) {
  for (std::size_t i = 0; i < 2; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

void RawCfb::u32(std::size_t offset, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

void RawCfb::u64(std::size_t offset, std::uint64_t v) {
  for (std::size_t i = 0; i < 8; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

void RawCfb::fill(std::size_t offset, std::size_t count, std::uint8_t v) {
  for (std::size_t i = 0; i < count; ++i) bytes.at(offset + i) = v;
}

void RawCfb::set_fat(std::uint32_t index, std::uint32_t value) { u32(sector_offset(0) + 4 * std::size_t{index}, value); }

void RawCfb::set_entry(std::uint32_t k, const Entry& entry) {
  const std::size_t z = entry_offset(k);
  // The whole 128-byte entry is cleared first, so no field from an earlier entry survives.
  fill(z, 128, 0);
  for (std::size_t i = 0; i < entry.name.size() && i < 31; ++i) u16(z + 2 * i, static_cast<std::uint8_t>(entry.name[i]));
  // The length comes from the whole name plus its NUL, so "abc" gives 8.
  u16(z + 0x40, static_cast<std::uint16_t>((entry.name.size() + 1) * 2));
  u8(z + 0x42, entry.type);
  u8(z + 0x43, 1);
  u32(z + 0x44, entry.left);
  u32(z + 0x48, entry.right);
  u32(z + 0x4C, entry.child);
  u32(z + 0x74, entry.start);
  u64(z + 0x78, entry.size);
}

}  // namespace vestrim::cfb::testing
