#include "pdfout/font_choice.h"

#include <array>
#include <atomic>

#include "base/utf8.h"
#include "pdfout/embedded_font.h"
#include "pdfout/pdf_document.h"
#include "pdfout/truetype.h"

namespace vestrim::pdfout {
namespace {

// Advance widths of codes 32 to 126 in thousandths of the font size, from
// the Adobe Font Metrics of the standard Helvetica and Helvetica-Bold, for
// the glyphs WinAnsiEncoding puts at those codes (39 is quotesingle, 96 grave).
constexpr std::array<std::uint16_t, 95> kHelveticaWidths = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,   // 32-47
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,   // 48-63
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // 64-79
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,   // 80-95
    333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,   // 96-111
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};       // 112-126
constexpr std::array<std::uint16_t, 95> kHelveticaBoldWidths = {
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278,  // 32-47
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611,  // 48-63
    975, 722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833, 722, 778,  // 64-79
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584, 556,  // 80-95
    333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611,  // 96-111
    611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584};      // 112-126

// Advance widths of codes 128 to 255, the same way: taken from the URW Nimbus
// Sans AFM files (metric-compatible with Helvetica; Debian's fonts-urw-base35)
// by helvetica_widths.py beside this file. The five codes WinAnsiEncoding
// leaves undefined (129, 141, 143, 144, 157) hold 556; no character maps to
// them.
constexpr std::array<std::uint16_t, 128> kHelveticaHighWidths = {
     556,  556,  222,  556,  333, 1000,  556,  556,  333, 1000,  667,  333, 1000,  556,  611,  556,  // 128-143
     556,  222,  222,  333,  333,  350,  556, 1000,  333, 1000,  500,  333,  944,  556,  500,  667,  // 144-159
     278,  333,  556,  556,  556,  556,  260,  556,  333,  737,  370,  556,  584,  333,  737,  333,  // 160-175
     400,  584,  333,  333,  333,  556,  537,  278,  333,  333,  365,  556,  834,  834,  834,  611,  // 176-191
     667,  667,  667,  667,  667,  667, 1000,  722,  667,  667,  667,  667,  278,  278,  278,  278,  // 192-207
     722,  722,  778,  778,  778,  778,  778,  584,  778,  722,  722,  722,  722,  667,  667,  611,  // 208-223
     556,  556,  556,  556,  556,  556,  889,  500,  556,  556,  556,  556,  278,  278,  278,  278,  // 224-239
     556,  556,  556,  556,  556,  556,  556,  584,  611,  556,  556,  556,  556,  500,  556,  500,  // 240-255
};
constexpr std::array<std::uint16_t, 128> kHelveticaBoldHighWidths = {
     556,  556,  278,  556,  500, 1000,  556,  556,  333, 1000,  667,  333, 1000,  556,  611,  556,  // 128-143
     556,  278,  278,  500,  500,  350,  556, 1000,  333, 1000,  556,  333,  944,  556,  500,  667,  // 144-159
     278,  333,  556,  556,  556,  556,  280,  556,  333,  737,  370,  556,  584,  333,  737,  333,  // 160-175
     400,  584,  333,  333,  333,  611,  556,  278,  333,  333,  365,  556,  834,  834,  834,  611,  // 176-191
     722,  722,  722,  722,  722,  722, 1000,  722,  667,  667,  667,  667,  278,  278,  278,  278,  // 192-207
     722,  722,  778,  778,  778,  778,  778,  584,  778,  722,  722,  722,  722,  667,  667,  611,  // 208-223
     556,  556,  556,  556,  556,  556,  889,  556,  556,  556,  556,  556,  278,  278,  278,  278,  // 224-239
     611,  611,  611,  611,  611,  611,  611,  584,  611,  611,  611,  611,  611,  556,  611,  556,  // 240-255
};

// Width of a byte without an entry in the tables (controls and 127).
constexpr std::uint32_t kOtherByteWidth = 556;

struct Range {
  char32_t first;
  char32_t last;
};

constexpr Range kDejaVuRanges[] = {
    {0x0100, 0x024F}, {0x0370, 0x052F}, {0x0590, 0x05FF}, {0x0600, 0x06FF},
    {0x0750, 0x077F}, {0x1E00, 0x1EFF}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF},
};
constexpr Range kDroidRanges[] = {
    {0x1100, 0x11FF}, {0x2E80, 0x2FDF}, {0x3000, 0x303F}, {0x3040, 0x30FF},
    {0x3100, 0x312F}, {0x3130, 0x318F}, {0x31F0, 0x31FF}, {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF}, {0xAC00, 0xD7AF}, {0xF900, 0xFAFF}, {0xFF00, 0xFFEF},
};

template <std::size_t N>
bool in_ranges(const Range (&ranges)[N], char32_t c) {
  for (const Range& r : ranges) {
    if (c >= r.first && c <= r.last) return true;
  }
  return false;
}

