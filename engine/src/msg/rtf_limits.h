#pragma once

#include <cstddef>
#include <cstdint>

// Limits of the compressed-RTF decoder and the RTF text scanners, in one
// place. Everything else they do is bounded by the length of their input.
namespace vestrim::msg {

// The decoder reserves its output from the stream's RAWSIZE field, which the
// file controls: a forged size reserves at most this much up front (64 MiB).
// The output still grows past it as bytes are actually produced.
inline constexpr std::uint32_t kMaxRtfReservation = 0x4000000;

// When RAWSIZE is set, decoding stops once the output has grown past RAWSIZE
// plus this slack ([MS-OXRTFCP] streams end a little past RAWSIZE at most).
inline constexpr std::uint32_t kRtfRawSizeSlack = 16;

// A control word whose name is longer than this many letters is read past
// and ignored: none of the words the scanners act on is longer (the longest,
// "colorschememapping", has 18).
inline constexpr std::size_t kMaxRtfControlWordName = 18;

}  // namespace vestrim::msg
