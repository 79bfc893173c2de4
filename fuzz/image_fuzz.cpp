// Fuzz target for the picture probe: any bytes, as an attachment labelled
// image/jpeg or image/png would give them.
#include <cstddef>
#include <cstdint>
#include <span>

#include "lib/picture_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)vestrim::lib::probe_image(std::span<const std::uint8_t>(data, size));
  return 0;
}
