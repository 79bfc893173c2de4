/*
 * Tests the TrueType reader in three ways. First against the two font files the program carries,
 * whose glyph ids and widths the drawing tests also rely on. Then against a small font assembled
 * in memory with known bytes. Then against thousands of randomly damaged or truncated copies of
 * that small font. The last two tests check the font objects that PdfDocument::finish writes from
 * used_glyphs, including the font descriptor, the widths array and the ToUnicode CMap.
 */
#include "pdfout/truetype.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/byte_reader.h"
#include "data/font_data.h"
#include "pdfout/embedded_font.h"
#include "pdfout/pdf_document.h"
#include "pdfout/test_support.h"

namespace vestrim::pdfout {
namespace {

FontBytes dejavu() { return data::dejavu_sans_ttf(); }
FontBytes droid() { return data::droid_sans_fallback_ttf(); }

// The glyph ids, widths and metrics the drawing code relies on hold for the
// font files the program carries.
TEST(StoredFonts, GlyphsAndWidthsHold) {
  // Pinning the exact file sizes means a replaced font file fails here first, before the glyph ids
  // and metrics below can change.
  EXPECT_EQ(dejavu().size(), 757076u);
  EXPECT_EQ(droid().size(), 3451744u);  // Debian's DroidSansFallback.ttf

  const struct {
    const char* name;
    FontBytes font;
    char32_t c;
    std::uint16_t glyph;
    std::uint16_t width;
  } cases[] = {
      {"omega", dejavu(), 0x03A9, 830, 764},
      {"space", dejavu(), 0x0020, 3, 318},  // (651000 + 1024) / 2048
      {"ideograph", droid(), 0x65E5, 6658, 1000},
      {"hangul", droid(), 0xAC00, 21443, 1000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cmap_lookup(c.font, c.c), c.glyph) << c.name;
    EXPECT_EQ(advance_width(c.font, c.glyph), c.width) << c.name;
  }
  // The fallback font gives glyph 0 or nothing for "H". Its CapHeight of 715 therefore has to come
  // from its OS/2 table, which is version 3 and 96 bytes long.
  const auto h = cmap_lookup(droid(), U'H');
  EXPECT_TRUE(!h || *h == 0);
}

// The first font's OS/2 table is version 1, so its CapHeight comes from the "H" glyph: yMax 1493
// gives 1493 * 1000 / 2048 = 729.
TEST(StoredFonts, DescriptorMetricsHold) {
  FontMetrics dejavu_metrics;
  dejavu_metrics.bbox[0] = -1021; dejavu_metrics.bbox[1] = -463;
  dejavu_metrics.bbox[2] = 1793; dejavu_metrics.bbox[3] = 1232;
  dejavu_metrics.ascent = 928; dejavu_metrics.descent = -236; dejavu_metrics.cap_height = 729;
  EXPECT_EQ(font_metrics(dejavu()), dejavu_metrics);

  FontMetrics droid_metrics;
  droid_metrics.bbox[0] = -20; droid_metrics.bbox[1] = -238;
  droid_metrics.bbox[2] = 1004; droid_metrics.bbox[3] = 902;
  droid_metrics.ascent = 1043; droid_metrics.descent = -266; droid_metrics.cap_height = 715;
  EXPECT_EQ(font_metrics(droid()), droid_metrics);

  const auto os2 = read_os2_metrics(droid());
  ASSERT_TRUE(os2);
  EXPECT_EQ(os2->length, 96u);
  EXPECT_EQ(bytes::be<std::uint16_t>(droid(), os2->offset), 3);
  const auto dejavu_os2 = read_os2_metrics(dejavu());
  ASSERT_TRUE(dejavu_os2);
  EXPECT_EQ(bytes::be<std::uint16_t>(dejavu(), dejavu_os2->offset), 1);
  EXPECT_EQ(glyph_y_max(dejavu(), *cmap_lookup(dejavu(), U'H')), 1493);
}

// A small TrueType file built from a readable description.
class FontBuilder {
 public:
  // Writes the low 16 bits of v big-endian, high byte first.
  static void u16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
  }
  static void u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    u16(out, v >> 16);
    u16(out, v & 0xFFFF);
  }
  // Tables appear in the directory and in the body in the order they are added.
  FontBuilder& table(std::string tag, std::vector<std::uint8_t> body) {
    tables_.push_back({std::move(tag), std::move(body)});
    return *this;
  }
  std::vector<std::uint8_t> build() const {
    std::vector<std::uint8_t> out;
    // Header: sfnt version, numTables, then searchRange, entrySelector and rangeShift left zero.
    // find_table reads only numTables.
    u32(out, 0x00010000);
    u16(out, static_cast<unsigned>(tables_.size()));
    u16(out, 0); u16(out, 0); u16(out, 0);
    // Bodies start after the 12-byte header and one 16-byte record per table. They are packed
    // without padding, so each offset is the running total of the earlier body sizes.
    std::uint32_t offset = static_cast<std::uint32_t>(12 + 16 * tables_.size());
    for (const auto& [tag, body] : tables_) {
      out.insert(out.end(), tag.begin(), tag.end());
      u32(out, 0);
      u32(out, offset);
      u32(out, static_cast<std::uint32_t>(body.size()));
      offset += static_cast<std::uint32_t>(body.size());
    }
    for (const auto& entry : tables_) out.insert(out.end(), entry.second.begin(), entry.second.end());
    return out;
  }

