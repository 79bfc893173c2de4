/*
 * Tests draw_line, is_drawable, text_width and text_units against exact content-stream text and
 * exact widths. Each case starts from a fresh PdfDocument, so glyph records never carry over from
 * one case to the next. The expected operators fix several things at once: the font resource names
 * (F3 and F4 for the standard fonts, F9 and F10 for the embedded fonts as the cases show),
 * positions with two decimals, and octal escapes for bytes outside printable ASCII. Where an
 * expected glyph id depends on embedded font data, the test computes it through glyph_for_char or
 * shape_line.
 */
#include "pdfout/text_drawing.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/utf8.h"
#include "pdfout/embedded_font.h"
#include "pdfout/font_choice.h"
#include "pdfout/pdf_document.h"
#include "shape/shape_line.h"

namespace vestrim::pdfout {
namespace {

// Every line is drawn at size 10 from x 48 on baseline 780.89. That is why each first Td reads
// "48.00 780.89" and each later run starts at 48 plus the widths drawn before it.
std::string draw(PdfDocument& doc, std::string_view text, std::uint8_t font = kHelvetica) {
  return draw_line(doc, font, text, 10, 48, 780.89);
}

TEST(DrawLine, TextObjectsPerRun) {
  const struct {
    const char* name;
    const char* text;
    const char* ops;
  } cases[] = {
      {"helvetica", "Hello", "BT /F3 10 Tf 48.00 780.89 Td (Hello) Tj ET\n"},
      {"omega", "\xCE\xA9", "BT /F9 10 Tf 48.00 780.89 Td <033E> Tj ET\n"},
      {"ideograph", "\xE6\x97\xA5", "BT /F10 10 Tf 48.00 780.89 Td <1A02> Tj ET\n"},
      {"three runs", "A \xCE\xA9 B",
       "BT /F3 10 Tf 48.00 780.89 Td (A ) Tj ET\n"
       "BT /F9 10 Tf 57.45 780.89 Td <033E> Tj ET\n"
       "BT /F3 10 Tf 65.09 780.89 Td ( B) Tj ET\n"},
      {"no-break space", "a\xC2\xA0" "b", "BT /F3 10 Tf 48.00 780.89 Td (a b) Tj ET\n"},
      {"soft hyphen and zero-width space", "a\xC2\xAD" "b\xE2\x80\x8B" "c",
       "BT /F3 10 Tf 48.00 780.89 Td (abc) Tj ET\n"},
      {"only zero-width", "\xE2\x80\x8B\xEF\xBB\xBF", ""},
      {"en dash, euro, tab", "\xE2\x80\x93\xE2\x82\xAC\t", "BT /F3 10 Tf 48.00 780.89 Td (\\226\\200\\011) Tj ET\n"},
      {"C1 control and Armenian", "\xC2\x85\xD4\xB1", "BT /F3 10 Tf 48.00 780.89 Td (?" "?) Tj ET\n"},
      {"replacement and emoji", "\xEF\xBF\xBD\xF0\x9F\x98\x80?", "BT /F3 10 Tf 48.00 780.89 Td (?" "?" "?) Tj ET\n"},
      {"carriage return", "a\rb", "BT /F3 10 Tf 48.00 780.89 Td (a\\015b) Tj ET\n"},
      {"Arabic-Indic digits are not shaped", "\xD9\xA1\xD9\xA2", "BT /F9 10 Tf 48.00 780.89 Td <0000> Tj ET\n"},
  };
  for (const auto& c : cases) {
    PdfDocument doc;
    std::string expected = c.ops;
    // For the Arabic-Indic case the expected string is rebuilt from glyph_for_char. The check
    // therefore holds for whatever glyph ids the embedded font gives those digits, while still
    // requiring input order and no shaping.
    if (std::string_view(c.name).starts_with("Arabic-Indic")) {
      // Drawn in input order: the glyph of U+0661 then U+0662.
      const auto g1 = glyph_for_char(0x0661).glyph;
      const auto g2 = glyph_for_char(0x0662).glyph;
      expected = fmt::format("BT /F9 10 Tf 48.00 780.89 Td <{:04X}{:04X}> Tj ET\n", g1, g2);
    }
    // Streaming the case name into the failure message makes a mismatch report which case failed.
    EXPECT_EQ(draw(doc, c.text), expected) << c.name;
  }
}

// The records are keyed by {font index, glyph id} and hold a character. Glyph ids 830 and 6658
// match the ids that truetype_test checks against the stored font files.
TEST(DrawLine, RecordsTheFirstCharacterOfEachGlyph) {
  PdfDocument doc;
  draw(doc, "\xCE\xA9\xE6\x97\xA5");
  EXPECT_EQ(doc.used_glyphs.size(), 2u);
  EXPECT_EQ((doc.used_glyphs[{0, 830}]), 0x03A9u);
  EXPECT_EQ((doc.used_glyphs[{1, 6658}]), 0x65E5u);

  // Two characters of one embedded font that share a glyph.
  std::map<GlyphKey, char32_t> seen;
  char32_t first = 0, second = 0;
  // Scans upward from U+0100 for the first two characters whose embedded choice is the same font
  // and glyph. The scan stops as soon as second is set, so first is always the lower code point of
  // the pair.
  for (char32_t c = 0x0100; c < 0xFFF0 && second == 0; ++c) {
    const GlyphChoice choice = glyph_for_char(c);
    if (choice.kind != GlyphChoice::Kind::Embedded) continue;
    const auto [it, inserted] = seen.try_emplace(GlyphKey{choice.font_index, choice.glyph}, c);
    if (!inserted) { first = it->second; second = c; }
  }
  ASSERT_NE(second, 0u) << "no shared glyph found";
  ASSERT_EQ(glyph_for_char(first), glyph_for_char(second));
  PdfDocument shared;
  std::string line;
  // The higher code point is appended first, so it is drawn first. The single record must then
  // hold second, which shows that the first character drawn for a glyph is kept, not the lowest
  // code point.
  append_utf8(line, second);
  append_utf8(line, first);
  draw(shared, line);
  ASSERT_EQ(shared.used_glyphs.size(), 1u);
  EXPECT_EQ(shared.used_glyphs.begin()->second, second);
}

// Bold "A" is 7.22 wide, so the omega starts at 55.22 and ":" at 55.22 + 7.64 = 62.86. The Greek
// still goes to the embedded F9, even under the bold standard font.
TEST(DrawLine, BoldLabelDrawsGreekWithTheEmbeddedFont) {
  PdfDocument doc;
  EXPECT_EQ(draw(doc, "A\xCE\xA9:", kHelveticaBold),
            "BT /F4 10 Tf 48.00 780.89 Td (A) Tj ET\n"
            "BT /F9 10 Tf 55.22 780.89 Td <033E> Tj ET\n"
            "BT /F4 10 Tf 62.86 780.89 Td (:) Tj ET\n");
}

// The expected glyphs are read code point by code point from shape_line's output. The test passes
// only if draw_line draws the shaped, reordered text rather than the input, and the ASSERT_NE
// makes sure shaping really changed the string.
TEST(DrawLine, RightToLeftLinesAreDrawnInVisualOrder) {
  const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";  // shin lamed vav final-mem
  const std::string shaped = shape::shape_line(hebrew);
  ASSERT_NE(shaped, hebrew);
  std::string glyphs;
  std::size_t pos = 0;
  while (pos < shaped.size()) glyphs += fmt::format("{:04X}", glyph_for_char(next_code_point(shaped, pos)).glyph);
  PdfDocument doc;
  EXPECT_EQ(draw(doc, hebrew), fmt::format("BT /F9 10 Tf 48.00 780.89 Td <{}> Tj ET\n", glyphs));
}

TEST(IsDrawable, Table) {
  const struct {
    char32_t c;
    bool drawable;
  } cases[] = {
      {U'?', true}, {0x00A0, true}, {0x00AD, true}, {0x200B, true}, {0x3000, true}, {0xFEFF, true},
      {0x0001, true}, {0x007F, true}, {0x03A9, true}, {0x65E5, true},
      {0x0085, false}, {0x0531, false}, {0xFFFD, false}, {0x1F600, false}, {0xFB1D, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_drawable(c.c), c.drawable) << fmt::format("U+{:04X}", static_cast<std::uint32_t>(c.c));
  // A CJK character that Droid Sans Fallback does not map.
  char32_t unmapped = 0;
  // cmap_lookup returning either glyph 0 or nothing counts as unmapped. If the range holds no such
  // character, the check is skipped rather than failed.
  for (char32_t c = 0x3400; c <= 0x9FFF && unmapped == 0; ++c) {
    if (!cmap_lookup(embedded_font(kDroidSansFallback).data, c).value_or(0)) unmapped = c;
  }
  if (unmapped != 0) {
    EXPECT_FALSE(is_drawable(unmapped));
  }
}

TEST(TextWidth, HelveticaTablesAndEmbeddedGlyphs) {
  const struct {
    std::uint8_t font;
    const char* text;
    double width;
  } cases[] = {
      {3, "", 0}, {3, " ", 2.78}, {4, " ", 2.78}, {3, "?", 5.56}, {4, "?", 6.11},
      {3, "A", 6.67}, {4, "A", 7.22}, {3, "i", 2.22}, {4, "i", 2.78}, {3, "m", 8.33}, {4, "m", 8.89},
      {3, "'`", 1.91 + 3.33}, {4, "'", 2.38}, {3, "0", 5.56},
      {3, "\r\x7F", 2 * 5.56},                      // controls and 127 count 556
      {3, "\xE2\x80\x94\xE2\x80\xA6\xE2\x84\xA2\xE2\x80\xB0\xC5\x92\xC3\x86", 60.0},  // — … ™ ‰ Œ Æ
      {4, "\xE2\x80\x94\xE2\x80\xA6\xE2\x84\xA2\xE2\x80\xB0\xC5\x92\xC3\x86", 60.0},
      {3, "\xC3\xA6\xC5\x93\xC3\xA9\xE2\x80\xA2", 8.89 + 9.44 + 5.56 + 3.5},       // æ œ é •
      {4, "\xC3\xA6\xC5\x93\xC3\xA9\xC3\xBC\xE2\x80\x9A", 8.89 + 9.44 + 5.56 + 6.11 + 2.78},  // æ œ é ü ‚
      {3, "\xC2\xB5\xC2\xB6\xC3\x9F", 5.56 + 5.37 + 6.11},                        // µ ¶ ß
      {3, "\xCE\xA9", 7.64}, {4, "\xCE\xA9", 7.64},  // embedded glyphs: the same in both
      {3, "\xE6\x97\xA5", 10.0},
      {3, "\xE3\x80\x80\xC2\xA0", 2 * 2.78},         // space-like
      {3, "\xC2\xAD\xE2\x80\x8B", 0},                // zero-width
      {3, "\xD4\xB1", 5.56},                         // unsupported counts as "?"
  };
  // Widths are text-space units at size 10: thousandths of the em times 10 / 1000. For example,
  // "A" at 667 gives 6.67, and the 1e-9 tolerance allows only floating-point noise.
  for (const auto& c : cases) EXPECT_NEAR(text_width(c.font, c.text, 10), c.width, 1e-9) << c.text;
}

// Runs of ASCII are measured in bulk: over text that mixes them with every
// other kind of character, at every offset, the sum is still the sum of the
// characters' own widths.
TEST(TextWidth, AsciiRunsSumLikeSingleCharacters) {
  // The text mixes escapes, a tab, DEL, Latin, Greek, CJK, space-like and zero-width characters,
  // an unsupported letter and ill-formed bytes. Because start takes every byte offset, some slices
  // begin in the middle of a multi-byte sequence.
  const std::string text =
      "Plain words (and \\ escapes)\t\x7F, \xC3\xA9t\xC3\xA9, \xCE\xA9mega, \xE6\x97\xA5 \xC2\xA0nbsp"
      "\xC2\xAD soft, \xD4\xB1 \xFF\xC3 ill-formed? long ASCII tail 0123456789";
  for (std::uint8_t font : {kHelvetica, kHelveticaBold}) {
    for (std::size_t start = 0; start < text.size(); ++start) {
      const std::string_view part = std::string_view(text).substr(start);
      std::uint64_t expected = 0;
      // The expected total is summed one code point at a time with char_width_units. text_units
      // must match that integer exactly, so any bulk path for ASCII has to agree with the
      // per-character widths.
      for (std::size_t pos = 0; pos < part.size();) expected += char_width_units(font, next_code_point(part, pos));
      EXPECT_EQ(text_units(font, part), expected) << int{font} << " from " << start;
    }
  }
}

}  // namespace
}  // namespace vestrim::pdfout
