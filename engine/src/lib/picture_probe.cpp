#include "lib/picture_probe.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "base/byte_reader.h"

namespace vestrim::lib {
namespace {

using vestrim::Bytes;

constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// Signature (8) + IHDR length and type (8) + the IHDR fields read below.
constexpr std::size_t kPngMinimumSize = 34;

// JPEG ([ITU-T T.81] B.1.1): walks the marker segments from after SOI until a
// frame header SOF0, SOF1 or SOF2 (Huffman baseline, extended sequential,
// progressive), which PDF's DCTDecode can show. Every FF is taken as a
// marker followed by a 16-bit segment length; a frame header is read only
// while p + 9 lies inside the data, which covers every byte looked at.
std::optional<InlineImage> probe_jpeg(Bytes data) {
  std::size_t p = 2;
  while (p + 9 < data.size()) {
    if (data[p] != 0xFF) {
      ++p;
      continue;
    }
    const std::uint8_t marker = data[p + 1];
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
      // SOF: length(2) precision(1) height(2) width(2) components(1).
      const std::uint16_t height = bytes::be_or<std::uint16_t>(data, p + 5, 0);
      const std::uint16_t width = bytes::be_or<std::uint16_t>(data, p + 7, 0);
      // A height of 0 defers the height to a DNL marker, and a width of 0 is
      // invalid; neither gives an image object a reader can draw.
      if (width == 0 || height == 0) return std::nullopt;
      InlineImage image;
      image.data = {data};
      image.width = width;
      image.height = height;
      image.kind = ImageKind::Jpeg;
      image.components = data[p + 9];
      return image;
    }
    p += 2 + bytes::be_or<std::uint16_t>(data, p + 2, 0);
  }
  return std::nullopt;
}

// PNG ([ISO/IEC 15948] 5.3, 11.2.2): the first chunk is taken to be IHDR.
// Only 8-bit, non-interlaced grey (colour type 0) or RGB (colour type 2) are
// placed: their zlib stream with its row filters is exactly what a
// /FlateDecode image with the PNG predictor expects. CRCs are not checked.
std::optional<InlineImage> probe_png(Bytes data) {
  if (data.size() < kPngMinimumSize) return std::nullopt;
  if (!std::equal(kPngSignature.begin(), kPngSignature.end(), data.begin())) return std::nullopt;
  const std::uint8_t bit_depth = data[24];
  const std::uint8_t colour_type = data[25];
  const std::uint8_t interlace = data[28];
  if (bit_depth != 8 || interlace != 0 || (colour_type != 0 && colour_type != 2)) return std::nullopt;
  const std::uint32_t width = bytes::be_or<std::uint32_t>(data, 16, 0);
  const std::uint32_t height = bytes::be_or<std::uint32_t>(data, 20, 0);
  // Zero is not a valid PNG dimension and gives no drawable image object.
  if (width == 0 || height == 0) return std::nullopt;

  // Chunk walk: length(4) type(4) data(length) crc(4). A chunk whose length
  // runs past the end contributes the bytes present and ends the walk.
  std::vector<Bytes> idat;
  std::size_t c = 8;
  while (c + 8 <= data.size()) {
    const std::uint32_t length = bytes::be_or<std::uint32_t>(data, c, 0);
    const Bytes type = data.subspan(c + 4, 4);
    const std::size_t body = c + 8;
    const std::size_t present = std::min<std::size_t>(length, data.size() - body);
    if (std::equal(type.begin(), type.end(), "IEND")) break;
    if (std::equal(type.begin(), type.end(), "IDAT")) {
      idat.push_back(data.subspan(body, present));
    }
    if (present < length || data.size() - body - present < 4) break;  // no room for the next head
    c = body + present + 4;
  }

  InlineImage image;
  image.data = std::move(idat);
  image.width = width;
  image.height = height;
  image.kind = ImageKind::Png;
  image.components = colour_type == 0 ? 1 : 3;
  image.bits = 8;
  return image;
}

}  // namespace

std::optional<InlineImage> probe_image(std::span<const std::uint8_t> data) {
  if (data.size() < 2) return std::nullopt;
  if (data[0] == 0xFF && data[1] == 0xD8) return probe_jpeg(data);
  return probe_png(data);
}

}  // namespace vestrim::lib