// The font a character's block belongs to, if any.
std::optional<std::uint8_t> font_for_block(char32_t c) {
  if (in_ranges(kDejaVuRanges, c)) return kDejaVuSans;
  if (in_ranges(kDroidRanges, c)) return kDroidSansFallback;
  return std::nullopt;
}

// Embedded-font characters are looked up once per process: the answer (glyph
// and advance width) depends only on the constant font data, and every block
// of the font table lies below U+10000. Entries are filled on first use; two
// threads filling the same entry store the same value.
//   bit 63: filled; bits 40-47: font index; bit 32: embedded; bits 16-31:
//   width; bits 0-15: glyph.
struct EmbeddedEntry {
  bool embedded = false;
  std::uint8_t font_index = 0;
  std::uint16_t glyph = 0;
  std::uint16_t width = 0;
};

EmbeddedEntry compute_entry(char32_t c) {
  EmbeddedEntry entry;
  const auto font_index = font_for_block(c);
  if (!font_index) return entry;
  const EmbeddedFont& font = embedded_font(*font_index);
  const auto glyph = cmap_lookup(font.data, c);
  if (!glyph || *glyph == 0) return entry;
  entry.embedded = true;
  entry.font_index = *font_index;
  entry.glyph = *glyph;
  entry.width = advance_width(font.data, *glyph).value_or(font.default_width);
  return entry;
}

EmbeddedEntry embedded_entry(char32_t c) {
  static std::array<std::atomic<std::uint64_t>, 0x10000> cache{};
  if (c >= 0x10000) return {};
  std::atomic<std::uint64_t>& slot = cache[c];
  std::uint64_t packed = slot.load(std::memory_order_relaxed);
  if ((packed >> 63) == 0) {
    const EmbeddedEntry e = compute_entry(c);
    packed = (std::uint64_t{1} << 63) | (std::uint64_t{e.embedded} << 32) |
             (std::uint64_t{e.font_index} << 40) | (std::uint64_t{e.width} << 16) | e.glyph;
    slot.store(packed, std::memory_order_relaxed);
  }
  EmbeddedEntry e;
  e.embedded = ((packed >> 32) & 1) != 0;
  e.font_index = static_cast<std::uint8_t>((packed >> 40) & 0xFF);
  e.width = static_cast<std::uint16_t>((packed >> 16) & 0xFFFF);
  e.glyph = static_cast<std::uint16_t>(packed & 0xFFFF);
  return e;
}

}  // namespace

bool is_space_like(char32_t c) {
  return c == 0x00A0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_zero_width(char32_t c) {
  return c == 0x00AD || c == 0x034F || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF;
}

GlyphChoice glyph_for_char(char32_t c) {
  if (win_ansi_byte(c) != 0x3F) return {GlyphChoice::Kind::WinAnsi, 0, 0};
  const EmbeddedEntry e = embedded_entry(c);
  if (!e.embedded) return {};
  return {GlyphChoice::Kind::Embedded, e.font_index, e.glyph};
}

bool is_drawable(char32_t c) {
  if (c == U'?' || is_space_like(c) || is_zero_width(c)) return true;
  if (win_ansi_byte(c) != 0x3F) return true;
  return glyph_for_char(c).kind == GlyphChoice::Kind::Embedded;
}

std::uint64_t count_undrawable(std::string_view text) {
  std::uint64_t count = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    pos = ascii_run_end(text, pos);  // ASCII is always drawable
    if (pos < text.size() && !is_drawable(next_code_point(text, pos))) ++count;
  }
  return count;
}

std::uint32_t char_width_units(std::uint8_t font, char32_t c) {
  const bool bold = font == kHelveticaBold;
  const auto& table = bold ? kHelveticaBoldWidths : kHelveticaWidths;
  if (is_space_like(c)) return table[0];
  if (is_zero_width(c)) return 0;
  const std::uint8_t b = win_ansi_byte(c);
  if (b == 0x3F && c != U'?') {
    const EmbeddedEntry e = embedded_entry(c);
    if (e.embedded) return e.width;
  }
  if (b >= 32 && b <= 126) return table[b - 32];
  if (b >= 128) return (bold ? kHelveticaBoldHighWidths : kHelveticaHighWidths)[b - 128];
  return kOtherByteWidth;
}

std::uint64_t text_units(std::uint8_t font, std::string_view text) {
  const auto& table = font == kHelveticaBold ? kHelveticaBoldWidths : kHelveticaWidths;
  std::uint64_t units = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // A printable ASCII character is its own WinAnsi byte: straight from the table.
    const auto b = static_cast<std::uint8_t>(text[pos]);
    if (b >= 0x20 && b <= 0x7E) {
      units += table[b - 0x20];
      ++pos;
      continue;
    }
    units += char_width_units(font, next_code_point(text, pos));
  }
  return units;
}

double text_width(std::uint8_t font, std::string_view text, double size) {
  return size * static_cast<double>(text_units(font, text)) / 1000.0;
}

}  // namespace vestrim::pdfout
