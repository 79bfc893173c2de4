// One input decoded in a code page or by a charset label. The first two
// bytes choose: most values one of the code pages the decoders know (the
// engine's tables and those read through ICU), a band of values a charset
// label (the input up to its first line feed; the rest is the text), the
// rest any page number, read as it is (unknown and negative ones too).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "codepage/charset.h"
#include "codepage/code_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::array<std::int32_t, 32> kPages = {
      0,     1252,  1250,  1251,  1253,  1254,  1255,  1256,  1257,  1258,  932,
      936,   949,   950,   1200,  65001, 20936, 51936, 51949, 20127, 28591, 28605,
      50220, 437,   866,   874,   20866, 28592, 10000, 51932, 54936, 65000};
  constexpr std::uint16_t kLabels = 0xE000;
  constexpr std::uint16_t kNumbers = 0xF000;
  if (size < 2) return 0;
  const std::uint16_t choice = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
  const vestrim::Bytes rest(data + 2, size - 2);
  if (choice >= kLabels && choice < kNumbers) {
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    const std::size_t line_end = std::min(text.find('\n'), text.size());
    const vestrim::Bytes bytes = line_end < rest.size() ? rest.subspan(line_end + 1) : vestrim::Bytes{};
    (void)vestrim::codepage::decode_charset(bytes, text.substr(0, line_end));
    return 0;
  }
  const std::int32_t page = choice < kLabels ? kPages[choice % kPages.size()]
                                             : static_cast<std::int32_t>(choice) - 0xF800;
  (void)vestrim::codepage::decode_code_page(page, rest);
  return 0;
}
