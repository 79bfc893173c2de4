/*
 * Tests decode_charset: how a label is trimmed, unquoted and lower-cased, which decoder each label
 * reaches, and what happens to labels that name nothing known. It also tests the two western
 * decoders byte by byte, and checks that the Windows-1252 one appends to the caller's string.
 * Every expectation is a whole UTF-8 string compared exactly.
 */
#include "codepage/charset.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "codepage/western.h"

namespace vestrim::codepage {
namespace {

using namespace std::string_view_literals;

// Views the string's own bytes without copying, so a `sv` literal or a sized string_view keeps its
// embedded NULs in the input.
Bytes bytes_of(std::string_view text) { return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}; }

// One row: the input bytes, the label, the expected UTF-8 text and the expected `recognised` flag.
struct CharsetCase {
  std::string_view bytes;
  std::string_view label;
  std::string_view text;
  bool recognised;
};

TEST(DecodeCharset, LabelsAndDecoders) {
  // The rows marked false fall back to Latin-1, where each byte becomes the code point of the same
  // number: 0x93 gives U+0093. In `" utf-8"` the quotes are outermost, so white-space trimming
  // removes nothing. Stripping the quotes then leaves " utf-8", whose leading space makes it
  // unknown.
  const CharsetCase cases[] = {
      // Normalising: white space, then quotes, then ASCII case.
      {"\xC3\xA9", "utf-8", "é", true},
      {"\xC3\xA9", "  \"UTF-8\"  ", "é", true},
      {"\xC3\xA9", "\"\"utf8\"", "é", true},
      {"\xC3\xA9", "", "é", true},
      {"\xC3\xA9", "us-ascii", "é", true},
      {"\xFF\xFE", "us-ascii", "\uFFFD\uFFFD", true},
      {"\xE2\x82", "utf-8", "\uFFFD", true},
      {"\xEF\xBB\xBFx", "utf-8", "\uFEFFx", true},
      // Latin-1 labels read 0x80-0x9F as Windows-1252.
      {"\xC3\xA9", "iso-8859-1", "Ã©", true},
      {"\x92\x93\x96\x80", "iso-8859-1", "\u2019\u201C\u2013\u20AC", true},
      {"\x80", "Latin1", "\u20AC", true},
      {"\x81\x8D\x8F\x90\x9D", "windows-1252", "\u0081\u008D\u008F\u0090\u009D", true},
      {"\x9F\x8A", "cp1252", "\u0178\u0160", true},
      // ISO-8859-15: its own eight characters, Windows-1252 below 0xA0.
      {"\xA4\xA6\xA8\xB4\xB8\xBC\xBD\xBE\x80\xE9", "ISO-8859-15", "€ŠšŽžŒœŸ€é", true},
      // The engine's code page tables.
      {"\x93\xFA\x96\x7B\x8C\xEA", "shift_jis", "日本語", true},
      {"\xA0", "windows-31j", "\uF8F0", true},
      {"\xD6\xD0\xCE\xC4", "gb2312", "中文", true},
      {"\xC7\xD1\xB1\xB9\xBE\xEE", "ks_c_5601-1987", "한국어", true},
      {"\xA4\xA4\xA4\xE5", "big5", "中文", true},
      {"\xCF\xF0\xE8\xE2\xE5\xF2", "windows-1251", "Привет", true},
      {"\x98", "cp1251", "\uFFFD", true},
      {"\x81\x20", "sjis", "\uFFFD ", true},
      // Other names ICU gives those charsets read the same way.
      {"\x92", "l1", "\u2019", true},
      {"\xA0", "ms_kanji", "\uF8F0", true},
      {"\xC3\xA9", "utf_8", "é", true},
      {"\x1B$BF|K\\8l\x1B(B", "iso-2022-jp", "日本語", true},
      // Everything else ICU knows.
      {"\x1B$(D\x30\x21\x1B(B", "iso-2022-jp-2", "丂", true},
      {"\xA4\xA2", "euc-jp", "あ", true},
      {"\x81\x30\x81\x30", "gb18030", "\u0080", true},
      {"\x1B$B-b\x1B(B", "ISO-2022-JP", "№", true},
      {"\x1B$B-b\x1B(B", "csISO2022JP", "№", true},
      {"\xF0\xD2\xC9\xD7\xC5\xD4", "koi8-r", "Привет", true},
      {"\xAF\xF3\xB3w", "iso-8859-2", "Żółw", true},
      {"+ZeVnLIqe-", "utf-7", "日本語", true},
      {"\xFF\xFE" "A\0"sv, "utf-16", "A", true},
      // Unknown labels are Latin-1, as are hostile ones: no path, option or
      // package reaches ICU.
      {std::string_view("a\0\x80", 3), "x-unknown", std::string_view("a\0\u0080", 4), false},
      {"\xC3\xA9", "\" utf-8\"", "Ã©", false},
      {"\x93\xFA", "ibm-943,swaplfnl", "\u0093\u00FA", false},
      {"\x93\xFA", "icudt72l/ibm-943", "\u0093\u00FA", false},
      {"\x93\xFA", "../../shift_jis", "\u0093\u00FA", false},
      {"\xE9", std::string_view("utf-8\0x", 7), "\u00E9", false},
      {"\xE9", "koi8-r                                                                   x", "\u00E9", false},
  };
  // Each case is decoded on its own, and the label goes into the failure message so that a failing
  // row can be found.
  for (const CharsetCase& c : cases) {
    const CharsetDecode d = decode_charset(bytes_of(c.bytes), c.label);
    EXPECT_EQ(d.text, c.text) << "label '" << c.label << "'";
    EXPECT_EQ(d.recognised, c.recognised) << "label '" << c.label << "'";
  }
}

// That ICU name is 45 characters long and is recognised, while a label of 200 'a' characters is
// not.
TEST(DecodeCharset, ALabelAsLongAsICUsLongestNameIsLookedUp) {
  EXPECT_TRUE(decode_charset(bytes_of("x"), "Extended_UNIX_Code_Packed_Format_for_Japanese").recognised);
  EXPECT_FALSE(decode_charset(bytes_of("x"), std::string(200, 'a')).recognised);
}

TEST(WesternDecoders, EveryByteHasALatin1AndAWindows1252Reading) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  // decode_latin1 returns a new string, while decode_windows_1252 appends to one passed in. Each
  // of the 128 ASCII bytes gives one UTF-8 byte and each of the 128 high bytes gives two, so the
  // Latin-1 text is 384 bytes.
  const std::string latin1 = decode_latin1(bytes_of(all));
  std::string windows;
  decode_windows_1252(bytes_of(all), windows);
  // Every byte gives exactly one character and none is U+FFFD.
  EXPECT_EQ(latin1.size(), 128u + 128u * 2u);
  EXPECT_EQ(latin1.find("\uFFFD"), std::string::npos);
  EXPECT_EQ(windows.find("\uFFFD"), std::string::npos);
  // Bytes 0x00-0x7F pass through unchanged, so the first 128 output bytes equal the input.
  EXPECT_EQ(windows.substr(0, 128), all.substr(0, 128));
  // Bytes 0xA0-0xFF, 96 of them at two UTF-8 bytes each, end both outputs, so the last 192 bytes
  // must agree. The two readings differ only in 0x80-0x9F.
  EXPECT_EQ(windows.substr(windows.size() - 2 * 96), latin1.substr(latin1.size() - 2 * 96));
}

TEST(WesternDecoders, AppendToWhatTheCallerHas) {
  std::string out = "x";
  decode_windows_1252(bytes_of("\x93q\x94"), out);
  decode_iso_8859_15(bytes_of("\xA4"), out);
  EXPECT_EQ(out, "x\u201Cq\u201D\u20AC");
}

}  // namespace
}  // namespace vestrim::codepage
