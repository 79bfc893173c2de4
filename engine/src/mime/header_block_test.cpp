/*
 * Checks header-block parsing against a table of inputs with their expected header maps and body
 * text, then checks where the body points and the order the map iterates in. It also runs table
 * tests for encoded-word, quoted-printable and base64 decoding. Every table test runs each case on
 * its own and labels a failure with the case's name or input, so one bad case does not hide the
 * others.
 */
#include "mime/header_block.h"

#include <gtest/gtest.h>

#include "mime/encoded_words.h"
#include "mime/test_support.h"
#include "mime/transfer_encoding.h"

namespace vestrim::mime {
namespace {

// One parse_headers case. The expected map is compared whole, so a header the parser adds or drops
// fails the case. The body is compared as the text of the returned view.
struct HeaderCase {
  std::string_view name;
  std::string_view input;
  HeaderMap headers;
  std::string_view body;
};

// Traced example: in "A: x", "Hello", " world", "", "more", the "Hello" line marks the body start
// while a's value is one byte long. " world" still extends a to "x world". No header line follows,
// so the value is cut back to "x" and the body starts at "Hello". In "From: a", "X-Note",
// "Subject: s", the Subject line clears that mark, so X-Note is dropped.
TEST(ParseHeaders, Blocks) {
  const HeaderCase cases[] = {
      {"empty input", "", {}, ""},
      {"folded value", "Subject: Hello\r\n world\r\n\r\nBody", {{"subject", "Hello world"}}, "Body"},
      {"name trimmed and lower-cased", "SUBJECT : x\n\nb", {{"subject", "x"}}, "b"},
      {"no blank line: all headers, empty body", "A: 1\nB: 2\n", {{"a", "1"}, {"b", "2"}}, ""},
      {"no blank line, last line without LF", "A: 1\nB: 2", {{"a", "1"}, {"b", "2"}}, ""},
      {"first line empty", "\r\nA: 1\n", {}, "A: 1\n"},
      {"last one wins", "Received: a\nReceived: b\n\n", {{"received", "b"}}, ""},
      {"CRs of any number end a line", "A: x\r\r\n\r\r\nbody\r\n", {{"a", "x"}}, "body\r\n"},
      {"inner CR is text", "A: x\ry\n\n", {{"a", "x\ry"}}, ""},
      {"continuation of blanks leaves one space", "A: x\n \t \nB: y\n\n", {{"a", "x "}, {"b", "y"}}, ""},
      {"continuation without a header is ignored", " lost\nA: x\n\n", {{"a", "x"}}, ""},
      {"line without colon keeps the current header", "A: x\nnoise\n y\nB: z\n\n", {{"a", "x y"}, {"b", "z"}}, ""},
      {"continuation trims spaces and tabs only", "A: x\n\t y \t\r\n\n", {{"a", "x y"}}, ""},
      {"empty name", ": v\n\n", {{"", "v"}}, ""},
      {"value keeps inner colons", "Date: 10:20:30\n\n", {{"date", "10:20:30"}}, ""},
      {"invalid UTF-8 becomes U+FFFD", "N\xFF: v\xC3\n\n", {{"n\uFFFD", "v\uFFFD"}}, ""},
      {"encoded words decoded after unfolding", "Subject: =?utf-8?Q?a?=\n =?utf-8?Q?b?=\n\n", {{"subject", "ab"}}, ""},
      {"blank line with spaces is a continuation", "A: x\n \nB: y\n\n", {{"a", "x "}, {"b", "y"}}, ""},
      // Lines without ':' that no header line follows end the block: they are
      // the start of the body, so text written without a blank line is kept.
      {"line without ':' between headers", "From: a\nX-Note\nSubject: s\n\nBody", {{"from", "a"}, {"subject", "s"}},
       "Body"},
      {"lines without ':' at the end", "Subject: s\nHello\nworld\n", {{"subject", "s"}}, "Hello\nworld\n"},
      {"CR LF, then a blank line and more", "Subject: s\r\nHello\r\n\r\nmore\r\n", {{"subject", "s"}},
       "Hello\r\n\r\nmore\r\n"},
      {"continuation line after the text is body", "A: x\nHello\n world\n\nmore", {{"a", "x"}},
       "Hello\n world\n\nmore"},
      {"no header at all", "Hello\r\nworld", {}, "Hello\r\nworld"},
      {"indented text without a header", " Hello\nworld\n", {}, " Hello\nworld\n"},
      {"a line of blanks before the blank line is not text", " \t\n\nHello", {}, "Hello"},
      {"base64 right after the headers", "Content-Type: a/b\r\nQUJD\r\nREVG\r\n", {{"content-type", "a/b"}},
       "QUJD\r\nREVG\r\n"},
  };
  for (const HeaderCase& c : cases) {
    const HeaderBlock block = parse_headers(bytes_of(c.input));
    EXPECT_EQ(block.headers, c.headers) << c.name;
    EXPECT_EQ(text_of(block.body), c.body) << c.name;
  }
}

TEST(ParseHeaders, BodyIsAViewIntoTheInput) {
  // "A: 1" and its LF take five bytes and the blank line takes the sixth, so the body must start
  // at offset 6 of this very buffer.
  const std::string_view input = "A: 1\n\nbody";
  const HeaderBlock block = parse_headers(bytes_of(input));
  EXPECT_EQ(reinterpret_cast<const char*>(block.body.data()), input.data() + 6);
}

TEST(ParseHeaders, IteratesInByteOrder) {
  // The names lower-case to "b", "\xC3\xA9" and "a". std::string compares chars as unsigned bytes,
  // so 0xC3 sorts after both ASCII letters and the values come out 3, 1, 2.
  const HeaderBlock block = parse_headers(bytes_of("b: 1\n\xC3\xA9: 2\nA: 3\n\n"));
  std::string order;
  for (const auto& [name, value] : block.headers) order += value;
  EXPECT_EQ(order, "312");
}

struct TextCase {
  std::string_view input;
  std::string_view expected;
};

// The cases expect the white space between two adjacent encoded words, a folded CR LF included, to
// vanish, while space between a word and plain text stays. Text that only starts like a word is
// kept as it is.
TEST(DecodeEncodedWords, Words) {
  const TextCase cases[] = {
      {"=?utf-8?B?SGVsbG8=?= =?utf-8?Q?_World?=", "Hello World"},
      {"=?iso-8859-1?q?caf=E9?= ok", "café ok"},
      {"=?UTF-8?Q?=C3=A9t=C3=A9?=", "été"},
      {"Price =?x", "Price =?x"},
      {"a =?abc?= b", "a  b"},
      {"=?" "?=", ""},  // split to avoid a trigraph
      {"=?utf-8?X?a_b?=", "a b"},
      {"=?utf-8?Q?a=5Fb?=", "a_b"},
      {"=?utf-8?b?w6k=?=", "é"},
      {"x =?utf-8?Q?a?=\t\r\n =?utf-8?Q?b?= y", "x ab y"},
      {"=?utf-8?Q?a?= =?", "a=?"},
      {"=?utf-8?Q?a?=  plain", "a  plain"},
      {"=?koi8-r?Q?=E9?=", "И"},
      {"=?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?=", "日本語"},
      {"=?x-unknown?Q?=E9?=", "é"},
      {"=?utf-8?Q?=41?= =?utf-8?Q?b?=", "Ab"},
      {"=?utf-8?Q?a?b?=", "a?b"},
      {"=?utf-8?=", ""},
      {"=?utf-8?Q?unclosed", "=?utf-8?Q?unclosed"},
      {"no words at all", "no words at all"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(decode_encoded_words(c.input), c.expected) << "input '" << c.input << "'";
  }
}

// Soft line breaks after '=' are removed for both LF and CR LF. An '=' followed by neither two hex
// digits nor a line break is dropped, and the bytes after it are kept.
TEST(DecodeQuotedPrintable, Bytes) {
  const TextCase cases[] = {
      {"a=3db", "a=b"},
      {"=3D=3d", "=="},
      {"soft=\r\nbreak", "softbreak"},
      {"soft=\nbreak", "softbreak"},
      {"a=\r\n\r\nb", "ab"},
      {"=ZZ", "ZZ"},
      {"end=", "end"},
      {"=4", "4"},
      {"= \r\nx", " \r\nx"},
      {"line \r\nnext", "line \r\nnext"},
      {"=C3=A9", "\xC3\xA9"},
      {"", ""},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(text_of(decode_quoted_printable(bytes_of(c.input))), c.expected) << "input '" << c.input << "'";
  }
}

// Both base64 alphabets are read, and '=' and any other byte outside them are skipped wherever
// they occur. A trailing partial group yields only its whole bytes: two letters carry 12 bits, so
// one byte, and one letter carries none.
TEST(DecodeBase64, Bytes) {
  const TextCase cases[] = {
      {"SGk", "Hi"},
      {"S=G=k=", "Hi"},
      {"SGVsbG8+", "Hello>"},
      {"SGVsbG8-", "Hello>"},
      {"SGVsbG8/", "Hello?"},
      {"SGVsbG8_", "Hello?"},
      {"SGVs\r\nbG8=\r\n", "Hello"},
      {"SGVs=SGk", "HelHi"},
      {"SGVsbG8hSGk", "Hello!Hi"},       // whole groups, then a partial one
      {"SGVsb\nG8h", "Hello!"},          // a line break inside a group
      {"S\nGVsbG8hSGk", "Hello!Hi"},     // groups out of step with the input
      {"SGV*sbG8h", "Hello!"},            // a stray byte inside a group
      {"S", ""},
      {"SG", "H"},
      {"*!\x80", ""},
      {"", ""},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(text_of(decode_base64(bytes_of(c.input))), c.expected) << "input '" << c.input << "'";
  }
}

}  // namespace
}  // namespace vestrim::mime
