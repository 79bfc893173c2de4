#pragma once

// A small reader of the TrueType tables the text drawing needs (Apple
// TrueType Reference Manual; OpenType spec "cmap", "head", "hhea", "hmtx",
// "loca", "glyf", "OS/2"). Every read is checked against the font data:
// a table, record or field that is missing or cut short gives nothing (or
// the default metrics), whatever the bytes say.

#include <cstdint>
#include <optional>
#include <span>

namespace vestrim::pdfout {

using FontBytes = std::span<const std::uint8_t>;

// Where a table lies in the file.
struct TableSpan {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

// The directory record with this tag, when its offset and length lie inside
// the data. Only the first min(numTables, size / 16) records are looked at.
std::optional<TableSpan> find_table(FontBytes font, const char (&tag)[5]);

// The glyph of a character through the cmap table: the format-12 subtable of
// platform 0 or (3,10) first, then the format-4 subtable of platform 0 or
// (3,1). Glyph 0 is a possible result.
std::optional<std::uint16_t> cmap_lookup(FontBytes font, char32_t c);

// The advance width of a glyph in thousandths of the font size (halves
// rounded up), from head, hhea and hmtx.
std::optional<std::uint16_t> advance_width(FontBytes font, std::uint16_t glyph);

// The yMax of a glyph in font units, from head, loca and glyf; nothing for
// an empty glyph.
std::optional<std::int16_t> glyph_y_max(FontBytes font, std::uint16_t glyph);

// The OS/2 table's place, or nothing when the font has none.
std::optional<TableSpan> read_os2_metrics(FontBytes font);

// The font descriptor's metrics in thousandths of the font size.
struct FontMetrics {
  std::int32_t bbox[4] = {-1000, -300, 2000, 1000};  // xMin, yMin, xMax, yMax
  std::int32_t ascent = 1000;
  std::int32_t descent = -300;
  std::int32_t cap_height = 700;

  friend bool operator==(const FontMetrics&, const FontMetrics&) = default;
};

// FontBBox from head, Ascent and Descent from hhea, CapHeight from OS/2
// (version 2 or later) or else the "H" glyph's yMax or else Ascent. All take
// the defaults together when head, hhea or a present OS/2 table is unusable.
FontMetrics font_metrics(FontBytes font);

}  // namespace vestrim::pdfout