 private:
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> tables_;
};

// cmap: (3,1) format 4 with 'A'-'C' by delta, U+0100-0101 through the glyph
// array, and the 0xFFFF end segment; (3,10) format 12 with U+4E00-4E01 from
// glyph 7. head: unitsPerEm 2048, short loca. hhea: 2 metrics. Glyph 1 is
// 20 bytes with yMax 1400.
std::vector<std::uint8_t> small_font(unsigned os2_version) {
  using B = FontBuilder;
  std::vector<std::uint8_t> f4;
  // The length field stays 0 because lookup_format4 never reads it.
  B::u16(f4, 4); B::u16(f4, 0); B::u16(f4, 0);  // format, length, language
  // segCountX2 6 means three segments. The three zeros are the search fields, which lookup_format4
  // does not use.
  B::u16(f4, 6); B::u16(f4, 0); B::u16(f4, 0); B::u16(f4, 0);  // segCountX2 = 6
  B::u16(f4, 0x43); B::u16(f4, 0x101); B::u16(f4, 0xFFFF);    // endCode
  B::u16(f4, 0);                                               // reservedPad
  B::u16(f4, 0x41); B::u16(f4, 0x100); B::u16(f4, 0xFFFF);    // startCode
  // An idDelta of -0x40 is stored as 0xFFC0, mapping 'A' (0x41) to 1 and 'C' to 3.
  B::u16(f4, static_cast<unsigned>(-0x40 & 0xFFFF)); B::u16(f4, 1); B::u16(f4, 1);  // idDelta
  // Only the second segment uses the glyph array. Its offset 4 counts from its own entry and
  // reaches the first glyph-array word.
  B::u16(f4, 0); B::u16(f4, 4); B::u16(f4, 0);                 // idRangeOffset
  B::u16(f4, 5); B::u16(f4, 0);                                // glyph array: U+0100 -> 5, U+0101 -> 0
  std::vector<std::uint8_t> f12;
  // Header: format 12, reserved, length 28, language 0, numGroups 1. The single group starts at
  // subtable + 16.
  B::u16(f12, 12); B::u16(f12, 0); B::u32(f12, 28); B::u32(f12, 0); B::u32(f12, 1);
  B::u32(f12, 0x4E00); B::u32(f12, 0x4E01); B::u32(f12, 7);
  std::vector<std::uint8_t> cmap;
  // cmap version 0 with two records. The subtable offsets count from the cmap start: 4 header
  // bytes plus two 8-byte records make 20.
  B::u16(cmap, 0); B::u16(cmap, 2);
  B::u16(cmap, 3); B::u16(cmap, 1); B::u32(cmap, 20);
  B::u16(cmap, 3); B::u16(cmap, 10); B::u32(cmap, static_cast<std::uint32_t>(20 + f4.size()));
  cmap.insert(cmap.end(), f4.begin(), f4.end());
  cmap.insert(cmap.end(), f12.begin(), f12.end());

  // 54 bytes reach indexToLocFormat at 50, which stays 0, so loca uses short offsets.
  std::vector<std::uint8_t> head(54, 0);
  head[18] = 0x08;                   // unitsPerEm 2048
  head[36] = 0xFF; head[37] = 0x00;  // xMin -256
  // yMax 2048 at 2048 units per em scales to bbox[3] = 1000.
  head[42] = 0x08;                   // yMax 2048
  std::vector<std::uint8_t> hhea(36, 0);
  hhea[4] = 0x07; hhea[5] = 0x00;    // ascender 1792
  hhea[6] = 0xFE; hhea[7] = 0x00;    // descender -512
  hhea[35] = 2;                      // numberOfHMetrics
  std::vector<std::uint8_t> hmtx;
  // Two long metrics: advance 500 for glyph 0 and 1229 for glyph 1, each with a left side bearing
  // of 0.
  B::u16(hmtx, 500); B::u16(hmtx, 0); B::u16(hmtx, 1229); B::u16(hmtx, 0);
  std::vector<std::uint8_t> loca;
  B::u16(loca, 0); B::u16(loca, 0); B::u16(loca, 10);  // glyph 0 empty, glyph 1 20 bytes
  std::vector<std::uint8_t> glyf(20, 0);
  glyf[8] = 0x05; glyf[9] = 0x78;    // yMax 1400
  std::vector<std::uint8_t> os2(96, 0);
  // The version goes in the low byte at offset 1. A table of 96 bytes meets the 90-byte minimum
  // for sCapHeight.
  os2[1] = static_cast<std::uint8_t>(os2_version);
  os2[88] = 0x06; os2[89] = 0x00;    // sCapHeight 1536

  return FontBuilder()
      .table("cmap", cmap).table("head", head).table("hhea", hhea).table("hmtx", hmtx)
      .table("loca", loca).table("glyf", glyf).table("OS/2", os2)
      .build();
}

