// One input decoded in a Windows code page: the first two bytes choose the
// page (one of the pages the decoder knows, or any other number, read as
// Latin-1), the rest is the text.
#include <array>
#include <cstddef>
#include <cstdint>

#include "codepage/code_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::array<std::int32_t, 21> kPages = {
      0,   1252, 1250, 1251, 1253,  1254,  1255,  1256,  1257,  1258,  932,
      936, 949,  950,  1200, 65001, 20936, 51936, 51949, 20127, 28591};
  if (size < 2) return 0;
  const std::uint16_t choice = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
  // Most choices name a known page; the rest are taken as they are, so
  // numbers the decoder does not know (and negative ones) are read too.
  const std::int32_t page = choice < 0xF000 ? kPages[choice % kPages.size()]
                                            : static_cast<std::int32_t>(choice) - 0xF800;
  (void)vestrim::codepage::decode_code_page(page, vestrim::Bytes(data + 2, size - 2));
  return 0;
}
