// Writes the bundled Outlook sample: a message with a picture and an
// attached message that has a small attachment of its own, built through
// the project's own compound-file writer.
//
//   make_outlook_sample <out.msg>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cfb/testing/msg_builder.h"

namespace {

using vestrim::cfb::testing::MsgObject;
using Bytes = std::vector<std::uint8_t>;

// Appends v most significant byte first, the byte order PNG uses for lengths, sizes and checksums;
// 0x0000002D becomes 00 00 00 2D.
void put_be32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Bitwise reflected CRC-32 as PNG requires: it starts from all ones, folds in each byte low bit
// first, and inverts the result at the end.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // XORed in only then, without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put_chunk(Bytes& png, const char* type, const Bytes& body) {
  put_be32(png, static_cast<std::uint32_t>(body.size()));
  // The length field counts only the body, but the CRC covers the four type bytes and the body, so
  // the start is taken before the type is appended.
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), body.begin(), body.end());
  put_be32(png, crc32(png.data() + start, png.size() - start));
}

// A 48 × 32 RGB PNG of three coloured bars, stored in an uncompressed
// (stored-block) zlib stream.
Bytes bar_chart_png() {
  constexpr std::uint32_t kWidth = 48, kHeight = 32;
  constexpr std::array<std::array<std::uint8_t, 3>, 3> kColours = {{{0x2e, 0x86, 0xc1}, {0xf3, 0x9c, 0x12}, {0x27, 0xae, 0x60}}};
  constexpr std::array<std::uint32_t, 3> kBarHeights = {14, 26, 20};
  Bytes raw;
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    raw.push_back(0);  // filter: none
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      // Each bar owns a 16-pixel band of columns: x 0–15 is bar 0, 16–31 bar 1 and 32–47 bar 2,
      // which is why the width is 48.
      const std::uint32_t bar = x / 16;
      // A bar fills columns 2 to 13 of its band, and rows counted up from the bottom: for bar 0,
      // with height 14, kHeight - y <= 14 holds for y from 18 to 31; every other pixel is white.
      const bool inside = x % 16 >= 2 && x % 16 < 14 && kHeight - y <= kBarHeights[bar];
      for (std::uint8_t c : inside ? kColours[bar] : std::array<std::uint8_t, 3>{0xff, 0xff, 0xff}) raw.push_back(c);
    }
  }
  Bytes zlib = {0x78, 0x01};
  // Adler-32 of the uncompressed rows, which zlib puts after the deflate data; both sums are kept
  // modulo 65521, the largest prime below 65536, and a starts at 1.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  // A stored block holds at most 65535 bytes; each row is 1 filter byte plus 48 × 3 = 144 colour
  // bytes, so 32 rows make 4640 bytes and one final block is enough.
  for (std::size_t pos = 0; pos < raw.size();) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
    // The block header byte sets the final-block flag only on the last block and leaves the block
    // type as stored.
    zlib.push_back(pos + n == raw.size() ? 1 : 0);
    const auto len = static_cast<std::uint16_t>(n);
    // LEN and then its ones' complement NLEN, both little-endian, unlike the big-endian PNG fields
    // around them.
    for (std::uint16_t v : {len, static_cast<std::uint16_t>(~len)}) {
      zlib.push_back(static_cast<std::uint8_t>(v));
      zlib.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos), raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
  }
  // The checksum is written big-endian, with b in the high half and a in the low half.
  put_be32(zlib, (b << 16) | a);

  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes ihdr;
  put_be32(ihdr, kWidth);
  put_be32(ihdr, kHeight);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, not interlaced
  put_chunk(png, "IHDR", ihdr);
  put_chunk(png, "IDAT", zlib);
  put_chunk(png, "IEND", {});
  return png;
}

Bytes text_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// FILETIME: 100-ns ticks since 1601-01-01 UTC.
constexpr std::uint64_t filetime(std::uint64_t unix_seconds) {
  // Moves Unix seconds onto the FILETIME epoch, then scales them to 100-ns ticks: filetime(0) is
  // 11644473600 × 10,000,000 = 116444736000000000.
  return (unix_seconds + 11644473600ull) * 10000000ull;
}

// One recipient row: the display name, the address and the type as a 32-bit integer; the sample
// passes 1 for two rows and 2 for one.
MsgObject recipient(std::string_view name, std::string_view address, std::int32_t type) {
  MsgObject r;
  r.text(0x3001, name).text(0x39FE, address).int32(0x0C15, type);
  return r;
}

MsgObject outlook_sample() {
  MsgObject minutes;  // the attached message
  minutes.text(0x001A, "IPM.Note")
      .text(0x0037, "Minutes of the site visit")
      .text(0x0C1A, "Grace Sample")
      .text(0x5D01, "grace@example.net")
      .text(0x0E04, "Ada Example")
      .text(0x1000,
            "Minutes of the site visit on Monday.\n"
            "1. The north wall needs new windows before winter.\n"
            "2. The garden path stays as it is.\n"
            "The measurements are in the attached list.")
      .time(0x0039, filetime(1583056800))  // 2020-03-01 10:00:00 UTC
      .recipient(recipient("Ada Example", "ada@example.org", 1));
  MsgObject list;
  list.int32(0x3705, 1)
      .text(0x3707, "measurements.txt")
      .text(0x370E, "text/plain")
      .binary(0x3701, text_bytes("north wall: 6.40 m\nsouth wall: 6.35 m\ngarden path: 11.2 m\n"));
  // The nested message gets its own attachment before it is moved into its parent, so the embedded
  // copy is complete; minutes is not used again after it is embedded below.
  minutes.attachment(std::move(list));

  MsgObject message;
  message.text(0x001A, "IPM.Note")
      .text(0x0037, "Site photos and the visit minutes (Outlook sample)")
      .text(0x0C1A, "Ada Example")
      .text(0x5D01, "ada@example.org")
      .text(0x1000,
            "Hello Grace,\n\n"
            "Here is the bar chart of the three quotes, and the minutes of the site visit "
            "as an attached message: it follows this one as its own section, and its own "
            "attachment is embedded in this PDF too.\n\n"
            "Best regards,\nAda")
      .time(0x0039, filetime(1583226000))  // 2020-03-03 09:00:00 UTC
      .recipient(recipient("Grace Sample", "grace@example.net", 1))
      .recipient(recipient("Team", "team@example.net", 2));
  MsgObject chart;
  chart.int32(0x3705, 1).text(0x3707, "quotes-chart.png").binary(0x3701, bar_chart_png());
  MsgObject attached;
  attached.int32(0x3705, 5)
      .text(0x3001, "Minutes of the site visit")
      .text(0x3707, "Minutes of the site visit.msg")
      .embed(std::move(minutes));
  // Attachments are added in this order, the picture first and then the embedded message.
  message.attachment(std::move(chart)).attachment(std::move(attached));
  return message;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_outlook_sample <out.msg>\n", stderr);
    return 2;
  }
  // The whole file is built in memory first; an empty result is reported below as a write failure.
  const Bytes file = vestrim::cfb::testing::build_msg(outlook_sample());
  std::FILE* out = std::fopen(argv[1], "wb");
  // The checks stop at the first failure: the open, a non-empty build, a full write, then the
  // close, which can report buffered write errors. Exit code 2 means wrong usage and 1 a failed
  // write.
  if (!out || file.empty() || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "make_outlook_sample: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