TEST(TrueTypeReader, CmapFormatsAndFallbacks) {
  const std::vector<std::uint8_t> font = small_font(3);
  const struct {
    char32_t c;
    std::optional<std::uint16_t> glyph;
  } cases[] = {
      {U'A', 1}, {U'C', 3},            // format 4, idDelta
      {0x0100, 6}, {0x0101, 0},        // format 4, glyph array (+ idDelta 1; 0 stays 0)
      {0x4E00, 7}, {0x4E01, 8},        // format 12
      {U'D', std::nullopt},            // no segment
      {0x1F600, std::nullopt},         // beyond the BMP, no group
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cmap_lookup(font, c.c), c.glyph) << static_cast<std::uint32_t>(c.c);
  }
  EXPECT_EQ(advance_width(font, 0), 244);  // (500000 + 1024) / 2048
  EXPECT_EQ(advance_width(font, 1), 600);
  EXPECT_EQ(advance_width(font, 9), 600);  // past numberOfHMetrics: the last entry
  EXPECT_EQ(glyph_y_max(font, 1), 1400);
  EXPECT_EQ(glyph_y_max(font, 0), std::nullopt);  // empty glyph
  EXPECT_EQ(glyph_y_max(font, 2), std::nullopt);  // loca too short
}

TEST(TrueTypeReader, CapHeightFromOs2OrTheHGlyphOrAscent) {
  // 1536 * 1000 / 2048 = 750.
  EXPECT_EQ(font_metrics(small_font(3)).cap_height, 750);  // sCapHeight 1536
  // OS/2 version 1: no sCapHeight, no "H" in the cmap: the ascent.
  const FontMetrics m = font_metrics(small_font(1));
  EXPECT_EQ(m.cap_height, 875);
  EXPECT_EQ(m.ascent, 875);
  EXPECT_EQ(m.descent, -250);
  EXPECT_EQ(m.bbox[0], -125);
  EXPECT_EQ(m.bbox[3], 1000);
  // An empty span falls below the 6-byte minimum, so every field takes its default.
  EXPECT_EQ(font_metrics({}), FontMetrics{});
}

