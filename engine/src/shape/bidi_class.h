#pragma once

#include <cstdint>

namespace vestrim::shape {

// The four direction classes of the reduced bidirectional reordering.
enum class BidiClass : std::uint8_t {
  LeftToRight = 0,
  RightToLeft = 1,
  Number = 2,
  Neutral = 3,
};

// First rule that matches: Number for the ASCII, Arabic-Indic and extended
// Arabic-Indic digits; RightToLeft for the Hebrew, Arabic, Syriac, Thaana,
// NKo, Samaritan, Mandaic and presentation-form blocks; LeftToRight for
// ASCII letters and for alphabetic characters at or above U+00AA; Neutral
// for all else.
BidiClass bidi_class(char32_t c);

// The partner of a mirrored bracket pair when `level` is odd, else `c`.
char32_t mirror_bracket(char32_t c, std::uint8_t level);

}  // namespace vestrim::shape
