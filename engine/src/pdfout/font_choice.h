#pragma once

// Which font draws a character, and how wide text is. Characters with a
// WinAnsi byte use the standard fonts Helvetica (/F3) and Helvetica-Bold
// (/F4); Latin-extended, Greek, Cyrillic, Hebrew and Arabic use the embedded
// DejaVu Sans (/F9); Chinese, Japanese and Korean the embedded Droid Sans
// Fallback (/F10); anything else prints as "?".

#include <cstdint>
#include <string_view>

namespace vestrim::pdfout {

// Standard font numbers, named after their page resources /F3 and /F4.
inline constexpr std::uint8_t kHelvetica = 3;
inline constexpr std::uint8_t kHelveticaBold = 4;

struct GlyphChoice {
  enum class Kind : std::uint8_t {
    WinAnsi,      // drawn with the line's standard font
    Embedded,     // drawn with an embedded font: font_index, glyph (never 0)
    Unsupported,  // drawn as "?" ("?" itself included)
  };
  Kind kind = Kind::Unsupported;
  std::uint8_t font_index = 0;
  std::uint16_t glyph = 0;

  friend bool operator==(const GlyphChoice&, const GlyphChoice&) = default;
};

GlyphChoice glyph_for_char(char32_t c);

// False for the characters that print as "?" (U+FFFD, C1 controls, blocks
// without a font, characters a font's cmap lacks, anything beyond U+FFFF).
bool is_drawable(char32_t c);

// How many characters of UTF-8 text are not drawable.
std::uint64_t count_undrawable(std::string_view text);

// Characters drawn as a blank (U+00A0, U+2000-200A, U+202F, U+205F, U+3000)
// and characters dropped (U+00AD, U+034F, U+200B-200F, U+2060-2064, U+FEFF).
bool is_space_like(char32_t c);
bool is_zero_width(char32_t c);

// The width of one character in thousandths of the font size, in the
// standard font `font` (3 or 4) or the embedded font that draws it.
std::uint32_t char_width_units(std::uint8_t font, char32_t c);

// The sum of the character widths of UTF-8 text in thousandths of the font
// size, in the standard font `font` (3 or 4).
std::uint64_t text_units(std::uint8_t font, std::string_view text);

// The width of UTF-8 text in points: size × (sum of character widths) / 1000.
double text_width(std::uint8_t font, std::string_view text, double size);

}  // namespace vestrim::pdfout
