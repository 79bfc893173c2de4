/*
 * Reads glyph ids, advance widths, glyph heights and font-descriptor metrics straight from
 * TrueType bytes. find_table locates a table through the directory, and every other function
 * builds on it. cmap_lookup picks one format-12 and one format-4 subtable and tries format 12
 * first. advance_width, glyph_y_max and font_metrics each look up their tables again on every
 * call, so no state is kept between calls. All reads go through be_at with 64-bit offsets, so sums
 * of 32-bit fields cannot wrap before they are compared with the data size.
 */
#include "pdfout/truetype.h"

#include <algorithm>
#include <cmath>

#include "base/byte_reader.h"
#include "pdfout/limits.h"

namespace vestrim::pdfout {
namespace {

template <class T>
std::optional<T> be_at(FontBytes font, std::uint64_t offset) {
  // Offsets past the end are refused here, before they are narrowed to size_t. Checking that the
  // value itself fits is left to bytes::be.
  if (offset > font.size()) return std::nullopt;
  return bytes::be<T>(font, static_cast<std::size_t>(offset));
}

std::int32_t scale_to_thousandths(std::int32_t value, std::uint16_t units_per_em) {
  const double scaled = static_cast<double>(value) * 1000.0 / units_per_em;
  // Example: a cap height of 1536 at 2048 units per em gives 1536 * 1000 / 2048 = 750 exactly, and
  // an xMin of -256 gives -125.
  return static_cast<std::int32_t>(std::lround(scaled));  // half away from zero
}

// The subtable formats the cmap walk chooses (OpenType "cmap": format 12
// segmented coverage, format 4 segment mapping to delta values).
struct CmapChoice {
  // Offset of the chosen subtable from the start of the font. When several records match, the last
  // one read wins.
  std::optional<std::uint64_t> format12;
  std::optional<std::uint64_t> format4;
};

// Each encoding record is 8 bytes at cmap + 4 + 8i: platform, encoding, then a 32-bit subtable
// offset relative to the cmap table. The count is not clamped, but the walk ends at the first
// record that cannot be read.
CmapChoice choose_cmap_subtables(FontBytes font, TableSpan cmap) {
  CmapChoice choice;
  const auto count = be_at<std::uint16_t>(font, cmap.offset + 2ull);
  if (!count) return choice;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const std::uint64_t record = cmap.offset + 4ull + 8ull * i;
    const auto platform = be_at<std::uint16_t>(font, record);
    const auto encoding = be_at<std::uint16_t>(font, record + 2);
    const auto offset = be_at<std::uint32_t>(font, record + 4);
    if (!platform || !encoding || !offset) break;  // the record list is cut short
    const std::uint64_t subtable = cmap.offset + std::uint64_t{*offset};
    const auto format = be_at<std::uint16_t>(font, subtable);
    // A subtable offset that points outside the data skips only this record.
    if (!format) continue;
    if (*format == 12 && (*platform == 0 || (*platform == 3 && *encoding == 10))) {
      choice.format12 = subtable;
    } else if (*format == 4 && (*platform == 0 || (*platform == 3 && *encoding == 1))) {
      choice.format4 = subtable;
    }
  }
  return choice;
}

std::optional<std::uint16_t> lookup_format12(FontBytes font, std::uint64_t subtable, char32_t c,
                                             bool& found) {
  // found tells "c lies in some group" apart from "c lies in no group". cmap_lookup falls back to
  // format 4 only in the second case. A c inside a group whose glyph would exceed 16 bits gives
  // nothing with found set, so format 4 is not tried for it.
  found = false;
  const auto groups = be_at<std::uint32_t>(font, subtable + 12);
  if (!groups) return std::nullopt;
  // A forged group count cannot walk past the data.
  const std::uint64_t first = subtable + 16;
  // The number of whole 12-byte groups left after the 16-byte header bounds the loop. If the
  // header already reaches the end, no group is read.
  const std::uint64_t room = first < font.size() ? (font.size() - first) / 12 : 0;
  const std::uint64_t count = std::min<std::uint64_t>(*groups, room);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t group = first + 12 * i;
    const auto start = be_at<std::uint32_t>(font, group);
    const auto end = be_at<std::uint32_t>(font, group + 4);
    const auto start_glyph = be_at<std::uint32_t>(font, group + 8);
    if (!start || !end || !start_glyph) return std::nullopt;
    // Groups are scanned in stored order, and the first one containing c wins. No sorting is
    // assumed.
    if (*start <= c && c <= *end) {
      found = true;
      // c is at least *start here, so the difference cannot wrap. Example from the test font:
      // 0x4E01 - 0x4E00 + 7 = glyph 8.
      const std::uint64_t glyph = std::uint64_t{*start_glyph} + (c - *start);
      if (glyph < 65536) return static_cast<std::uint16_t>(glyph);
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Format 4 lays out endCode at +14, a 2-byte pad, then startCode, idDelta and idRangeOffset, each
// segCountX2 bytes long. Segments are scanned in order, and the first one covering c wins.
std::optional<std::uint16_t> lookup_format4(FontBytes font, std::uint64_t subtable, char32_t c) {
  if (c >= 0x10000) return std::nullopt;
  const auto seg_count_x2 = be_at<std::uint16_t>(font, subtable + 6);
  if (!seg_count_x2) return std::nullopt;
  const std::uint64_t seg_x2 = *seg_count_x2;
  const std::uint64_t end_codes = subtable + 14;
  const std::uint64_t start_codes = subtable + 16 + seg_x2;
  const std::uint64_t id_deltas = subtable + 16 + 2 * seg_x2;
  const std::uint64_t id_range_offsets = subtable + 16 + 3 * seg_x2;
  for (std::uint64_t i = 0; i < seg_x2 / 2; ++i) {
    const auto end = be_at<std::uint16_t>(font, end_codes + 2 * i);
    const auto start = be_at<std::uint16_t>(font, start_codes + 2 * i);
    if (!end || !start) return std::nullopt;
    if (!(*start <= c && c <= *end)) continue;
    const auto delta = be_at<std::uint16_t>(font, id_deltas + 2 * i);
    const std::uint64_t range_entry = id_range_offsets + 2 * i;
    const auto range_offset = be_at<std::uint16_t>(font, range_entry);
    if (!delta || !range_offset) return std::nullopt;
    // idDelta is added modulo 65536. Example: 'A' is 0x41, and 0x41 + 0xFFC0 = 0x10001, which
    // masks to glyph 1.
    if (*range_offset == 0) return static_cast<std::uint16_t>((c + *delta) & 0xFFFF);
    // idRangeOffset counts bytes from its own entry. Example: for U+0100 the second segment's
    // entry plus 4 skips the last idRangeOffset entry and lands on the first glyph-array word, 5.
    // Adding delta 1 then gives glyph 6.
    const auto glyph = be_at<std::uint16_t>(font, range_entry + *range_offset + 2 * (c - *start));
    if (!glyph) return std::nullopt;
    // A zero in the glyph array means the character has no glyph. idDelta is not added to it, so
    // the result stays 0.
    if (*glyph == 0) return std::uint16_t{0};
    return static_cast<std::uint16_t>((*glyph + *delta) & 0xFFFF);
  }
  return std::nullopt;
}

}  // namespace

// Directory records are 16 bytes each: tag, checksum, offset, length. The first record whose four
// tag bytes match is final. If its span does not fit inside the data, the result is nothing, and
// later records are not searched.
std::optional<TableSpan> find_table(FontBytes font, const char (&tag)[5]) {
  const auto num_tables = be_at<std::uint16_t>(font, 4);
  if (!num_tables) return std::nullopt;
  // Clamping to size / 16 keeps a forged numTables from driving a long loop.
  const std::size_t count = std::min<std::size_t>(*num_tables, font.size() / 16);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t record = kTableDirectoryOffset + 16 * i;
    const Bytes tag_bytes = bytes::slice(font, record, 4);
    if (tag_bytes.size() != 4) return std::nullopt;
    if (!std::equal(tag_bytes.begin(), tag_bytes.end(), tag, tag + 4,
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); })) {
      continue;
    }
    const auto offset = be_at<std::uint32_t>(font, record + 8);
    const auto length = be_at<std::uint32_t>(font, record + 12);
    if (!offset || !length) return std::nullopt;
    // The sum is taken in 64 bits, so a large offset plus length cannot wrap into range.
    if (std::uint64_t{*offset} + *length > font.size()) return std::nullopt;
    return TableSpan{*offset, *length};
  }
  return std::nullopt;
}

