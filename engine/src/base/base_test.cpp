/*
 * Unit tests for the base helpers: lossy and printable UTF-8, ASCII-run scanning, white-space
 * trimming, case mapping, the bounds-checked byte reader and the sizes of the linked fonts. Most
 * tests are tables of cases checked in a loop, and each expectation streams the case name so that
 * a failure names its row.
 */
#include <gtest/gtest.h>

#include "base/byte_reader.h"
#include "base/text.h"
#include "base/utf8.h"
#include "data/font_data.h"

namespace vestrim {
namespace {

TEST(LossyUtf8, ReplacesEachMaximalSubpart) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  // Each maximal subpart of an ill-formed sequence becomes one replacement character. A truncated
  // lead byte with its valid continuation collapses into one replacement. A lead byte whose second
  // byte is out of range (overlong, surrogate, past U+10FFFF) yields one replacement per byte,
  // because each following continuation byte is then a lone byte.
  const Case cases[] = {
      {"ascii", "abc", "abc"},
      {"two-byte", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"four-byte", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"bom kept", "\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
      {"lone continuation", "a\x80z", "a\xEF\xBF\xBDz"},
      {"ff fe", "\xFF\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"truncated three-byte is one", "\xE2\x82", "\xEF\xBF\xBD"},
      {"truncated then ascii", "\xE2\x82z", "\xEF\xBF\xBDz"},
      {"overlong", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"WHATWG example", "\xF1\x80\x80\xE1\x80\xC0", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(lossy_utf8(c.in), c.out) << c.name;
}

TEST(PrintableUtf8, ShowsEveryControlAsReplacementCharacter) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  // The input is made well-formed first. Then each C0 control, DEL, C1 control and line or
  // paragraph separator becomes one replacement character, so a bare C1 byte is already a
  // replacement before the control scan sees it.
  const Case cases[] = {
      {"plain text unchanged", "caf\xC3\xA9 \xE2\x80\x94 x", "caf\xC3\xA9 \xE2\x80\x94 x"},
      {"line feed and carriage return", "a\nb\rc", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c"},
      {"NUL, tab, US", std::string("\0\t\x1F", 3), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"escape sequence", "\x1B[2Jx", "\xEF\xBF\xBD[2Jx"},
      {"DEL", "a\x7F", "a\xEF\xBF\xBD"},
      {"C1 first and last", "\xC2\x80\xC2\x9F", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"NEL and CSI", "\xC2\x85z\xC2\x9B", "\xEF\xBF\xBDz\xEF\xBF\xBD"},
      {"no-break space and copyright are not controls", "\xC2\xA0\xC2\xA9", "\xC2\xA0\xC2\xA9"},
      {"space and tilde kept", " ~", " ~"},
      {"bare C1 byte is ill-formed", "\x85", "\xEF\xBF\xBD"},
      {"truncated C1 at the end", "a\xC2", "a\xEF\xBF\xBD"},
      {"line and paragraph separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
      {"their neighbours and bidirectional marks kept", "\xE2\x80\xA7\xE2\x80\xAA\xE2\x80\x8F\xE2\x81\xA8",
       "\xE2\x80\xA7\xE2\x80\xAA\xE2\x80\x8F\xE2\x81\xA8"},
  };
  for (const Case& c : cases) EXPECT_EQ(printable_utf8(c.in), c.out) << c.name;
}

// A header folded over many lines appends a space and one short piece per
// line; the string must grow geometrically, not by exactly what each piece
// needs (an exact reserve reallocates every time with libc++).
TEST(LossyUtf8, RepeatedAppendsReallocateLogarithmically) {
  std::string out;
  int reallocations = 0;
  for (int line = 0; line < 20000; ++line) {
    const std::size_t before = out.capacity();
    out.push_back(' ');
    append_lossy_utf8(out, "fifteen bytes..");
    if (out.capacity() != before) ++reallocations;
  }
  // Each iteration adds one space and 15 ASCII bytes, 16 bytes in all.
  EXPECT_EQ(out.size(), 20000u * 16u);
  // Doubling up to 320,000 bytes takes about 19 growths, so 40 allows a smaller growth factor but
  // still fails a reserve of exactly each append, which would reallocate about 20,000 times.
  EXPECT_LT(reallocations, 40);
}

TEST(Utf8, AsciiRunEndsAtTheFirstByteWithItsTopBitSet) {
  struct Case {
    std::string text;
    std::size_t from;
    std::size_t end;
  };
  const std::string ascii20(20, 'a');
  // The cases straddle the eight-byte word loop. A high byte at offset 7 makes the first word
  // fail, and the byte loop then stops at 7. A high byte at offset 8 lets one whole word pass, and
  // the byte loop stops at once.
  const Case cases[] = {
      {"", 0, 0},
      {"abc", 0, 3},
      {"abc", 3, 3},
      {ascii20, 0, 20},                        // whole words and a tail
      {ascii20 + "\xC3\xA9" + ascii20, 0, 20},  // stops in the third word
      {"abcdefg\x80", 0, 7},                   // last byte of the first word
      {"abcdefgh\x80", 0, 8},                  // first byte after a word
      {"\xC3\xA9" "abc", 0, 0},
      {"\xC3\xA9" "abc", 2, 5},
      {std::string("a\0b\x7F", 4), 0, 4},     // NUL and DEL are ASCII
  };
  for (const auto& c : cases) EXPECT_EQ(ascii_run_end(c.text, c.from), c.end) << c.text << " from " << c.from;
}

TEST(Text, TrimsUnicodeWhiteSpaceOnly) {
  // trim_bytes stops at the first byte outside its set, so the carriage return behind a space
  // survives, where trim_white_space would drop both.
  EXPECT_EQ(trim_white_space("\xC2\xA0 \t x y\r\n\xE3\x80\x80"), "x y");
  EXPECT_EQ(trim_white_space(" \xE2\x80\x8B "), "\xE2\x80\x8B");  // ZWSP is not White_Space
  EXPECT_EQ(trim_white_space("   "), "");
  EXPECT_EQ(trim_bytes(" \tA \r", " \t"), "A \r");
}

TEST(Text, CaseMappings) {
  EXPECT_EQ(ascii_lower("Content-TYPE \xC3\x84"), "content-type \xC3\x84");
  EXPECT_TRUE(ascii_iends_with("mail.MBOX", ".mbox"));
  // full_upper may turn one code point into two letters, while ascii_lower leaves every non-ASCII
  // byte as it is.
  EXPECT_EQ(full_upper("stra\xC3\x9F" "e"), "STRASSE");
  EXPECT_EQ(full_upper("\xC3\xA9t\xC3\xA9"), "\xC3\x89T\xC3\x89");
}

TEST(ByteReader, FailedReadIsStickyAndDoesNotMove) {
  const std::uint8_t data[] = {1, 2, 3};
  ByteReader r{Bytes(data)};
  // Two of the three bytes are read. The next two-byte read then fails, returns 0, sets the sticky
  // error and leaves the offset at 2.
  EXPECT_EQ(r.u16le(), 0x0201);
  EXPECT_EQ(r.u16be(), 0);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.offset(), 2u);
  // be_or at offset 1 needs four bytes where two remain, so it gives the fallback. slice at offset
  // 2 needs two bytes where one remains, so it is empty.
  EXPECT_EQ(bytes::be_or<std::uint32_t>(Bytes(data), 1, 7u), 7u);
  EXPECT_TRUE(bytes::slice(Bytes(data), 2, 2).empty());
}

TEST(FontData, BothFontsAreLinkedWhole) {
  // The expected sizes are those of the whole files named in font_data.h, so a truncated embedding
  // fails here.
  EXPECT_EQ(data::dejavu_sans_ttf().size(), 757076u);
  EXPECT_EQ(data::droid_sans_fallback_ttf().size(), 3451744u);
}

}  // namespace
}  // namespace vestrim
