/*
 * Builds compressed-RTF streams byte by byte and checks what decompress_rtf makes of them: the
 * error phrases for bad headers, decoded text for stored and LZFu payloads, the RAWSIZE stop, the
 * ring's wrap, and the caller's bound with its cut flag. stream lays out the four header fields
 * little-endian before a payload, lzfu sizes COMPSIZE to fit it, and reference and
 * repeating_payload encode tokens. Offsets count from 207, where writing starts after the initial
 * dictionary, so a reference to the current write position is the end marker.
 */
#include "msg/compressed_rtf.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vestrim::msg {
namespace {

using ByteVector = std::vector<std::uint8_t>;

constexpr std::uint32_t kLzfu = 0x75465A4C;
constexpr std::uint32_t kMela = 0x414C454D;

// Writes the least significant byte first, the order in which the decoder reads every header
// field.
void put_u32le(ByteVector& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

ByteVector bytes_of(std::string_view text) { return ByteVector(text.begin(), text.end()); }

ByteVector concat(std::initializer_list<ByteVector> parts) {
  ByteVector out;
  for (const ByteVector& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A stream with the given header fields and payload.
ByteVector stream(std::uint32_t comp_size, std::uint32_t raw_size, std::uint32_t comp_type,
                  const ByteVector& payload, std::uint32_t crc = 0) {
  ByteVector out;
  put_u32le(out, comp_size);
  put_u32le(out, raw_size);
  put_u32le(out, comp_type);
  put_u32le(out, crc);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// A stream whose COMPSIZE covers exactly its payload.
ByteVector lzfu(const ByteVector& payload, std::uint32_t raw_size = 0, std::uint32_t crc = 0) {
  // COMPSIZE counts the bytes after itself: RAWSIZE, COMPTYPE and CRC (12) plus the payload. The
  // decoder's payload end, COMPSIZE + 4, therefore lands on the stream's last byte.
  return stream(static_cast<std::uint32_t>(payload.size() + 12), raw_size, kLzfu, payload, crc);
}

// The two bytes of a dictionary reference (big-endian offset << 4 | length - 2).
ByteVector reference(unsigned offset, unsigned length) {
  // Valid for offsets below 4096 and lengths 2 to 17; for example, reference(207, 5) gives 0xCF3,
  // the bytes 0x0C 0xF3.
  const unsigned v = (offset << 4) | (length - 2);
  return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v & 0xFF)};
}

ByteVector first_bytes(ByteVector data, std::size_t count) {
  // Shrinks the data to its first count bytes; the 15-byte case leaves a header one byte short.
  data.resize(count);
  return data;
}

std::string text_of(const ByteVector& data) { return std::string(data.begin(), data.end()); }

struct FailureCase {
  std::string_view name;
  ByteVector stream;
  std::string_view message;
};

TEST(DecompressRtf, Failures) {
  // COMPSIZE 0 with an unknown type shows that the size check comes before the type check; the
  // type message pads to eight hex digits.
  const FailureCase cases[] = {
      {"empty", {}, "shorter than the 16-byte header"},
      {"15 bytes", first_bytes(stream(12, 0, kLzfu, {}), 15), "shorter than the 16-byte header"},
      {"unknown type", stream(12, 0, 0x44434241, {}), "unknown compression type 0x44434241"},
      {"type with leading zeros", stream(20, 0, 0x00000001, bytes_of("abcdefgh")),
       "unknown compression type 0x00000001"},
      {"COMPSIZE 11", stream(11, 0, kLzfu, {}), "compressed size 11 is below the 12-byte minimum"},
      {"COMPSIZE 0 before the type", stream(0, 0, 0x44434241, {}), "compressed size 0 is below the 12-byte minimum"},
  };
  for (const FailureCase& c : cases) {
    const auto result = decompress_rtf(c.stream);
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error(), c.message) << c.name;
  }
}

struct DecodeCase {
  std::string_view name;
  ByteVector stream;
  std::string expected;
};

TEST(DecompressRtf, Decodes) {
  const ByteVector hello = bytes_of("Hello, world");
  const ByteVector eight = bytes_of("abcdefgh");
  // In "end marker after literals", control 0x08 gives three literals that move the write position
  // from 207 to 210, then a reference to 210, the end marker, so "zzzz" is never read. In "MELA
  // payload ends at COMPSIZE", COMPSIZE 17 puts the payload end at 21, leaving five payload bytes.
  const DecodeCase cases[] = {
      {"LZFu without payload", stream(12, 0, kLzfu, {}), ""},
      {"MELA cut to RAWSIZE", stream(24, 5, kMela, hello), "Hello"},
      {"MELA shorter than RAWSIZE", stream(24, 100, kMela, hello), "Hello, world"},
      {"MELA payload ends at COMPSIZE", stream(17, 100, kMela, hello), "Hello"},
      {"end marker first", lzfu(concat({{0x01}, reference(207, 2)})), ""},
      {"end marker after literals", lzfu(concat({{0x08}, bytes_of("abc"), reference(210, 5), bytes_of("zzzz")})),
       "abc"},
      {"literal run", lzfu(concat({{0x00}, eight})), "abcdefgh"},
      {"two runs", lzfu(concat({{0x00}, eight, {0x00}, bytes_of("ijk")})), "abcdefghijk"},
      {"stops inside a run", lzfu(concat({{0x00}, bytes_of("abc")})), "abc"},
      {"control byte alone", lzfu({0x00}), ""},
      {"initial dictionary", lzfu(concat({{0x01}, reference(0, 5)})), "{\\rtf"},
      {"longest reference", lzfu(concat({{0x01}, reference(0, 17)})), "{\\rtf1\\ansi\\mac\\d"},
      {"dictionary end", lzfu(concat({{0x01}, reference(200, 7)})), "\\tab\\tx"},
      {"offset wraps round the ring", lzfu(concat({{0x01}, reference(4095, 3)})), std::string("\0{\\", 3)},
      {"overlapping reference", lzfu(concat({{0x02}, bytes_of("A"), reference(207, 5)})), "AAAAAA"},
      {"overlap of two bytes", lzfu(concat({{0x04}, bytes_of("ab"), reference(207, 7)})), "ababababa"},
      {"reference cut off", lzfu(concat({{0x02}, bytes_of("x"), {0x0C}})), "x"},
      {"reference with no bytes", lzfu(concat({{0x02}, bytes_of("x")})), "x"},
      {"COMPSIZE past the end", stream(1000, 0, kLzfu, concat({{0x00}, bytes_of("abc")})), "abc"},
      {"COMPSIZE before the end", stream(16, 0, kLzfu, concat({{0x00}, bytes_of("abcdefgh")})), "abc"},
  };
  for (const DecodeCase& c : cases) {
    const auto result = decompress_rtf(c.stream);
    ASSERT_TRUE(result.ok()) << c.name << ": " << result.error();
    EXPECT_EQ(text_of(*result), c.expected) << c.name;
  }
}

TEST(DecompressRtf, CrcIsIgnored) {
  const ByteVector payload = concat({{0x02}, bytes_of("A"), reference(207, 5)});
  // MELA keeps min(RAWSIZE 100, 4 payload bytes), which is the payload itself, whatever the CRC
  // field holds.
  for (const std::uint32_t crc : {0u, 1u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
    for (const std::uint32_t type : {kLzfu, kMela}) {
      const ByteVector s = stream(static_cast<std::uint32_t>(payload.size() + 12), 100, type, payload, crc);
      const auto result = decompress_rtf(s);
      ASSERT_TRUE(result.ok()) << crc;
      EXPECT_EQ(text_of(*result), type == kLzfu ? "AAAAAA" : text_of(payload)) << crc;
    }
  }
}

// A payload of `runs` full runs: a literal 'a', then references of 17 bytes
// repeating it (offset one behind the write position).
ByteVector repeating_payload(unsigned runs) {
  // Control 0xFE makes the first token a literal, so run one yields 1 + 7 × 17 = 120 bytes and
  // each further 0xFF run yields 8 × 17 = 136.
  ByteVector payload = concat({{0xFE}, bytes_of("a")});
  // Mirrors the decoder's write position, with the literal 'a' at 207. A reference to write - 1
  // copies the byte just behind, so every token repeats 'a' and none equals the write position,
  // which would be the end marker.
  unsigned write = 208;
  for (int i = 0; i < 7; ++i, write += 17) {
    const ByteVector r = reference(write - 1, 17);
    payload.insert(payload.end(), r.begin(), r.end());
  }
  for (unsigned run = 1; run < runs; ++run) {
    payload.push_back(0xFF);
    for (int i = 0; i < 8; ++i, write += 17) {
      // Masked to 12 bits because the decoder's write position wraps; the first run stays far
      // below 4096.
      const ByteVector r = reference((write - 1) & 0xFFF, 17);
      payload.insert(payload.end(), r.begin(), r.end());
    }
  }
  return payload;
}

TEST(DecompressRtf, RawSizeStopsDecoding) {
  // 100 literal bytes; RAWSIZE 10 stops after the token that passes 26.
  ByteVector literals;
  for (int i = 0; i < 100; ++i) {
    // Puts a control byte of 0 before every eight literals; 100 literals take 13 runs, and the
    // last run holds four.
    if (i % 8 == 0) literals.push_back(0x00);
    literals.push_back(static_cast<std::uint8_t>('a' + i % 26));
  }
  const auto all = decompress_rtf(lzfu(literals));
  ASSERT_TRUE(all.ok());
  ASSERT_EQ(all->size(), 100u);
  const auto cut = decompress_rtf(lzfu(literals, 10));
  ASSERT_TRUE(cut.ok());
  // The stop bound is RAWSIZE 10 + slack 16 = 26; the check follows each token, so the 27th
  // literal is kept before decoding stops.
  EXPECT_EQ(text_of(*cut), text_of(*all).substr(0, 27));

  // A reference that passes the mark is kept whole: 1, 18, 35 bytes.
  const auto by_reference = decompress_rtf(lzfu(repeating_payload(1), 10));
  ASSERT_TRUE(by_reference.ok());
  // 18 is not past 26, so the third token runs whole to 35.
  EXPECT_EQ(text_of(*by_reference), std::string(35, 'a'));
}

TEST(DecompressRtf, OutputIsBoundedByPayloadNotBySizeField) {
  // RAWSIZE 0 sets no bound: 100 full runs give 1 + 7 * 17 + 99 * 8 * 17 bytes.
  const ByteVector payload = repeating_payload(100);
  const auto unbounded = decompress_rtf(lzfu(payload));
  ASSERT_TRUE(unbounded.ok());
  // That is 13584 bytes from a payload of 16 + 99 × 17 = 1699 bytes.
  EXPECT_EQ(unbounded->size(), 1u + 7 * 17 + 99 * 8 * 17);
  EXPECT_EQ(text_of(*unbounded), std::string(unbounded->size(), 'a'));

  // A forged RAWSIZE reserves no more than the payload can yield.
  const auto forged = decompress_rtf(lzfu(concat({{0x00}, bytes_of("abc")}), 0xFFFFFFFF));
  ASSERT_TRUE(forged.ok());
  EXPECT_EQ(text_of(*forged), "abc");
  // The reservation takes the smallest of RAWSIZE, the 64 MiB cap, 8 × 4 payload bytes = 32, and
  // the bound; 64 leaves the allocator room above 32.
  EXPECT_LE(forged->capacity(), 64u);
}

TEST(DecompressRtf, WritePositionWrapsRoundTheRing) {
  // 4096 - 207 = 3889 literals (486 runs and one token of a 487th) bring the
  // write position back to 0.
  constexpr std::size_t kToWrap = 4096 - 207;
  auto literals_then = [&](std::uint8_t last_control) {
    ByteVector payload;
    for (std::size_t i = 0; i < kToWrap; ++i) {
      // 3889 = 486 × 8 + 1, so only the group starting at i = 3888 has i + 8 > 3889: its control
      // byte covers one literal, and its other bits pick the tokens appended after it.
      if (i % 8 == 0) payload.push_back(i + 8 > kToWrap ? last_control : 0x00);
      payload.push_back(static_cast<std::uint8_t>('0' + i % 10));
    }
    return payload;
  };
  std::string literals;
  for (std::size_t i = 0; i < kToWrap; ++i) literals.push_back(static_cast<char>('0' + i % 10));

  // There a reference to offset 0 is the end marker.
  const ByteVector ended = concat({literals_then(0x02), reference(0, 2), bytes_of("zz")});
  const auto at_end = decompress_rtf(lzfu(ended));
  ASSERT_TRUE(at_end.ok());
  EXPECT_EQ(text_of(*at_end), literals);

  // Bytes written after the wrap are read back from the ring's start.
  const ByteVector wrapped = concat({literals_then(0x04), bytes_of("A"), reference(0, 3)});
  const auto after_wrap = decompress_rtf(lzfu(wrapped));
  ASSERT_TRUE(after_wrap.ok());
  EXPECT_EQ(text_of(*after_wrap), literals + "AAAA");
}

struct BoundCase {
  std::string_view name;
  ByteVector stream;
  std::uint64_t max_output;
  std::string expected;
  bool cut;
};

// The bound stops the output before it passes `max_output` bytes, also in
// the middle of a reference; a stream that ends exactly at the bound, or
// with its end marker there, is not cut.
TEST(DecompressRtf, StopsAtTheCallersBound) {
  const ByteVector hello = bytes_of("Hello, world");
  const ByteVector eight = bytes_of("abcdefgh");
  // cut is set only when a byte is about to be produced at the bound. "end marker at the bound"
  // returns at the marker before that check, and "literals exactly" runs out of tokens first.
  // "MELA cut to RAWSIZE first" stores min(5, 12) = 5, so 5 < 5 is false.
  const BoundCase cases[] = {
      {"MELA cut", stream(24, 100, kMela, hello), 5, "Hello", true},
      {"MELA exactly", stream(24, 100, kMela, hello), 12, "Hello, world", false},
      {"MELA cut to RAWSIZE first", stream(24, 5, kMela, hello), 5, "Hello", false},
      {"literals cut", lzfu(concat({{0x00}, eight})), 7, "abcdefg", true},
      {"literals exactly", lzfu(concat({{0x00}, eight})), 8, "abcdefgh", false},
      {"inside a reference", lzfu(concat({{0x01}, reference(0, 17)})), 3, "{\\r", true},
      {"end marker at the bound", lzfu(concat({{0x08}, bytes_of("abc"), reference(210, 5)})), 3, "abc", false},
      {"nothing", lzfu(concat({{0x00}, eight})), 0, "", true},
      {"empty payload", stream(12, 0, kLzfu, {}), 0, "", false},
  };
  for (const BoundCase& c : cases) {
    const Result<DecodedRtf> result = decompress_rtf(c.stream, c.max_output);
    ASSERT_TRUE(result.ok()) << c.name;
    EXPECT_EQ(text_of(result->rtf), c.expected) << c.name;
    EXPECT_EQ(result->cut, c.cut) << c.name;
  }
}

}  // namespace
}  // namespace vestrim::msg
