// The TrueType reader on hostile bytes: lookups, widths, glyph heights and
// the descriptor metrics must stay inside the data whatever it says.
#include <cstddef>
#include <cstdint>
#include <span>

#include "pdfout/truetype.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> font(data, size);
  for (char32_t c : {U'A', U'H', char32_t{0x03A9}, char32_t{0x65E5}, char32_t{0xFFFF}, char32_t{0x1F600}}) {
    if (const auto glyph = vestrim::pdfout::cmap_lookup(font, c)) {
      (void)vestrim::pdfout::advance_width(font, *glyph);
      (void)vestrim::pdfout::glyph_y_max(font, *glyph);
    }
  }
  (void)vestrim::pdfout::font_metrics(font);
  return 0;
}