std::optional<std::uint16_t> cmap_lookup(FontBytes font, char32_t c) {
  // Below 6 bytes there is not even a numTables field to read.
  if (font.size() < 6) return std::nullopt;
  const auto cmap = find_table(font, "cmap");
  if (!cmap) return std::nullopt;
  const CmapChoice choice = choose_cmap_subtables(font, *cmap);
  if (choice.format12) {
    bool found = false;
    const auto glyph = lookup_format12(font, *choice.format12, c, found);
    if (found) return glyph;
  }
  // Format 4 answers only when format 12 is absent or placed c in no group. For c of 0x10000 and
  // above, format 4 itself returns nothing.
  if (choice.format4) return lookup_format4(font, *choice.format4, c);
  return std::nullopt;
}

// unitsPerEm is read at head + 18 and numberOfHMetrics at hhea + 34.
std::optional<std::uint16_t> advance_width(FontBytes font, std::uint16_t glyph) {
  const auto head = find_table(font, "head");
  const auto hhea = find_table(font, "hhea");
  const auto hmtx = find_table(font, "hmtx");
  if (!head || !hhea || !hmtx) return std::nullopt;
  const auto units_per_em = be_at<std::uint16_t>(font, head->offset + 18ull);
  const auto metrics = be_at<std::uint16_t>(font, hhea->offset + 34ull);
  if (!units_per_em || !metrics || *units_per_em == 0 || *metrics == 0) return std::nullopt;
  // Glyphs past numberOfHMetrics take the advance of the last long metric. That is why glyph 9 in
  // the test font gets the same 600 as glyph 1.
  const std::uint64_t index = std::min<std::uint64_t>(glyph, *metrics - 1u);
  if (4 * index + 2 > hmtx->length) return std::nullopt;
  const auto advance = be_at<std::uint16_t>(font, hmtx->offset + 4 * index);
  if (!advance) return std::nullopt;
  // Rounds to nearest with halves up. Example: (500 * 1000 + 1024) / 2048 = 244, and (1229 * 1000
  // + 1024) / 2048 = 600.
  const std::uint64_t width = (std::uint64_t{*advance} * 1000 + *units_per_em / 2) / *units_per_em;
  // A large advance at a small unitsPerEm can exceed 16 bits. Such a width gives nothing rather
  // than a truncated value.
  if (width >= 65536) return std::nullopt;
  return static_cast<std::uint16_t>(width);
}

