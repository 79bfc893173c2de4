// One input through the RTF path: decoded as a compressed-RTF stream whose
// RTF is then turned into text, and read as RTF directly.
#include <cstddef>
#include <cstdint>
#include <span>

#include "msg/compressed_rtf.h"
#include "msg/rtf_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  if (const auto rtf = vestrim::msg::decompress_rtf(input); rtf.ok()) (void)vestrim::msg::rtf_to_text(*rtf);
  (void)vestrim::msg::rtf_to_text(input);
  return 0;
}
