#pragma once

#include <cstdint>
#include <optional>

namespace vestrim::shape {

// How a character takes part in Arabic cursive joining (after the Unicode
// Joining_Type property, reduced to what the shaper needs).
enum class JoiningClass : std::uint8_t {
  NonJoining = 0,
  RightJoining = 1,  // joins only the character before it (in logical order)
  DualJoining = 2,
  JoinCausing = 3,   // tatweel and ZERO WIDTH JOINER
  Transparent = 4,   // combining marks: skipped when looking for neighbours
};

// One Arabic letter the shaper knows: its joining type (NonJoining,
// RightJoining or DualJoining) and its isolated presentation form. The other
// forms follow the layout of the presentation-form blocks: isolated + 1 is
// the final form, + 2 the initial form, + 3 the medial form.
struct ArabicLetter {
  JoiningClass joining;
  char32_t isolated;
};

// Combining marks that ride on the preceding character: used by joining,
// by the direction fix-up of marks and by clustering.
bool is_transparent_mark(char32_t c);

// The 42 letters with presentation forms (Arabic Presentation Forms-B for
// the basic letters, Forms-A for the Persian and Urdu ones); nothing for
// every other character.
std::optional<ArabicLetter> arabic_letter(char32_t c);

// Transparent for a mark, JoinCausing for U+0640 and U+200D, the letter's
// joining type for a letter of the table, NonJoining for everything else.
JoiningClass joining_class(char32_t c);

}  // namespace vestrim::shape
