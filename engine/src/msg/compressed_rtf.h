#pragma once

#include <cstdint>
#include <vector>

#include "base/byte_reader.h"
#include "base/result.h"

namespace vestrim::msg {

// Decodes a compressed-RTF stream ([MS-OXRTFCP]), the bytes of the property
// PidTagRtfCompressed, into the RTF it holds: stored as it is ("MELA") or
// compressed ("LZFu"). Lenient on purpose: the CRC is never checked, a
// truncated payload yields what was decoded before it ran out, and a stream
// without an end marker ends with its payload. The output is not cut to
// RAWSIZE; when RAWSIZE is set it may pass it by at most 33 bytes.
// A failure's message is a short phrase for the caller's note, such as
// "shorter than the 16-byte header".
Result<std::vector<std::uint8_t>> decompress_rtf(Bytes stream);

// What a decode bounded by the caller made: the first bytes of the RTF, and
// whether the stream held more than the bound let through.
struct DecodedRtf {
  std::vector<std::uint8_t> rtf;
  bool cut = false;
};

// The same decoding, stopped before the output passes `max_output` bytes.
Result<DecodedRtf> decompress_rtf(Bytes stream, std::uint64_t max_output);

}  // namespace vestrim::msg