std::optional<std::int16_t> glyph_y_max(FontBytes font, std::uint16_t glyph) {
  const auto head = find_table(font, "head");
  const auto loca = find_table(font, "loca");
  const auto glyf = find_table(font, "glyf");
  if (!head || !loca || !glyf) return std::nullopt;
  // indexToLocFormat is at head + 50. Nonzero selects 32-bit byte offsets, and zero selects 16-bit
  // offsets stored halved.
  const auto format = be_at<std::uint16_t>(font, head->offset + 50ull);
  if (!format) return std::nullopt;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  const std::uint64_t g = glyph;
  if (*format != 0) {
    if (loca->length < 4 * g + 8) return std::nullopt;
    const auto a = be_at<std::uint32_t>(font, loca->offset + 4 * g);
    const auto b = be_at<std::uint32_t>(font, loca->offset + 4 * g + 4);
    if (!a || !b) return std::nullopt;
    start = *a;
    end = *b;
  } else {
    if (loca->length < 2 * g + 4) return std::nullopt;
    const auto a = be_at<std::uint16_t>(font, loca->offset + 2 * g);
    const auto b = be_at<std::uint16_t>(font, loca->offset + 2 * g + 2);
    if (!a || !b) return std::nullopt;
    start = 2ull * *a;
    end = 2ull * *b;
  }
  // Equal loca entries mark an empty glyph, which has no outline header to read. Example: the test
  // font's loca 0, 0, 10 gives glyph 0 no bytes and glyph 1 bytes 0 to 20.
  if (start >= end || end > glyf->length) return std::nullopt;
  const auto y_max = be_at<std::uint16_t>(font, glyf->offset + start + 8);
  if (!y_max) return std::nullopt;
  // yMax is stored unsigned here and reinterpreted as signed 16-bit.
  return static_cast<std::int16_t>(*y_max);
}

