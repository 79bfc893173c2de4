/*
 * Writes the PDF objects for the two embedded TrueType fonts. write_embedded_fonts reads each
 * font's used glyphs from the document's used_glyphs map and skips fonts with none. For each
 * remaining font it fills the five reserved object slots starting at first_object_number, using
 * width_entries for /W and to_unicode_lines for the ToUnicode stream. The font file is not copied:
 * its object holds only the stream head, and the bytes plus "\nendstream" are returned as an
 * ObjectTail.
 */
#include "pdfout/embedded_font.h"

#include <iterator>

#include <fmt/format.h>

#include "data/font_data.h"
#include "pdfout/limits.h"
#include "pdfout/pdf_document.h"

namespace vestrim::pdfout {
namespace {

// used_glyphs is ordered by (font index, glyph id), so starting at (font_index, 0) and stopping at
// the first other font yields exactly this font's entries in ascending glyph order.
GlyphList glyph_list(const PdfDocument& doc, std::uint8_t font_index) {
  GlyphList glyphs;
  for (auto it = doc.used_glyphs.lower_bound({font_index, 0});
       it != doc.used_glyphs.end() && it->first.first == font_index; ++it) {
    glyphs.emplace_back(it->first.second, it->second);
  }
  return glyphs;
}

// A ToUnicode destination is UTF-16BE (ISO 32000-1 §9.10.3).
void append_utf16_hex(std::string& out, char32_t c) {
  // Characters below U+10000 are one code unit of four hex digits; others become a surrogate pair,
  // e.g. U+1F600: v = 0xF600, high 0xD800 + 0x3D = D83D, low 0xDC00 + 0x200 = DE00.
  if (c < 0x10000) {
    fmt::format_to(std::back_inserter(out), "{:04X}", static_cast<std::uint32_t>(c));
    return;
  }
  const std::uint32_t v = static_cast<std::uint32_t>(c) - 0x10000;
  fmt::format_to(std::back_inserter(out), "{:04X}{:04X}", 0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF));
}

std::string to_unicode_cmap(const EmbeddedFont& font, const GlyphList& glyphs) {
  const std::vector<std::string> lines = to_unicode_lines(glyphs);
  std::string text = fmt::format(
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo << "
      "/Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n/CMapName /{}-UCS def\n/CMapType "
      "2 def\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n",
      font.base_font);
  // The mappings are split into bfchar blocks of at most kBfcharBlockSize lines, each preceded by
  // its own count; the last block takes the remainder.
  for (std::size_t first = 0; first < lines.size(); first += kBfcharBlockSize) {
    const std::size_t count = std::min(kBfcharBlockSize, lines.size() - first);
    fmt::format_to(std::back_inserter(text), "{} beginbfchar\n", count);
    for (std::size_t i = first; i < first + count; ++i) {
      if (i != first) text.push_back('\n');
      text.append(lines[i]);
    }
    text.append("\nendbfchar\n");
  }
  text.append("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend");
  return text;
}

}  // namespace

const EmbeddedFont& embedded_font(std::uint8_t index) {
  static const EmbeddedFont fonts[kEmbeddedFontCount] = {
      {data::dejavu_sans_ttf(), "DejaVuSans", "F9", 5, 600},
      {data::droid_sans_fallback_ttf(), "DroidSansFallback", "F10", 10, 1000},
  };
  // An index past the table falls back to font 0.
  return fonts[index < kEmbeddedFontCount ? index : 0];
}

std::string width_entries(const EmbeddedFont& font, const GlyphList& glyphs) {
  std::string out;
  for (const auto& [glyph, c] : glyphs) {
    if (!out.empty()) out.push_back(' ');
    // A glyph whose advance width cannot be read gets the font's default width, the same value
    // written as /DW.
    fmt::format_to(std::back_inserter(out), "{} [{}]", glyph,
                   advance_width(font.data, glyph).value_or(font.default_width));
  }
  return out;
}

std::vector<std::string> to_unicode_lines(const GlyphList& glyphs) {
  std::vector<std::string> lines;
  lines.reserve(glyphs.size());
  for (const auto& [glyph, c] : glyphs) {
    std::string line = fmt::format("<{:04X}> <", glyph);
    append_utf16_hex(line, c);
    line.push_back('>');
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<ObjectTail> write_embedded_fonts(PdfDocument& doc) {
  std::vector<ObjectTail> tails;
  for (std::uint8_t index = 0; index < kEmbeddedFontCount; ++index) {
    const GlyphList glyphs = glyph_list(doc, index);
    if (glyphs.empty()) continue;
    const EmbeddedFont& font = embedded_font(index);
    const std::uint64_t f = font.first_object_number;
    const FontMetrics m = font_metrics(font.data);

    const std::string cmap = to_unicode_cmap(font, glyphs);
    // Object number n is stored at objects[n - 1], so indices f-1 to f+3 hold objects f to f+4;
    // /Length1 equals /Length because the whole file is embedded.
    doc.objects[f - 1] = fmt::format("<< /Length {0} /Length1 {0} >>\nstream\n", font.data.size());
    tails.push_back({f, font.data, "\nendstream"});
    // Each object refers to the one before it: the descriptor to file f, the CIDFont to descriptor
    // f+1, and the Type0 to CIDFont f+2 and ToUnicode f+3.
    doc.objects[f] = fmt::format(
        "<< /Type /FontDescriptor /FontName /{} /Flags 32 /FontBBox [{} {} {} {}] /ItalicAngle 0 "
        "/Ascent {} /Descent {} /CapHeight {} /StemV 80 /FontFile2 {} 0 R >>",
        font.base_font, m.bbox[0], m.bbox[1], m.bbox[2], m.bbox[3], m.ascent, m.descent,
        m.cap_height, f);
    doc.objects[f + 1] = fmt::format(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /{} /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /FontDescriptor {} 0 R /DW {} /W [{}] "
        "/CIDToGIDMap /Identity >>",
        font.base_font, f + 1, font.default_width, width_entries(font, glyphs));
    doc.objects[f + 2] = fmt::format("<< /Length {} >>\nstream\n{}\nendstream", cmap.size(), cmap);
    doc.objects[f + 3] = fmt::format(
        "<< /Type /Font /Subtype /Type0 /BaseFont /{} /Encoding /Identity-H /DescendantFonts [{} "
        "0 R] /ToUnicode {} 0 R >>",
        font.base_font, f + 2, f + 3);
  }
  return tails;
}

}  // namespace vestrim::pdfout