// Lying directories and tables must never make the reader leave the data.
// Each variant is copied into a buffer of its exact size so that the address
// sanitizer sees any read past its end.
TEST(TrueTypeReader, HostileBytesStayInBounds) {
  const std::vector<std::uint8_t> seed = small_font(3);
  // A fixed seed makes every run damage the bytes the same way, so a failure can be reproduced.
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  const char32_t probes[] = {U'A', U'H', 0x0100, 0x4E00, 0xFFFF, 0x10FFFF};
  std::size_t answered = 0;
  for (int round = 0; round < 4000; ++round) {
    std::vector<std::uint8_t> font = seed;
    // Each round makes one to six single-byte edits. Every third round also truncates the font to
    // a random length, which can be zero.
    const int edits = 1 + static_cast<int>(next() % 6);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = next() % font.size();
      const std::uint64_t r = next();
      // Half the edits plant 0xFF or 0x00 runs, which make huge or empty lengths and offsets.
      font[at] = (r & 1) ? static_cast<std::uint8_t>(r >> 8) : ((r & 2) ? 0xFF : 0x00);
    }
    if (round % 3 == 0) font.resize(next() % (font.size() + 1));
    const std::vector<std::uint8_t> exact(font.begin(), font.end());
    for (char32_t c : probes) {
      // Only glyph ids the cmap actually returns are passed on to the width and height readers.
      if (const auto g = cmap_lookup(exact, c)) {
        ++answered;
        (void)advance_width(exact, *g);
        (void)glyph_y_max(exact, *g);
      }
    }
    (void)font_metrics(exact);
  }
  // Requiring some answers shows that the damage did not break every lookup, so the width and
  // height readers were exercised.
  EXPECT_GT(answered, 0u);
  // Every prefix of the intact font, from empty to one byte short, must also be read without
  // leaving the data.
  for (std::size_t n = 0; n < seed.size(); ++n) {
    const std::vector<std::uint8_t> cut(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(n));
    (void)cmap_lookup(cut, U'A');
    (void)font_metrics(cut);
  }
}

// Font index 0 is the font whose objects are numbered 5 to 9 here. /W lists only the used glyphs,
// ordered by id, with the widths checked in StoredFonts (318 and 764). The bfchar lines map each
// glyph id to its character in hex, so 830 appears as 033E.
TEST(FontObjects, WidthsAndToUnicodeForTheOmega) {
  PdfDocument doc;
  doc.used_glyphs[{0, 830}] = 0x03A9;
  doc.used_glyphs[{0, 3}] = U' ';
  const std::string file = testing::as_text(std::move(doc).finish("t"));
  EXPECT_NE(file.find("5 0 obj\n<< /Length 757076 /Length1 757076 >>\nstream\n"), std::string::npos);
  EXPECT_NE(file.find("6 0 obj\n<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox "
                      "[-1021 -463 1793 1232] /ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight "
                      "729 /StemV 80 /FontFile2 5 0 R >>"),
            std::string::npos);
  EXPECT_NE(file.find("7 0 obj\n<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans "
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                      "/FontDescriptor 6 0 R /DW 600 /W [3 [318] 830 [764]] /CIDToGIDMap /Identity >>"),
            std::string::npos);
  EXPECT_NE(file.find("/CMapName /DejaVuSans-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<0000> "
                      "<FFFF>\nendcodespacerange\n2 beginbfchar\n<0003> <0020>\n<033E> "
                      "<03A9>\nendbfchar\nendcmap\n"),
            std::string::npos);
  EXPECT_NE(file.find("9 0 obj\n<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding "
                      "/Identity-H /DescendantFonts [7 0 R] /ToUnicode 8 0 R >>"),
            std::string::npos);
  // Droid Sans Fallback unused: its slots stay as they were.
  EXPECT_NE(file.find("13 0 obj\nnull\nendobj\n14 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "),
            std::string::npos);
}

// 101 glyphs of font index 1 must be split into a block of 100 and a block of 1. Hex 0064 is glyph
// 100 and 0065 is glyph 101, and that font's objects are 12 and 13.
TEST(FontObjects, BfcharBlocksHoldAtMostOneHundred) {
  GlyphList glyphs;
  // Glyph g is given character 0x0400 + g, so each bfchar line can be predicted from the glyph id.
  for (std::uint16_t g = 1; g <= 101; ++g) glyphs.emplace_back(g, 0x0400 + g);
  PdfDocument doc;
  for (const auto& [g, c] : glyphs) doc.used_glyphs[{1, g}] = c;
  const std::string file = testing::as_text(std::move(doc).finish("t"));
  const auto first = file.find("100 beginbfchar\n<0001> <0401>\n");
  const auto second = file.find("<0064> <0464>\nendbfchar\n1 beginbfchar\n<0065> <0465>\nendbfchar\nendcmap");
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(second, std::string::npos);
  EXPECT_NE(file.find("/DescendantFonts [12 0 R] /ToUnicode 13 0 R"), std::string::npos);
}

}  // namespace
}  // namespace vestrim::pdfout
