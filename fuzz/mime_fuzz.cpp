// One input as a whole RFC 5322 message: header block, encoded words,
// MIME structure, transfer encodings and charsets.
#include <cstddef>
#include <cstdint>
#include <span>

#include "mime/mime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)vestrim::mime::parse_message(std::span<const std::uint8_t>(data, size));
  return 0;
}
