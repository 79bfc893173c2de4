#pragma once

// The two TrueType fonts the documents embed whole, and the PDF objects
// written for a font whose glyphs were drawn (ISO 32000-1 §9.7: a Type0 font
// with Identity-H encoding over a CIDFontType2 descendant, CID = glyph id;
// §9.10.3 ToUnicode CMaps).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdfout/pdf_file.h"
#include "pdfout/truetype.h"

namespace vestrim::pdfout {

class PdfDocument;

inline constexpr std::uint8_t kDejaVuSans = 0;
inline constexpr std::uint8_t kDroidSansFallback = 1;
inline constexpr std::size_t kEmbeddedFontCount = 2;

struct EmbeddedFont {
  FontBytes data;                     // the whole TrueType file
  std::string_view base_font;         // "DejaVuSans", "DroidSansFallback"
  std::string_view resource_name;     // "F9", "F10"
  std::uint64_t first_object_number;  // 5, 10: file, descriptor, CIDFont, ToUnicode, Type0
  std::uint16_t default_width;        // 600, 1000 (thousandths of the font size)
};

// The font table, indexed by embedded font index (kDejaVuSans,
// kDroidSansFallback).
const EmbeddedFont& embedded_font(std::uint8_t index);

// One font's used glyphs: (glyph id, first character drawn with it) in
// ascending glyph id order.
using GlyphList = std::vector<std::pair<std::uint16_t, char32_t>>;

// The /W entries "gid [width]" joined by single blanks.
std::string width_entries(const EmbeddedFont& font, const GlyphList& glyphs);

// The ToUnicode mapping lines "<GGGG> <UUUU>", one per glyph.
std::vector<std::string> to_unicode_lines(const GlyphList& glyphs);

// The font step of `finish`: for each font with at least one used glyph,
// overwrites its five reserved objects with the font file, descriptor,
// descendant font, ToUnicode stream and Type0 font. The font file's object
// holds only the stream's head: the file itself and "\nendstream" follow as
// the returned tail, which refers to the font data instead of copying it.
std::vector<ObjectTail> write_embedded_fonts(PdfDocument& doc);

}  // namespace vestrim::pdfout
