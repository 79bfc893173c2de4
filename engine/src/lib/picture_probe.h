#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "lib/section.h"

namespace vestrim::lib {

// Decides whether an attachment's bytes can be placed on the page, by the
// bytes alone (a PNG labelled image/jpeg is placed as a PNG). Reads only the
// JPEG segment heads or PNG chunk heads it needs; never decodes pixels.
//
// Placeable: a JPEG whose marker walk meets a baseline, extended sequential
// or progressive Huffman frame header (SOF0, SOF1, SOF2); a PNG of bit depth
// 8, not interlaced, grey or RGB without alpha. For a JPEG the result refers
// to the whole file; for a PNG to the IDAT contents (one zlib stream when
// joined). It copies nothing: its ranges lie in `data`, which must outlive
// it. Nothing means "embed as a file only". Pure; never reads outside
// `data`.
std::optional<InlineImage> probe_image(std::span<const std::uint8_t> data);

inline std::optional<InlineImage> probe_image(std::string_view data) {
  return probe_image(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

}  // namespace vestrim::lib
