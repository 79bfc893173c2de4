#include "codepage/code_page.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "codepage/text_decoder.h"

namespace vestrim::codepage {
namespace {

using namespace std::string_view_literals;

Bytes bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct DecodeCase {
  std::int32_t code_page;
  std::string_view bytes;
  std::string_view text;
  std::uint64_t undefined;
  bool supported = true;
};

std::string hex_of(std::string_view bytes) {
  std::string hex;
  for (const char c : bytes) hex += fmt::format(" {:02X}", static_cast<std::uint8_t>(c));
  return hex;
}

template <std::size_t N>
void check(const DecodeCase (&cases)[N]) {
  for (const DecodeCase& c : cases) {
    const CodePageDecode d = decode_code_page(c.code_page, bytes_of(c.bytes));
    EXPECT_EQ(d.text, c.text) << "code page " << c.code_page << ", bytes" << hex_of(c.bytes);
    EXPECT_EQ(d.undefined, c.undefined) << "code page " << c.code_page << ", bytes" << hex_of(c.bytes);
    EXPECT_EQ(d.supported, c.supported) << "code page " << c.code_page;
  }
}

TEST(DecodeCodePage, DoubleBytePages) {
  const DecodeCase cases[] = {
      // 932: pairs, the single-byte part before the lead-byte test, and the
      // trail rules: an undefined pair eats its trail only from 0x80 up.
      {932, "\x82\x9F\x88\x9F", "\u3041\u4E9C", 0},
      {932, "\xB1", "\uFF71", 0},
      {932, "\x80\xA0\xFD\xFE\xFF", "\u0080\uF8F0\uF8F1\uF8F2\uF8F3", 0},
      {932, "\x81\x7F", "\uFFFD\x7F", 1},
      {932, "\x81\xFD", "\uFFFD", 1},
      {932, "\x81\xFDx", "\uFFFDx", 1},
      {932, "\x81\x20", "\uFFFD ", 1},
      {932, "\x82\x40", "\uFFFD@", 1},        // below the range of 0x82
      {932, "\x85\x40", "\uFFFD@", 1},        // 0x85 leads nothing
      {932, "\xEA\xA5", "\uFFFD", 1},         // past the range of 0xEA
      {932, "a\x88", "a\uFFFD", 1},           // lone final lead byte
      // 936: no single-byte meanings; 0x80 and 0xFF are undefined alone.
      {936, "\xB0\xA1\x81\x40", "\u554A\u4E02", 0},
      {936, "\x80", "\uFFFD", 1},
      {936, "\xFF", "\uFFFD", 1},
      {936, "\x80\x41\xFF\x42", "\uFFFDA\uFFFDB", 2},
      {20936, "\xB0\xA1", "\u554A", 0},
      {51936, "\xB0\xA1", "\u554A", 0},
      // 949 and its alias; a final lone lead byte.
      {949, "\xB0\xA1\x81\x41", "\uAC00\uAC02", 0},
      {949, "\xB0", "\uFFFD", 1},
      {949, "\xC9\x41", "\uFFFDA", 1},        // 0xC9 leads nothing
      {51949, "\xB0\xA1", "\uAC00", 0},
      // 950.
      {950, "\xA4\x40\xF9\xFE", "\u4E00\u2593", 0},
      {950, "\xA1\x7F\xA4\x40", "\uFFFD\x7F\u4E00", 1},
      {950, "\x81\x40", "\uFFFD@", 1},
      {932, "", "", 0},
  };
  check(cases);
}

TEST(DecodeCodePage, SingleBytePages) {
  const DecodeCase cases[] = {
      {1250, "\xA3od\xBA", "\u0141od\u015F", 0},
      {1250, "\x81\x83", "\uFFFD\uFFFD", 2},
      {1251, "\x80\xC0", "\u0402\u0410", 0},
      {1251, "\x98", "\uFFFD", 1},
      {1253, "\xAA", "\uFFFD", 1},
      {1253, "\xC1\xD2\xFF", "\u0391\uFFFD\uFFFD", 2},
      {1254, "\xD0\x9E", "\u011E\uFFFD", 1},
      {1255, "\xE0\xCA", "\u05D0\uFFFD", 1},
      {1256, "\x80\x81\x90\xFF", "\u20AC\u067E\u06AF\u06D2", 0},
      {1257, "\xA1\xA5", "\uFFFD\uFFFD", 2},
      {1258, "\xD2\x8A", "\u0309\uFFFD", 1},
      {1251, "plain", "plain", 0},
  };
  check(cases);
}

TEST(DecodeCodePage, SingleByte1256DefinesEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(decode_code_page(1256, bytes_of(all)).undefined, 0u);
}

TEST(DecodeCodePage, UnicodePages) {
  const DecodeCase cases[] = {
      {1200, "A\0B\0"sv, "AB", 0},
      {1200, "A\0B"sv, "A", 1},                        // odd final byte
      {1200, "\0\xD8" "A\0"sv, "\uFFFDA", 1},          // high surrogate, then 'A' afresh
      {1200, "\0\xDC" "A\0"sv, "\uFFFDA", 1},          // lone low surrogate
      {1200, "\x3D\xD8\x00\xDE"sv, "\U0001F600", 0},   // a valid pair
      {1200, "\x3D\xD8"sv, "\uFFFD", 1},               // high surrogate at the end
      {1200, "\x3D\xD8\x3D\xD8\x00\xDE"sv, "\uFFFD\U0001F600", 1},
      {1200, "A\0\0\0"sv, "A\0"sv, 0},                 // NULs are kept here
      {65001, "\xC3\x28", "\uFFFD(", 1},
      {65001, "\xE2\x82", "\uFFFD", 1},                // incomplete at the end
      {65001, "\xE2\x82x", "\uFFFDx", 1},
      {65001, "\xF0\x80\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD", 4},
      {65001, "\xEF\xBF\xBD", "\uFFFD", 0},            // a real U+FFFD is no fault
      {65001, "\xC3\xA9t\xC3\xA9", "\u00E9t\u00E9", 0},
  };
  check(cases);
}

TEST(DecodeCodePage, Windows1252AndLatin1) {
  const DecodeCase cases[] = {
      {1252, "\x80\x81\x9F", "\u20AC\u0081\u0178", 0},
      {0, "\x80\x81\x9F", "\u20AC\u0081\u0178", 0},
      {28591, "\x80\xE9", "\u0080\u00E9", 0},
      {20127, "\x80\xE9", "\u0080\u00E9", 0},          // not cut to 7 bits
      {28605, "\xA4\xBD\x80", "\u20AC\u0153\u20AC", 0},
  };
  check(cases);
}

TEST(DecodeCodePage, PagesWithoutATableOfTheirOwnGoThroughIcu) {
  const DecodeCase cases[] = {
      {437, "\x80\xE1", "\u00C7\u00DF", 0},
      {866, "\x8F\xE0", "\u041F\u0440", 0},
      {874, "\xA1\xE0", "\u0E01\u0E40", 0},
      {28593, "\xA5z", "\uFFFDz", 1},                   // undefined in ISO-8859-3
      {20866, "\xF0\xD2\xC9\xD7\xC5\xD4", "Привет", 0},
      {28592, "\xAF\xF3\xB3w", "Żółw", 0},
      {10000, "\x80\xA5", "\u00C4\u2022", 0},
      {37, "\xC1\x81", "Aa", 0},
      {54936, "\x81\x30\x81\x30", "\u0080", 0},
      {65000, "+ZeVnLIqe-", "日本語", 0},
      // Nothing decodes these: Latin-1, unsupported.
      {12345, "\xE9", "\u00E9", 0, false},
      {-1, "\xE9", "\u00E9", 0, false},
      {10001, "\x80", "\u0080", 0, false},
  };
  check(cases);
}

TEST(DecodeCodePage, Iso2022JpAsWindowsReadsIt) {
  const DecodeCase cases[] = {
      {50220, "\x1B$BF|K\\8l\x1B(B", "日本語", 0},
      {50221, "a\x1B$@$\"\x1B(Bb", "aあb", 0},
      {50222, "\x1B$B-b-j\x1B(B", "№㈱", 0},            // NEC row 13
      {50220, "\x1B$B|q\x1B(B", "\u2170", 0},           // an IBM extension
      {50220, "\x1B$B$\"\r\n$$\x1B(B", "あ\r\nい", 0},  // line breaks between pairs
      {50220, "\x1B(J\\~\x1B(B\\~", "\u00A5\u203E\\~", 0},
      {50220, "\x1B(I1\x1B(B1\x0E" "1\x0F" "1", "\uFF711\uFF711", 0},
      {50220, "\x1B$Bxx\x1B(Bok", "\uFFFDok", 1},       // no character there
      {50220, "\x1B$B$", "\uFFFD", 1},                   // half a pair
      {50220, "\x1B$Ax\x1B", "\uFFFD$Ax\uFFFD", 2},    // unknown escapes
      {50220, "\x93\xFA", "\uFFFD\uFFFD", 2},          // 8-bit bytes are no ISO-2022-JP
  };
  check(cases);
}

TEST(CodePageDecoder, EveryPageNamedForIcuIsOneIcuOpens) {
  for (const std::uint32_t page : icu_code_pages()) {
    EXPECT_TRUE(code_page_decoder(page).has_value()) << "code page " << page;
  }
}

}  // namespace
}  // namespace vestrim::codepage
