/*
 * Checks decode_charset against a table of bytes, labels, expected UTF-8 text and the recognised
 * flag. It then passes all 256 byte values through decode_latin1 and decode_windows_1252. Finally
 * it checks that decode_windows_1252 appends to whatever its output already holds.
 */
#include "mime/charset.h"

#include <gtest/gtest.h>

#include "mime/test_support.h"

namespace vestrim::mime {
namespace {

struct CharsetCase {
  std::string_view bytes;
  std::string_view label;
  std::string_view text;
  bool recognised;
};

TEST(DecodeCharset, LabelsAndDecoders) {
  // White space is trimmed before quotes, so "  \"UTF-8\"  " is known while "\" utf-8\"" keeps its
  // inner space and falls back to Latin-1. An unknown label still decodes, one code point per
  // byte, so C3 A9 reads as "Ã©".
  const CharsetCase cases[] = {
      {"\xC3\xA9", "utf-8", "é", true},
      {"\xC3\xA9", "  \"UTF-8\"  ", "é", true},
      {"\xC3\xA9", "\"\"utf8\"", "é", true},
      {"\xC3\xA9", "", "é", true},
      {"\xC3\xA9", "us-ascii", "é", true},
      {"\xC3\xA9", "iso-8859-1", "Ã©", true},
      {"\xC3\xA9", "Latin1", "Ã©", true},
      {"\xC3\xA9", "koi8-r", "Ã©", false},
      {"\xC3\xA9", "utf_8", "Ã©", false},
      {"\xC3\xA9", "\" utf-8\"", "Ã©", false},
      {"\x80", "windows-1252", "\u20AC", true},
      {"\x80", "cp1252", "\u20AC", true},
      {"\x80", "ISO-8859-15", "\u20AC", true},
      {"\xA4", "iso-8859-15", "\u00A4", true},
      {"\x80", "latin1", "\u0080", true},
      {"\x9D", "windows-1252", "\u009D", true},
      {"\x81\x8D\x8F\x90", "windows-1252", "\u0081\u008D\u008F\u0090", true},
      {"\x9F\x8A", "windows-1252", "\u0178\u0160", true},
      {"\xFF\xFE", "us-ascii", "\uFFFD\uFFFD", true},
      {"\xE2\x82", "utf-8", "\uFFFD", true},
      {"\xEF\xBB\xBFx", "utf-8", "\uFEFFx", true},
      {std::string_view("a\0b", 3), "x-unknown", std::string_view("a\0b", 3), false},
  };
  for (const CharsetCase& c : cases) {
    const CharsetDecode d = decode_charset(bytes_of(c.bytes), c.label);
    EXPECT_EQ(d.text, c.text) << "label '" << c.label << "'";
    EXPECT_EQ(d.recognised, c.recognised) << "label '" << c.label << "'";
  }
}

TEST(DecodeCharset, EveryByteHasALatin1AndAWindows1252Reading) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string latin1 = decode_latin1(bytes_of(all));
  std::string windows;
  decode_windows_1252(bytes_of(all), windows);
  // Every byte gives exactly one character and none is U+FFFD.
  EXPECT_EQ(latin1.size(), 128u + 128u * 2u);
  EXPECT_EQ(latin1.find("\uFFFD"), std::string::npos);
  EXPECT_EQ(windows.find("\uFFFD"), std::string::npos);
  // Bytes 0x80 to 0x9F become characters of two or three UTF-8 bytes, so only the ends line up.
  // The ASCII half matches byte for byte, and the last 96 characters (0xA0 to 0xFF, two bytes
  // each) match the Latin-1 tail.
  EXPECT_EQ(windows.substr(0, 128), all.substr(0, 128));
  EXPECT_EQ(windows.substr(windows.size() - 2 * 96), latin1.substr(latin1.size() - 2 * 96));
}

TEST(DecodeCharset, AppendsToWhatTheCallerHas) {
  std::string out = "x";
  decode_windows_1252(bytes_of("\x93q\x94"), out);
  EXPECT_EQ(out, "x\u201Cq\u201D");
}

}  // namespace
}  // namespace vestrim::mime
