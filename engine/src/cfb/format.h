#pragma once

#include <array>
#include <cstdint>

// Constants of the compound file format ([MS-CFB]) shared by the reader, the
// writer and storage extraction.
namespace vestrim::cfb {

// Ids of 0xFFFFFFFA and above are markers ([MS-CFB] 2.1: MAXREGSECT is
// 0xFFFFFFFA), never sectors: they end a chain and are never read.
inline constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
inline constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
inline constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
inline constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
inline constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
// A directory id meaning "no entry" ([MS-CFB] 2.6.1 NOSTREAM).
inline constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

// The first eight bytes of every compound file ([MS-CFB] 2.2).
inline constexpr std::array<std::uint8_t, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Directory entry object types ([MS-CFB] 2.6.1).
inline constexpr std::uint8_t kTypeStorage = 1;
inline constexpr std::uint8_t kTypeStream = 2;
inline constexpr std::uint8_t kTypeRoot = 5;

// Mini stream sectors are always 64 bytes ([MS-CFB] 2.2, Mini Sector Shift 6).
inline constexpr std::uint64_t kMiniSectorSize = 64;

}  // namespace vestrim::cfb