std::optional<TableSpan> read_os2_metrics(FontBytes font) { return find_table(font, "OS/2"); }

// bbox comes from head + 36 to + 42 (xMin, yMin, xMax, yMax), ascent and descent from hhea + 4 and
// + 6, and sCapHeight from OS/2 + 88. Any failed read of head, hhea or a present OS/2 table
// returns the defaults whole, so real and default values are never mixed.
FontMetrics font_metrics(FontBytes font) {
  const FontMetrics defaults;
  if (font.size() < 6) return defaults;
  const auto head = find_table(font, "head");
  const auto hhea = find_table(font, "hhea");
  if (!head || !hhea) return defaults;
  const auto units_per_em = be_at<std::uint16_t>(font, head->offset + 18ull);
  if (!units_per_em || *units_per_em == 0) return defaults;
  const auto signed_at = [&](std::uint64_t offset) -> std::optional<std::int32_t> {
    const auto v = be_at<std::uint16_t>(font, offset);
    if (!v) return std::nullopt;
    return static_cast<std::int16_t>(*v);
  };
  FontMetrics m;
  for (int i = 0; i < 4; ++i) {
    const auto v = signed_at(head->offset + 36ull + 2ull * static_cast<unsigned>(i));
    if (!v) return defaults;
    m.bbox[i] = scale_to_thousandths(*v, *units_per_em);
  }
  const auto ascender = signed_at(hhea->offset + 4ull);
  const auto descender = signed_at(hhea->offset + 6ull);
  if (!ascender || !descender) return defaults;
  m.ascent = scale_to_thousandths(*ascender, *units_per_em);
  m.descent = scale_to_thousandths(*descender, *units_per_em);

  std::optional<std::int32_t> cap_height;
  if (const auto os2 = read_os2_metrics(font)) {
    const auto version = be_at<std::uint16_t>(font, os2->offset);
    if (!version) return defaults;
    // sCapHeight exists only from OS/2 version 2 on. A version 1 table, or one shorter than 90
    // bytes, falls through to the "H" glyph.
    if (*version >= 2 && os2->length >= 90) {
      cap_height = signed_at(os2->offset + 88ull);
      if (!cap_height) return defaults;
    }
  }
  if (!cap_height) {
    // Failing to find or measure "H" only leaves cap height unset, unlike the OS/2 failures above.
    // Example: the test font maps no "H", so its cap height becomes the ascent, 1792 * 1000 / 2048
    // = 875.
    if (const auto h = cmap_lookup(font, U'H')) {
      if (const auto y_max = glyph_y_max(font, *h)) cap_height = *y_max;
    }
  }
  m.cap_height = cap_height ? scale_to_thousandths(*cap_height, *units_per_em) : m.ascent;
  return m;
}

}  // namespace vestrim::pdfout
