/*
 * Tests probe_image on JPEG and PNG bytes built by hand. Helpers assemble big-endian fields, JPEG
 * marker segments and PNG chunks, and a table pairs each input with the image expected or none. A
 * loop of seeded mutations checks that damaged files stay in bounds. Each input is first copied
 * into an exact-size vector, so AddressSanitizer catches any read past its end. joined_inside then
 * checks that every returned range points into that copy.
 */
#include "lib/picture_probe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vestrim::lib {
namespace {

using Data = std::vector<std::uint8_t>;

// Concatenates the parts in order.
Data join(std::initializer_list<Data> parts) {
  Data out;
  for (const Data& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// High byte first, keeping only the low 16 bits of v: 0x1234 gives {0x12, 0x34}.
Data be16(std::uint32_t v) { return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}; }
// 13 gives {0, 0, 0, 0x0D}.
Data be32(std::uint32_t v) { return join({be16(v >> 16), be16(v & 0xFFFF)}); }
Data text(const std::string& s) { return Data(s.begin(), s.end()); }

// --- JPEG ([ITU-T T.81] B.1): marker segments after SOI.

const Data kSoi{0xFF, 0xD8};
const Data kEoi{0xFF, 0xD9};

// FF marker, 16-bit length (counting itself), payload.
Data segment(std::uint8_t marker, const Data& payload) {
  // The length counts its own two bytes and the payload but not the FF marker pair.
  return join({{0xFF, marker}, be16(static_cast<std::uint32_t>(payload.size() + 2)), payload});
}

// A frame header: precision 8, height, width, components (and their specs).
Data sof(std::uint8_t marker, std::uint32_t height, std::uint32_t width, std::uint8_t components) {
  // Each component spec is id, sampling 0x11 and table 0. With 3 components the length field is 1
  // + 2 + 2 + 1 + 9 + 2 = 17. The first 9 bytes of the segment end just before the component
  // count.
  Data payload = join({{8}, be16(height), be16(width), {components}});
  for (std::uint8_t i = 0; i < components; ++i) payload.insert(payload.end(), {static_cast<std::uint8_t>(i + 1), 0x11, 0});
  return segment(marker, payload);
}

// APP0 and DQT come before the frame header in kJpegFull, so the walk must step over their
// lengths.
const Data kApp0 = segment(0xE0, join({text("JFIF"), {0, 1, 1, 0, 0, 1, 0, 1, 0, 0}}));
const Data kDqt = segment(0xDB, Data(65, 1));
// A scan header followed by entropy data holding a stuffed FF 00.
const Data kScan = join({segment(0xDA, {1, 1, 0, 0, 0x3F, 0}), {0x12, 0x34, 0xFF, 0x00, 0x56}});

// --- PNG ([ISO/IEC 15948] 5.3): signature and chunks. CRCs are left zero:
// the probe does not look at them.

const Data kSignature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// `declared` lets a case state a length its body does not have; the CRC is always four zero bytes.
Data chunk(const std::string& type, const Data& body, std::optional<std::uint32_t> declared = std::nullopt) {
  return join({be32(declared.value_or(static_cast<std::uint32_t>(body.size()))), text(type), body, be32(0)});
}

Data ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colour,
          std::uint8_t interlace = 0) {
  // The body is width, height, depth, colour, compression 0, filter 0 and interlace: 13 bytes. The
  // signature plus this chunk is 8 + 8 + 13 + 4 = 33 bytes, one short of the 34 the probe needs.
  return chunk("IHDR", join({be32(width), be32(height), {depth, colour, 0, 0, interlace}}));
}

Data png(std::initializer_list<Data> chunks) {
  Data out = join({kSignature});
  for (const Data& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

// n must not exceed d.size().
Data take(const Data& d, std::size_t n) { return Data(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(n)); }

struct Expected {
  ImageKind kind;
  std::uint32_t width;
  std::uint32_t height;
  std::uint8_t components;
  std::optional<Data> data;  // nullopt: the whole input
};

struct ProbeCase {
  const char* name;
  Data input;
  std::optional<Expected> expected;
};

const Data kJpegFull = join({kSoi, kApp0, kDqt, sof(0xC0, 480, 640, 3), kScan, kEoi});
// Only the bytes of these bodies are compared; they need not form a real zlib stream.
const Data kIdat1{0x78, 0x9C, 0x01};
const Data kIdat2{0x02, 0x03};
const Data kIdat3{0x04, 0x05, 0x06, 0x07};

// Each JPEG boundary case follows from the probe's p + 9 < size rule. SOI plus nine bytes is 11
// bytes, and 2 + 9 < 11 fails. With ten bytes the component count at index 11 is read.
std::vector<ProbeCase> probe_cases() {
  return {
      {"empty", {}, std::nullopt},
      {"one byte", {0xFF}, std::nullopt},
      {"SOI and nine bytes", join({kSoi, take(sof(0xC0, 1, 1, 1), 9)}), std::nullopt},
      {"SOI and ten bytes: the shortest frame header",
       join({kSoi, take(sof(0xC0, 3, 5, 1), 10)}), Expected{ImageKind::Jpeg, 5, 3, 1, std::nullopt}},
      {"baseline: height comes first", kJpegFull, Expected{ImageKind::Jpeg, 640, 480, 3, std::nullopt}},
      {"extended sequential CMYK", join({kSoi, sof(0xC1, 10, 20, 4), kEoi}),
       Expected{ImageKind::Jpeg, 20, 10, 4, std::nullopt}},
      {"progressive keeps bytes after EOI",
       join({kSoi, kApp0, sof(0xC2, 2, 3, 3), kScan, kEoi, text("trailing junk")}),
       Expected{ImageKind::Jpeg, 3, 2, 3, std::nullopt}},
      {"lossless only", join({kSoi, sof(0xC3, 2, 3, 1), kScan, kEoi}), std::nullopt},
      {"lossless then progressive", join({kSoi, sof(0xC3, 2, 3, 1), sof(0xC2, 7, 9, 1), kEoi}),
       Expected{ImageKind::Jpeg, 9, 7, 1, std::nullopt}},
      {"arithmetic coded", join({kSoi, sof(0xC9, 2, 3, 3), kScan, kEoi}), std::nullopt},
      {"bytes between segments are stepped over", join({kSoi, {0, 1, 2}, sof(0xC0, 2, 3, 3), kEoi}),
       Expected{ImageKind::Jpeg, 3, 2, 3, std::nullopt}},
      {"segment length jumps past the end", join({kSoi, {0xFF, 0xE1, 0xFF, 0xFF}, sof(0xC0, 2, 3, 3), kEoi}),
       std::nullopt},
      {"frame header cut before its component count",
       join({kSoi, kApp0, take(sof(0xC0, 2, 3, 3), 9)}), std::nullopt},
      {"zero width", join({kSoi, sof(0xC0, 2, 0, 3), kEoi}), std::nullopt},
      {"height left to a DNL marker", join({kSoi, sof(0xC0, 0, 3, 3), kEoi}), std::nullopt},

      {"RGB, three IDATs joined, chunks after IEND ignored",
       png({ihdr(4, 2, 8, 2), chunk("IDAT", kIdat1), chunk("tEXt", text("Title")), chunk("IDAT", kIdat2),
            chunk("IDAT", kIdat3), chunk("IEND", {}), chunk("IDAT", {9, 9, 9})}),
       Expected{ImageKind::Png, 4, 2, 3, join({kIdat1, kIdat2, kIdat3})}},
      {"grey", png({ihdr(1, 1, 8, 0), chunk("IDAT", kIdat1), chunk("IEND", {})}),
       Expected{ImageKind::Png, 1, 1, 1, kIdat1}},
      {"no IDAT gives empty data", png({ihdr(2, 3, 8, 2), chunk("IEND", {})}),
       Expected{ImageKind::Png, 2, 3, 3, Data{}}},
      {"34 bytes are enough", join({png({ihdr(2, 3, 8, 0)}), {0}}), Expected{ImageKind::Png, 2, 3, 1, Data{}}},
      {"33 bytes are not", png({ihdr(2, 3, 8, 0)}), std::nullopt},
      {"IDAT running past the end gives the bytes present",
       png({ihdr(2, 2, 8, 2), chunk("IDAT", kIdat1), join({be32(0xFFFFFFF0), text("IDAT"), kIdat3})}),
       Expected{ImageKind::Png, 2, 2, 3, join({kIdat1, kIdat3})}},
      {"chunk head at the very end ends the walk",
       png({ihdr(2, 2, 8, 2), chunk("IDAT", kIdat2), join({be32(0), text("IDAT")})}),
       Expected{ImageKind::Png, 2, 2, 3, kIdat2}},
      {"first chunk's type is not checked",
       png({join({be32(13), text("XXXX"), be32(5), be32(6), {8, 2, 0, 0, 0}, be32(0)}), chunk("IDAT", kIdat1)}),
       Expected{ImageKind::Png, 5, 6, 3, kIdat1}},
      {"palette", png({ihdr(2, 2, 8, 3), chunk("IDAT", kIdat1)}), std::nullopt},
      {"grey with alpha", png({ihdr(2, 2, 8, 4), chunk("IDAT", kIdat1)}), std::nullopt},
      {"RGBA", png({ihdr(2, 2, 8, 6), chunk("IDAT", kIdat1)}), std::nullopt},
      {"16-bit", png({ihdr(2, 2, 16, 2), chunk("IDAT", kIdat1)}), std::nullopt},
      {"4-bit grey", png({ihdr(2, 2, 4, 0), chunk("IDAT", kIdat1)}), std::nullopt},
      {"interlaced", png({ihdr(2, 2, 8, 2, 1), chunk("IDAT", kIdat1)}), std::nullopt},
      {"zero height", png({ihdr(2, 0, 8, 2), chunk("IDAT", kIdat1)}), std::nullopt},
      {"bad signature", [] { Data d = png({ihdr(2, 2, 8, 2), chunk("IDAT", kIdat1)}); d[1] = 'p'; return d; }(),
       std::nullopt},
      {"GIF", join({text("GIF89a"), Data(40, 0)}), std::nullopt},
  };
}

// The image stream's bytes, joined; each range must lie inside `input`:
// the probe refers to the picture's bytes and copies none of them.
Data joined_inside(const InlineImage& image, std::span<const std::uint8_t> input) {
  Data out;
  for (const std::span<const std::uint8_t> range : image.data) {
    // EXPECT rather than ASSERT, since an ASSERT cannot return from a function that returns Data.
    EXPECT_TRUE(range.data() >= input.data() && range.data() + range.size() <= input.data() + input.size());
    out.insert(out.end(), range.begin(), range.end());
  }
  return out;
}

TEST(ProbeImage, Cases) {
  for (const ProbeCase& c : probe_cases()) {
    // An exact-size heap copy, so that a read past the end is caught by ASan.
    const Data input = c.input;
    const std::optional<InlineImage> got = probe_image(std::span<const std::uint8_t>(input));
    // A case whose acceptance differs stops the whole test, naming that case.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
    if (!got) continue;
    const Expected& want = *c.expected;
    EXPECT_EQ(got->kind, want.kind) << c.name;
    EXPECT_EQ(got->width, want.width) << c.name;
    EXPECT_EQ(got->height, want.height) << c.name;
    EXPECT_EQ(got->components, want.components) << c.name;
    // Every placed image, JPEG or PNG, is expected to report 8 bits.
    EXPECT_EQ(got->bits, 8) << c.name;
    // For a JPEG the expected data is the whole input. For "IDAT running past the end", the
    // declared 0xFFFFFFF0 yields only the four bytes of kIdat3 that are present.
    EXPECT_EQ(joined_inside(*got, input), want.data.value_or(c.input)) << c.name;
  }
}

TEST(ProbeImage, GoesByTheBytesNotTheLabel) {
  // Held in a std::string, so the string_view overload is used; with no label at all, the kind
  // comes from the signature.
  const std::string png_bytes = [] {
    const Data d = png({ihdr(3, 1, 8, 0), chunk("IDAT", kIdat1)});
    return std::string(d.begin(), d.end());
  }();
  const auto got = probe_image(std::string_view(png_bytes));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->kind, ImageKind::Png);
  EXPECT_EQ(joined_inside(*got, std::span(reinterpret_cast<const std::uint8_t*>(png_bytes.data()), png_bytes.size())),
            kIdat1);
}

// Deterministic mutations of valid files (flipped bytes, lying lengths,
// truncation, inserted bytes): the probe must stay inside the data (ASan
// watches each exact-size copy), and whatever it returns must be made of the
// input: a JPEG's data is the whole file, a PNG's no larger than the file.
TEST(ProbeImage, MutatedFilesStayInBounds) {
  const std::vector<Data> seeds = {
      kJpegFull,
      join({kSoi, sof(0xC2, 2, 3, 3), kScan, kEoi}),
      png({ihdr(4, 2, 8, 2), chunk("IDAT", kIdat1), chunk("IDAT", kIdat2), chunk("IEND", {})}),
      png({ihdr(1, 1, 8, 0), chunk("tEXt", text("Comment")), chunk("IDAT", kIdat3)}),
  };
  // A fixed seed makes every run try the same mutated files, so a failing round number can be
  // replayed.
  std::mt19937 rng(7);
  int placed = 0;
  for (int round = 0; round < 20000; ++round) {
    Data d = seeds[rng() % seeds.size()];
    const int edits = 1 + static_cast<int>(rng() % 4);
    // The emptiness check matters because a truncation can empty d, and rng() % d.size() would
    // then divide by zero.
    for (int e = 0; e < edits && !d.empty(); ++e) {
      const std::size_t at = rng() % d.size();
      switch (rng() % 5) {
        case 0: d[at] = static_cast<std::uint8_t>(rng()); break;
        // A lone FF makes the JPEG walk read a marker and a length from whatever bytes follow.
        case 1: d[at] = 0xFF; break;
        // Truncation leaves the first `at` bytes.
        case 2: d.resize(at); break;
        case 3: d.insert(d.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(rng())); break;
        default:
          // Four FF bytes turn a JPEG segment length into 0xFFFF or a PNG chunk length into
          // 0xFFFFFFFF.
          for (std::size_t i = at; i < d.size() && i < at + 4; ++i) d[i] = 0xFF;
          break;
      }
    }
    // An exact-size copy again, since d may keep spare capacity after resize or insert.
    const Data input = d;
    const auto got = probe_image(std::span<const std::uint8_t>(input));
    if (!got) continue;
    ++placed;
    // The probe rejects a zero dimension on both paths, so anything placed must have positive
    // width and height.
    EXPECT_GT(got->width, 0u);
    EXPECT_GT(got->height, 0u);
    if (got->kind == ImageKind::Jpeg) {
      ASSERT_EQ(joined_inside(*got, input), input) << "round " << round;
    } else {
      // PNG ranges hold only IDAT bodies, so together they can never be longer than the file.
      ASSERT_LE(joined_inside(*got, input).size(), input.size()) << "round " << round;
    }
  }
  EXPECT_GT(placed, 1000);  // the mutations also exercise the accepting paths
}

}  // namespace
}  // namespace vestrim::lib
