/*
 * Checks shape_line against a table of inputs and their visual-order results, the unchanged quick
 * path, a very long run of marks, random words compared with ICU's u_shapeArabic, and random
 * non-Arabic lines whose output must be a permutation of the input. It also checks the
 * per-character joining, direction and mirroring classes. Results are compared as "U+XXXX" lists
 * so that a failure prints readable code points.
 */
#include "shape/shape_line.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unicode/ushape.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "shape/arabic_joining.h"
#include "shape/bidi_class.h"

namespace vestrim::shape {
namespace {

// Lets test inputs be written as UTF-32 literals and sent to shape_line as UTF-8.
std::string utf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) append_utf8(out, c);
  return out;
}

// "U+0628 U+0020 ..." so that a failing row shows what it got.
std::string code_points(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (!out.empty()) out += ' ';
    // {:04X} pads to at least four hex digits, so 0x628 prints as U+0628 and 0x1F600 as U+1F600.
    out += fmt::format("U+{:04X}", static_cast<std::uint32_t>(next_code_point(text, pos)));
  }
  return out;
}

struct ShapeCase {
  const char* name;
  std::u32string_view input;
  // Visual order is the left-to-right drawing order that shape_line returns, not the logical input
  // order.
  std::u32string_view expected;  // visual order
};

// Trace of "number keeps reading left to right": the paragraph is RTL. The digits are Number, at
// level 2. The space sits between ALEF (RTL) and a number (counted as RTL), so it goes to level 1.
// reorder reverses the level-2 run "123" and then the whole level-1 line, which gives "123 "
// followed by the reversed letters.
constexpr ShapeCase kShapeCases[] = {
    {"empty line", U"", U""},
    {"latin digits punctuation unchanged", U"Re: (draft) <ok> [1/2] 100%", U"Re: (draft) <ok> [1/2] 100%"},
    {"arabic-indic digits alone unchanged", U"\u0661\u0662 \u06F3", U"\u0661\u0662 \u06F3"},
    {"lone beh isolated", U"\u0628", U"\uFE8F"},
    {"beh beh: initial final, reversed", U"\u0628\u0628", U"\uFE90\uFE91"},
    {"three behs take a medial", U"\u0628\u0628\u0628", U"\uFE90\uFE92\uFE91"},
    {"alef does not join forward", U"\u0627\u0628", U"\uFE8F\uFE8D"},
    {"beh joins alef", U"\u0628\u0627", U"\uFE8E\uFE91"},
    {"tatweel joins and is right-to-left", U"\u0628\u0640", U"\u0640\uFE91"},
    {"zero width joiner causes joining", U"\u0628\u200D", U"\u200D\uFE91"},
    {"hamza stays isolated and stops joining", U"\u0628\u0621", U"\uFE80\uFE8F"},
    {"lam alef ligature keeps its mark", U"\u0644\u064E\u0627", U"\uFEFB\u064E"},
    {"joined lam alef after beh", U"\u0628\u0644\u064E\u0627", U"\uFEFC\u064E\uFE91"},
    {"lam alef madda", U"\u0644\u0622", U"\uFEF5"},
    {"lam alef hamza above, joined", U"\u0628\u0644\u0623", U"\uFEF8\uFE91"},
    {"lam alef hamza below", U"\u0644\u0625", U"\uFEF9"},
    {"lam space alef: no ligature", U"\u0644 \u0627", U"\uFE8D \uFEDD"},
    {"persian letters from forms-a", U"\u06CC\u06CC\u067E", U"\uFB57\uFBFF\uFBFE"},
    {"letter outside the table is not shaped", U"\u0628\u0679", U"\u0679\uFE8F"},
    {"number keeps reading left to right", U"\u0628\u0627 123", U"123 \uFE8E\uFE91"},
    {"arabic-indic number in arabic text", U"\u0628 \u0661\u0662", U"\u0661\u0662 \uFE8F"},
    {"arabic word inside latin text", U"ab \u0628\u0627 cd", U"ab \uFE8E\uFE91 cd"},
    {"number after arabic in latin paragraph", U"x \u0628 12", U"x 12 \uFE8F"},
    {"brackets mirrored at level 1", U"(\u0628)", U"(\uFE8F)"},
    {"guillemets mirrored at level 1", U"\u00AB\u0628\u00BB", U"\u00AB\uFE8F\u00BB"},
    {"brackets at level 2 kept", U"\u0628 a(b)c", U"a(b)c \uFE8F"},
    {"brackets at level 0 kept", U"(abc) \u0628", U"(abc) \uFE8F"},
    {"leading mark is a cluster of its own", U"\u064E\u0628", U"\uFE8F\u064E"},
    {"hebrew reordered, not shaped, point kept", U"\u05E9\u05B0\u05DC", U"\u05DC\u05E9\u05B0"},
    {"hebrew inside latin", U"see \u05D0\u05D1 now", U"see \u05D1\u05D0 now"},
};

