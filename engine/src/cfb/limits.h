#pragma once

#include <cstddef>
#include <cstdint>

// Limits of the compound-file reader and writer, in one place. Everything
// else is bounded by the length of the file being read.
namespace vestrim::cfb {

// A file with more sectors than this (2 GiB of 512-byte sectors) is refused:
// it bounds the FAT and the DIFAT walk, which are sized from the file length.
inline constexpr std::uint64_t kMaxSectorCount = 0x400000;

// The directory is read up to this many entries. Outlook files hold a few
// thousand at most; the cap bounds every walk over directory ids.
inline constexpr std::size_t kMaxDirectoryEntries = 65536;

// Name look-ups keep an index of each storage they pass through; together
// the indexes hold at most this many children before they are dropped and
// rebuilt. A sound file never gets near it (each entry has one parent).
inline constexpr std::size_t kMaxIndexedChildren = 2 * kMaxDirectoryEntries;

// Extraction of a storage into a file of its own: storages nested deeper than
// this below the extracted one, or this many streams, stop the walk. Real
// messages nest attachments a handful of levels deep.
inline constexpr unsigned kMaxExtractDepth = 64;
inline constexpr std::size_t kMaxExtractStreams = 65536;

// What the extractions from one input may hold at once (ExtractBudget):
// this many bytes per input byte, plus a base. A forged tree can give every
// one of 65,536 streams a path 64 storages deep from a few megabytes of
// directory; the bound keeps its collection within memory.
inline constexpr std::uint64_t kExtractBytesPerInputByte = 16;
inline constexpr std::uint64_t kExtractBaseBytes = 64 * 1024 * 1024;

// What one collected stream costs beyond its data and names: its record, its
// size entry and its entries in the path checks. Each name of its path costs
// kCollectedNameBytes plus twice its length (the collected path and the
// writer's copy).
inline constexpr std::uint64_t kCollectedStreamBytes = 256;
inline constexpr std::uint64_t kCollectedNameBytes = 96;

// Stream data an extracted file may hold. The writer emits the header's 109
// DIFAT entries and no DIFAT sectors, which caps a file at 13,952 sectors;
// 5 MiB of data fits with room for the tables.
inline constexpr std::uint64_t kMaxExtractBytes = 5 * 1024 * 1024;

// A name is at most 31 UTF-16 code units plus its terminating NUL in the
// 64-byte name field of a directory entry ([MS-CFB] 2.6.1).
inline constexpr std::size_t kMaxNameUnits = 31;

// The writer's header holds 109 FAT sector ids and it writes no DIFAT
// sectors ([MS-CFB] 2.2), so a written file has at most 109 FAT sectors.
inline constexpr std::uint32_t kHeaderDifatEntries = 109;

}  // namespace vestrim::cfb
