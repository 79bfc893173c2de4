/*
 * Sorts a code point into one of four direction classes, first by fixed code point ranges and then
 * by ICU's alphabetic property. It also swaps the members of a bracket or guillemet pair when the
 * character sits at an odd embedding level.
 */
#include "shape/bidi_class.h"

#include <unicode/uchar.h>

namespace vestrim::shape {

BidiClass bidi_class(char32_t c) {
  if ((c >= U'0' && c <= U'9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9)) {
    return BidiClass::Number;
  }
  // This check has to come after the digit test. The Arabic-Indic digits lie inside
  // U+0590..U+08FF, so checked first they would come out RightToLeft instead of Number.
  if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFB4F) || (c >= 0xFB50 && c <= 0xFDFF) ||
      (c >= 0xFE70 && c <= 0xFEFF)) {
    return BidiClass::RightToLeft;
  }
  if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')) return BidiClass::LeftToRight;
  // Below U+00AA only the ASCII letters tested above count as left-to-right, and the ICU property
  // is looked up only from U+00AA upward.
  if (c >= 0x00AA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) {
    return BidiClass::LeftToRight;
  }
  return BidiClass::Neutral;
}

char32_t mirror_bracket(char32_t c, std::uint8_t level) {
  // Even levels keep the character. With levels 0 to 2, only level 1 flips, so "(" at level 1
  // becomes ")".
  if (level % 2 == 0) return c;
  switch (c) {
    case U'(': return U')';
    case U')': return U'(';
    case U'<': return U'>';
    case U'>': return U'<';
    case U'[': return U']';
    case U']': return U'[';
    case U'{': return U'}';
    case U'}': return U'{';
    case 0x00AB: return 0x00BB;  // guillemets
    case 0x00BB: return 0x00AB;
    case 0x2039: return 0x203A;  // single guillemets
    case 0x203A: return 0x2039;
    default: return c;
  }
}

}  // namespace vestrim::shape