TEST(ShapeLine, ShapesAndReorders) {
  for (const ShapeCase& c : kShapeCases) {
    // EXPECT rather than ASSERT, so every failing row is reported under its name in one run.
    const std::string got = shape_line(utf8(c.input));
    EXPECT_EQ(code_points(got), code_points(utf8(c.expected))) << c.name;
  }
}

TEST(ShapeLine, LineWithoutRightToLeftComesBackByteForByte) {
  // Ill-formed UTF-8 is not repaired on the quick path.
  const std::string line = "caf\xC3\xA9 \xFF\xFE 42 \xD9\xA1";
  // The comparison is against the input bytes themselves, not a re-encoding, so it shows that
  // decoding and shaping were skipped entirely.
  EXPECT_EQ(shape_line(line), line);
}

TEST(ShapeLine, LongRunsOfMarksStayWithTheirBase) {
  // A base followed by many marks is one cluster, in input order.
  std::u32string input = U"\u0628";
  // Five thousand FATHAs after the first BEH all go into its cluster.
  input.append(5000, U'\u064B');
  input += U"\u0628";
  // The second BEH, now final (FE90), comes first. The first BEH stays initial (FE91) despite the
  // marks, because its next non-transparent neighbour is still the second BEH. The whole run of
  // marks stays after the first BEH.
  std::u32string expected = U"\uFE90\uFE91";
  expected.append(5000, U'\u064B');
  EXPECT_EQ(code_points(shape_line(utf8(input))), code_points(utf8(expected)));
}

// ICU's Arabic shaper as an independent judge of the contextual forms: words
// of the table's letters, tatweel and harakat (no LAM-ALEF pairs, which ICU
// rewrites with a different spacing policy) must get the same forms, here in
// visual order since a word of one direction is simply reversed.
TEST(ShapeLine, FormsAgreeWithIcuShaper) {
  // The table's 42 letters, then tatweel and FATHA, so that join-causing characters and
  // transparent marks fall between letters.
  constexpr char32_t kAlphabet[] = {0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627, 0x0628,
                                    0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F, 0x0630,
                                    0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x0637, 0x0638,
                                    0x0639, 0x063A, 0x0641, 0x0642, 0x0643, 0x0644, 0x0645, 0x0646,
                                    0x0647, 0x0648, 0x0649, 0x064A, 0x067E, 0x0686, 0x0698, 0x06A9,
                                    0x06AF, 0x06CC, 0x0640, 0x064E};
  // A fixed seed makes every run draw the same words.
  std::mt19937 rng(20240611);
  int compared = 0;
  for (int round = 0; round < 3000; ++round) {
    std::u16string word;
    // Words are 1 to 6 UTF-16 units long.
    const std::size_t length = 1 + rng() % 6;
    while (word.size() < length) {
      const auto c = static_cast<char16_t>(kAlphabet[rng() % std::size(kAlphabet)]);
      if (c == 0x064E && word.empty()) continue;  // a word starts with a letter
      // These four are exactly the alefs that lam_alef_ligature turns into a ligature after a LAM.
      const bool alef = c == 0x0622 || c == 0x0623 || c == 0x0625 || c == 0x0627;
      if (alef && !word.empty()) {
        // Skip an ALEF whose nearest earlier non-mark is a LAM.
        auto it = std::find_if(word.rbegin(), word.rend(), [](char16_t w) { return w != 0x064E; });
        if (it != word.rend() && *it == 0x0644) continue;
      }
      word += c;
    }
    // A word has at most six units, so 64 units is ample room for ICU's output.
    char16_t icu[64];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = u_shapeArabic(reinterpret_cast<const UChar*>(word.data()), static_cast<int32_t>(word.size()),
                                    reinterpret_cast<UChar*>(icu), 64,
                                    U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_LOGICAL, &status);
    // Stops this test on an ICU error, since icu and n would then not hold a shaped word.
    ASSERT_TRUE(U_SUCCESS(status));
    // ICU leaves the non-joining HAMZA as it is, where ours writes its isolated
    // form, and gives FATHA a spacing form, where ours keeps the mark.
    std::replace(icu, icu + n, char16_t{0x0621}, char16_t{0xFE80});
    std::replace(icu, icu + n, char16_t{0xFE76}, char16_t{0x064E});
    std::replace(icu, icu + n, char16_t{0xFE77}, char16_t{0x064E});
    // Visual order: clusters reversed, each mark still after its letter.
    std::u32string expected;
    // Walks ICU's logical output backwards. Each FATHA pulls in the units before it until a
    // non-mark is reached. For example, [L1, F, L2] gives L2 then L1 F.
    for (int32_t i = n; i-- > 0;) {
      std::u32string cluster(1, icu[i]);
      while (i > 0 && icu[i] == 0x064E) cluster.insert(cluster.begin(), icu[--i]);
      expected += cluster;
    }
    const std::u32string input(word.begin(), word.end());
    EXPECT_EQ(code_points(shape_line(utf8(input))), code_points(utf8(expected)))
        << code_points(utf8(input));
    ++compared;
  }
  EXPECT_EQ(compared, 3000);
}

