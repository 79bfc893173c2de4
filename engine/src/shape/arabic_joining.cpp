#include "shape/arabic_joining.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace vestrim::shape {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// Sorted, non-overlapping.
constexpr std::array<Range, 16> kTransparentMarks{{
    {0x0300, 0x036F},  // combining diacritical marks
    {0x0591, 0x05BD},  // Hebrew accents and points
    {0x05BF, 0x05BF},
    {0x05C1, 0x05C2},
    {0x05C4, 0x05C5},
    {0x05C7, 0x05C7},
    {0x0610, 0x061A},  // Arabic signs above and below
    {0x064B, 0x065F},  // harakat
    {0x0670, 0x0670},  // superscript alef
    {0x06D6, 0x06DC},  // Quranic annotation signs
    {0x06DF, 0x06E4},
    {0x06E7, 0x06E8},
    {0x06EA, 0x06ED},
    {0x200B, 0x200B},  // zero width space
    {0x20D0, 0x20FF},  // combining marks for symbols
    {0xFE20, 0xFE2F},  // combining half marks
}};

struct LetterRow {
  char32_t letter;
  ArabicLetter shape;
};

constexpr auto N = JoiningClass::NonJoining;
constexpr auto R = JoiningClass::RightJoining;
constexpr auto D = JoiningClass::DualJoining;

// Sorted by letter.
constexpr std::array<LetterRow, 42> kLetters{{
    {0x0621, {N, 0xFE80}},  // hamza
    {0x0622, {R, 0xFE81}},  // alef with madda above
    {0x0623, {R, 0xFE83}},  // alef with hamza above
    {0x0624, {R, 0xFE85}},  // waw with hamza above
    {0x0625, {R, 0xFE87}},  // alef with hamza below
    {0x0626, {D, 0xFE89}},  // yeh with hamza above
    {0x0627, {R, 0xFE8D}},  // alef
    {0x0628, {D, 0xFE8F}},  // beh
    {0x0629, {R, 0xFE93}},  // teh marbuta
    {0x062A, {D, 0xFE95}},  // teh
    {0x062B, {D, 0xFE99}},  // theh
    {0x062C, {D, 0xFE9D}},  // jeem
    {0x062D, {D, 0xFEA1}},  // hah
    {0x062E, {D, 0xFEA5}},  // khah
    {0x062F, {R, 0xFEA9}},  // dal
    {0x0630, {R, 0xFEAB}},  // thal
    {0x0631, {R, 0xFEAD}},  // reh
    {0x0632, {R, 0xFEAF}},  // zain
    {0x0633, {D, 0xFEB1}},  // seen
    {0x0634, {D, 0xFEB5}},  // sheen
    {0x0635, {D, 0xFEB9}},  // sad
    {0x0636, {D, 0xFEBD}},  // dad
    {0x0637, {D, 0xFEC1}},  // tah
    {0x0638, {D, 0xFEC5}},  // zah
    {0x0639, {D, 0xFEC9}},  // ain
    {0x063A, {D, 0xFECD}},  // ghain
    {0x0641, {D, 0xFED1}},  // feh
    {0x0642, {D, 0xFED5}},  // qaf
    {0x0643, {D, 0xFED9}},  // kaf
    {0x0644, {D, 0xFEDD}},  // lam
    {0x0645, {D, 0xFEE1}},  // meem
    {0x0646, {D, 0xFEE5}},  // noon
    {0x0647, {D, 0xFEE9}},  // heh
    {0x0648, {R, 0xFEED}},  // waw
    {0x0649, {R, 0xFEEF}},  // alef maksura
    {0x064A, {D, 0xFEF1}},  // yeh
    {0x067E, {D, 0xFB56}},  // peh
    {0x0686, {D, 0xFB7A}},  // tcheh
    {0x0698, {R, 0xFB8A}},  // jeh
    {0x06A9, {D, 0xFB8E}},  // keheh
    {0x06AF, {D, 0xFB92}},  // gaf
    {0x06CC, {D, 0xFBFC}},  // farsi yeh
}};

constexpr bool letters_sorted() {
  for (std::size_t i = 1; i < kLetters.size(); ++i) {
    if (kLetters[i - 1].letter >= kLetters[i].letter) return false;
  }
  return true;
}
static_assert(letters_sorted(), "kLetters must be sorted for binary search");

}  // namespace

bool is_transparent_mark(char32_t c) {
  const auto it = std::lower_bound(kTransparentMarks.begin(), kTransparentMarks.end(), c,
                                   [](const Range& r, char32_t v) { return r.last < v; });
  return it != kTransparentMarks.end() && it->first <= c;
}

std::optional<ArabicLetter> arabic_letter(char32_t c) {
  const auto it = std::lower_bound(kLetters.begin(), kLetters.end(), c,
                                   [](const LetterRow& r, char32_t v) { return r.letter < v; });
  if (it == kLetters.end() || it->letter != c) return std::nullopt;
  return it->shape;
}

JoiningClass joining_class(char32_t c) {
  if (is_transparent_mark(c)) return JoiningClass::Transparent;
  if (c == 0x0640 || c == 0x200D) return JoiningClass::JoinCausing;
  if (const auto letter = arabic_letter(c)) return letter->joining;
  return JoiningClass::NonJoining;
}

}  // namespace vestrim::shape
