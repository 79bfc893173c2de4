// One input as a compressed-RTF stream (PidTagRtfCompressed): header, then a
// stored or LZ77-compressed payload.
#include <cstddef>
#include <cstdint>

#include "msg/compressed_rtf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)vestrim::msg::decompress_rtf(vestrim::Bytes(data, size));
  return 0;
}