// Reordering moves characters and mirrors brackets but never loses, adds or
// splits anything: for lines without Arabic letters (nothing to shape) the
// output, with mirrored brackets put back, is a permutation of the input.
TEST(ShapeLine, ReorderingIsAPermutation) {
  // Latin, Hebrew, digits, neutrals, brackets, marks and tatweel, but no letter of the Arabic
  // table, so shaping leaves every code point as it is.
  constexpr char32_t kAlphabet[] = {U'a', U'Z', U'1', U'9', U' ', U'.', U'(', U')', U'[', U'<', 0x00AB,
                                    0x203A, 0x05D0, 0x05E9, 0x05B0, 0x0301, 0x0661, 0x06F5, 0x0640, 0x00E9};
  std::mt19937 rng(99);
  for (int round = 0; round < 5000; ++round) {
    std::u32string input;
    // Lengths run from 0 to 11, so empty lines are drawn too.
    const std::size_t length = rng() % 12;
    for (std::size_t i = 0; i < length; ++i) input += kAlphabet[rng() % std::size(kAlphabet)];
    const std::string out_text = shape_line(utf8(input));
    std::u32string out;
    for (std::size_t pos = 0; pos < out_text.size();) out += next_code_point(out_text, pos);

    std::u32string unmirrored;
    // Taking the smaller of a character and its level-1 partner sends both members of a pair to
    // one value. For example, "(" and ")" both become "(", so mirroring cannot change the
    // multiset.
    for (const char32_t c : out) unmirrored += std::min(c, mirror_bracket(c, 1));
    std::u32string sorted_in;
    for (const char32_t c : input) sorted_in += std::min(c, mirror_bracket(c, 1));
    // Sorting both sides makes the comparison ignore order and check only the count of each
    // character.
    std::sort(unmirrored.begin(), unmirrored.end());
    std::sort(sorted_in.begin(), sorted_in.end());
    ASSERT_EQ(unmirrored, sorted_in) << code_points(utf8(input));
  }
}

struct ClassCase {
  char32_t c;
  JoiningClass joining;
  BidiClass bidi;
};

TEST(ShapeLine, CharacterClasses) {
  // Marks such as U+0301 and U+05B0 take their bidi class from the raw ranges here; resolve_levels
  // later gives each mark the class of the character before it. U+FEFC is RightToLeft by range but
  // NonJoining, since it is not a key of the letter table.
  constexpr ClassCase kCases[] = {
      {U'a', JoiningClass::NonJoining, BidiClass::LeftToRight},
      {U'7', JoiningClass::NonJoining, BidiClass::Number},
      {U'!', JoiningClass::NonJoining, BidiClass::Neutral},
      {0x00AA, JoiningClass::NonJoining, BidiClass::LeftToRight},  // feminine ordinal, alphabetic
      {0x00D7, JoiningClass::NonJoining, BidiClass::Neutral},      // multiplication sign
      {0x03A9, JoiningClass::NonJoining, BidiClass::LeftToRight},
      {0x65E5, JoiningClass::NonJoining, BidiClass::LeftToRight},
      {0x0301, JoiningClass::Transparent, BidiClass::Neutral},
      {0x05B0, JoiningClass::Transparent, BidiClass::RightToLeft},
      {0x05D0, JoiningClass::NonJoining, BidiClass::RightToLeft},
      {0x0621, JoiningClass::NonJoining, BidiClass::RightToLeft},
      {0x0627, JoiningClass::RightJoining, BidiClass::RightToLeft},
      {0x0644, JoiningClass::DualJoining, BidiClass::RightToLeft},
      {0x0640, JoiningClass::JoinCausing, BidiClass::RightToLeft},
      {0x200D, JoiningClass::JoinCausing, BidiClass::Neutral},
      {0x200B, JoiningClass::Transparent, BidiClass::Neutral},
      {0x0669, JoiningClass::NonJoining, BidiClass::Number},
      {0x06F9, JoiningClass::NonJoining, BidiClass::Number},
      {0xFB1D, JoiningClass::NonJoining, BidiClass::RightToLeft},
      {0xFEFC, JoiningClass::NonJoining, BidiClass::RightToLeft},
      {0xFE2F, JoiningClass::Transparent, BidiClass::Neutral},
  };
  for (const ClassCase& c : kCases) {
    const std::string name = code_points(utf8(std::u32string(1, c.c)));
    EXPECT_EQ(joining_class(c.c), c.joining) << name;
    EXPECT_EQ(bidi_class(c.c), c.bidi) << name;
  }
  // Level 1 swaps a pair, level 2 does not, and "/" has no partner at any level.
  EXPECT_EQ(mirror_bracket(U'[', 1), U']');
  EXPECT_EQ(mirror_bracket(0x203A, 1), 0x2039u);
  EXPECT_EQ(mirror_bracket(U'[', 2), U'[');
  EXPECT_EQ(mirror_bracket(U'/', 1), U'/');
}

}  // namespace
}  // namespace vestrim::shape
