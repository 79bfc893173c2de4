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

}  // namespace vestrim::msg
