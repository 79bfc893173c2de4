/*
 * Runs parse_message over hand-written messages and compares the result, flattened by describe
 * into one line per part, with the expected lines and notes. A table covers header defaults,
 * transfer encodings, parameters and the cutting of multipart bodies at delimiter lines. Separate
 * tests build deep nesting, a boundary holding line breaks, multipart/alternative marking and the
 * part cap. Every expectation lists parts in the depth-first order parse_message appends them, so
 * these strings also pin down the order of the walk.
 */
#include "mime/entity_walk.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "mime/test_support.h"

namespace vestrim::mime {
namespace {

// One line per part: type, [data], then the optional fields that are present.
std::string describe(const MimePart& part) {
  // The decoded bytes go between brackets, so an empty body reads "[]" and trailing line breaks
  // stay visible, as in "[two\n]".
  std::string s = fmt::format("{} [{}]", part.content_type, text_of(part.data));
  // Each optional field is printed only when set, so a present but empty value still shows, as in
  // "charset=" or "id=".
  if (part.charset) s += fmt::format(" charset={}", *part.charset);
  if (part.file_name) s += fmt::format(" name={}", *part.file_name);
  if (part.content_id) s += fmt::format(" id={}", *part.content_id);
  if (part.disposition) s += fmt::format(" disposition={}", *part.disposition);
  if (part.in_alternative) s += " alternative";
  return s;
}

std::vector<std::string> describe(const MimeMessage& message) {
  std::vector<std::string> out;
  for (const MimePart& part : message.parts) out.push_back(describe(part));
  return out;
}

// notes defaults to empty, so a case that leaves it out also asserts that the walk added no note.
struct WalkCase {
  std::string_view name;
  std::string_view message;
  std::vector<std::string> parts;
  std::vector<std::string> notes = {};
};

// These repeat the strings in entity_walk.cpp and must match them byte for byte, since notes are
// compared whole.
constexpr std::string_view kNestingNote = "MIME nesting deeper than 16 levels; deeper parts not read.";
constexpr std::string_view kNoBoundaryNote = "multipart part without a boundary; body kept as text.";
constexpr std::string_view kNoDelimiterNote = "multipart body without its boundary lines; body kept as text.";

// In "delimiter at the very end adds an empty part" the last piece after "--abc" is empty and does
// not start with "--", so it becomes a part with no data. In "one byte after the last delimiter"
// the piece "-" is kept too, and since it has no line break, skipping the rest of the delimiter
// line empties it. In "earlier close delimiter" only the final piece is checked for "--", so the
// middle "--abc--" gives the piece "--". That piece loses its whole line and yields an empty part.
TEST(ParseMessage, Structures) {
  // "boundary keeps its case" leaves the "--abc" line as preamble because the search is
  // byte-exact. "present but empty Content-Type" finds the header, so the text/plain fallback is
  // skipped and the media type comes out empty. In "multipart of only blank lines" the inner
  // alternative's body, " \r" once its LF break is dropped, holds only blanks, so it gives neither
  // a part nor a note. The message/rfc822 case keeps its body undecoded even though it names
  // base64.
  const WalkCase cases[] = {
      {"no content type: text/plain, the body as it stands",
       "Subject: x\r\n\r\nHello\r\n\r\n", {"text/plain [Hello\r\n\r\n]"}},
      {"body of only line breaks", "A: b\n\n\r\n\n", {"text/plain [\r\n\n]"}},
      {"no blank line: empty body", "Subject: x", {"text/plain []"}},
      {"upper-case BASE64", "Content-Transfer-Encoding: BASE64\n\nSGk=\r\n", {"text/plain [Hi]"}},
      {"base64 with CR LF, '=' and a partial group",
       "Content-Transfer-Encoding: base64\n\nSGVs\r\nbG8=\r\n", {"text/plain [Hello]"}},
      {"x-uuencode read as identity", "Content-Transfer-Encoding: x-uuencode\n\nbegin 644 a\n`\nend\n",
       {"text/plain [begin 644 a\n`\nend\n]"}},
      {"quoted-printable body not trimmed", "Content-Transfer-Encoding: Quoted-Printable\n\na=3Db\r\n",
       {"text/plain [a=b\r\n]"}},
      {"media type and charset lower-cased", "Content-Type: TEXT/HTML; Charset=\"UTF-8\"\n\n<p>x",
       {"text/html [<p>x] charset=utf-8"}},
      {"empty charset parameter is present", "Content-Type: text/plain; charset=\n\nx", {"text/plain [x] charset="}},
      {"present but empty Content-Type", "Content-Type:\n\nx", {" [x]"}},
      {"disposition type without parameters", "Content-Disposition: INLINE\n\nx", {"text/plain [x] disposition=inline"}},
      {"disposition without a type", "Content-Disposition: ; filename=f\n\nx", {"text/plain [x] name=f"}},
      {"top-level Content-ID is not read", "Content-ID: <a@b>\n\nx", {"text/plain [x]"}},
      {"multipart with preamble and epilogue",
       "Content-Type: multipart/mixed; boundary=abc\n\npreamble\n--abc\nContent-Type: text/plain\n\none\n"
       "--abc\nA: 1\n\ntwo\n--abc--\nepilogue\n--not\n",
       {"text/plain [one]", "text/plain [two]"}},
      {"missing close delimiter: last part runs to the end",
       "Content-Type: multipart/mixed; boundary=abc\n\n--abc\nA: 1\n\none\n--abc\nA: 1\n\ntwo\n",
       {"text/plain [one]", "text/plain [two\n]"}},
      {"delimiter at the very end adds an empty part",
       "Content-Type: multipart/mixed; boundary=abc\n\n--abc\nA: 1\n\none\n--abc", {"text/plain [one]", "text/plain []"}},
      {"part without headers or a blank line is text",
       "Content-Type: multipart/mixed; boundary=b\n\n--b\nHello\n--b--", {"text/plain [Hello]"}},
      {"padding on a delimiter line, then a part without headers",
       "Content-Type: multipart/mixed; boundary=b\n\n--b \t\n\nHello\n--b--", {"text/plain [Hello]"}},
      {"one byte after the last delimiter is a piece",
       "Content-Type: multipart/mixed; boundary=abc\n\n--abc\nA: 1\n\none\n--abc-", {"text/plain [one]", "text/plain []"}},
      {"delimiter inside a line does not split",
       "Content-Type: multipart/mixed; boundary=abc\n\n--abc\nA: 1\n\nx--abc y\n--abc--", {"text/plain [x--abc y]"}},
      {"delimiter is a prefix match; the rest of its line stays with the piece",
       "Content-Type: multipart/mixed; boundary=abc\n\n--abcXYZ: 1\n\nbody\n--abc--", {"text/plain [body]"}},
      {"boundary keeps its case",
       "Content-Type: multipart/mixed; boundary=AbC\n\n--abc\n\nlow\n--AbC\nA: 1\n\nhigh\n--AbC--", {"text/plain [high]"}},
      {"headerless body part: the blank line ends an empty header block",
       "Content-Type: multipart/mixed; boundary=abc\n\n--abc\r\n\r\nHello\r\n--abc--", {"text/plain [Hello]"}},
      {"headerless body part after LF line ends, then a typed part",
       "Content-Type: multipart/mixed; boundary=b\n\n--b\n\nImplicit text\n--b\nContent-Type: text/html\n\n<p>x\n--b--",
       {"text/plain [Implicit text]", "text/html [<p>x]"}},
      {"only the delimiter line's own break is skipped",
       "Content-Type: multipart/mixed; boundary=b\n\n--b\r\n\r\n\r\nA: 1\n--b--", {"text/plain [\r\nA: 1]"}},
      {"text after the delimiter on its line",
       "Content-Type: multipart/mixed; boundary=b\n\n--b  \r\nContent-Type: text/html\r\n\r\nx\r\n--b--",
       {"text/html [x]"}},
      {"body of nothing but delimiters",
       "Content-Type: multipart/mixed; boundary=abc\n\n--abc\n--abc\n--abc--",
       {"text/plain []", "text/plain []"}},
      {"earlier close delimiter starts an ordinary piece",
       "Content-Type: multipart/mixed; boundary=abc\n\n--abc\nA: 1\n\none\n--abc--\n--abc\nA: 1\n\ntwo\n--abc--",
       {"text/plain [one]", "text/plain []", "text/plain [two]"}},
      {"multipart without any delimiter line is kept as text",
       "Content-Type: multipart/mixed; boundary=abc\n\nnothing\n", {"text/plain [nothing\n]"},
       {std::string(kNoDelimiterNote)}},
      {"multipart of only blank lines and no delimiter gives nothing",
       "Content-Type: multipart/mixed; boundary=m\n\n--m\nContent-Type: multipart/alternative; boundary=a\n\n \r\n\n"
       "--m\n\ntext\n--m--\n",
       {"text/plain [text]"}},
      {"boundary in another letter case than its lines",
       "Content-Type: multipart/mixed; boundary=ABC\n\n--abc\nA: 1\n\ntext\n--abc--\n",
       {"text/plain [--abc\nA: 1\n\ntext\n--abc--\n]"}, {std::string(kNoDelimiterNote)}},
      {"multipart without boundary",
       "Content-Type: multipart/alternative\n\n--x\r\n\r\nraw\r\n", {"text/plain [--x\r\n\r\nraw\r\n]"},
       {std::string(kNoBoundaryNote)}},
      {"empty multipart subtype", "Content-Type: multipart/; boundary=b\n\n--b\nA: 1\n\nx\n--b--", {"text/plain [x]"}},
      {"filename parameter splits at ';' inside quotes",
       "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Disposition: attachment; filename=\"a;b.txt\"\n\nx\n--b--",
       {"text/plain [x] name=a disposition=attachment"}},
      {"RFC 2231 filename",
       "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Disposition: attachment;\n filename*=utf-8''%E2%82%AC.txt\n\nx\n--b--",
       {"text/plain [x] name=€.txt disposition=attachment"}},
      {"plain filename anywhere wins",
       "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Disposition: attachment; filename*=utf-8''%E2%82%AC.txt; "
       "filename=x.txt\n\nx\n--b--",
       {"text/plain [x] name=x.txt disposition=attachment"}},
      {"continuation sections only: Content-Type name used",
       "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: application/pdf; name=n.pdf\n"
       "Content-Disposition: attachment; filename*0=a; filename*1=b.pdf\n\n%PDF\n--b--",
       {"application/pdf [%PDF] name=n.pdf disposition=attachment"}},
      {"content ids",
       "Content-Type: multipart/related; boundary=b\n\n--b\nContent-ID: <part1.logo>\n\nx\n--b\nContent-ID: <<x>>\n\ny\n"
       "--b\nContent-ID: <>\n\nz\n--b--",
       {"text/plain [x] id=part1.logo", "text/plain [y] id=x", "text/plain [z] id="}},
      {"message/rfc822 kept whole, its Content-ID dropped",
       "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: Message/RFC822\nContent-ID: <m>\n"
       "Content-Transfer-Encoding: base64\n\nSubject: inner\n\nhi\n\n--b--",
       {"message/rfc822 [Subject: inner\n\nhi\n] name=attached-message.eml disposition=attachment"}},
      {"top-level message/rfc822", "Content-Type: message/rfc822\n\nA: b\n", {"message/rfc822 [A: b\n] name=attached-message.eml disposition=attachment"}},
  };
  // Each case checks both parts and notes, and prints its name on failure so the failing row can
  // be found.
  for (const WalkCase& c : cases) {
    const MimeMessage message = parse_message(bytes_of(c.message));
    EXPECT_EQ(describe(message), c.parts) << c.name;
    EXPECT_EQ(message.notes, c.notes) << c.name;
  }
}

// Builds `levels` multiparts nested inside each other, with one leaf part
// named after its depth beside each inner multipart.
std::string nested_multiparts(int levels) {
  // The tree is built from the inside out. The text/plain leaf is wrapped once per level, deepest
  // level first, and each level puts a leaf "d<depth>" before the nested entity.
  std::string inner = "Content-Type: text/plain\r\n\r\nleaf";
  for (int depth = levels - 1; depth >= 0; --depth) {
    // Each level gets its own boundary, so an outer delimiter never matches inside an inner body.
    // The trailing 'z' also keeps "--b1z" from prefix-matching "--b10z".
    const std::string boundary = fmt::format("b{}z", depth);
    // With CR LF lines, "d<depth>\r\n" loses its break before the next delimiter and gives data
    // "d0". The nested entity comes out byte for byte once the break ending its delimiter line and
    // the one before the next delimiter are dropped.
    inner = fmt::format(
        "Content-Type: multipart/mixed; boundary={0}\r\n\r\n--{0}\r\nA: 1\r\n\r\nd{1}\r\n--{0}\r\n{2}\r\n--{0}--\r\n", boundary,
        depth, inner);
  }
  return inner;
}

// With 17 levels the multiparts stand at depths 0 to 16. The one at depth 16 is refused by the
// depth check, which adds the note, so its "d16" and the leaf are lost and only d0 to d15 remain.
TEST(ParseMessage, SeventeenNestedMultipartsReadSixteen) {
  const MimeMessage message = parse_message(bytes_of(nested_multiparts(17)));
  std::vector<std::string> expected;
  for (int depth = 0; depth < 16; ++depth) expected.push_back(fmt::format("text/plain [d{}]", depth));
  EXPECT_EQ(describe(message), expected);
  EXPECT_EQ(message.notes, std::vector<std::string>{std::string(kNestingNote)});
}

TEST(ParseMessage, SixteenNestedMultipartsReadWhole) {
  const MimeMessage message = parse_message(bytes_of(nested_multiparts(16)));
  // Sixteen levels give d0 to d15 plus the innermost leaf, which sits at depth 16 but is a leaf;
  // only multiparts are checked for depth.
  ASSERT_EQ(message.parts.size(), 17u);
  EXPECT_EQ(describe(message.parts.back()), "text/plain [leaf]");
  EXPECT_TRUE(message.notes.empty());
}

TEST(ParseMessage, KeepsTheTopLevelHeaders) {
  // The top-level headers come back keyed by lower-case name with encoded words decoded, so
  // "=?utf-8?Q?Ren=C3=A9?=" gives "René".
  const MimeMessage message = parse_message(bytes_of("From: =?utf-8?Q?Ren=C3=A9?= <r@x>\nSubject: s\n\nb"));
  EXPECT_EQ(message.headers.at("from"), "René <r@x>");
  EXPECT_EQ(message.headers.at("subject"), "s");
}

// A boundary may hold line breaks once RFC 2231 decoding has run; the
// delimiter search must still find it, and only at line starts.
TEST(ParseMessage, BoundaryWithLineBreaks) {
  // The boundary decodes to "a\n--a\nb", so the delimiter spans three lines and the
  // Knuth-Morris-Pratt path runs. Its first occurrence follows 'x' and is dropped because it is
  // not at a line start. Of the three "--a" lines only the last two, followed by "b", match, which
  // the failure table finds after the first attempt breaks off. "A: 1" shares the delimiter's last
  // line, so it is skipped along with it, and the blank line then ends an empty header block,
  // giving "one".
  const std::string_view message =
      "Content-Type: multipart/mixed; boundary*=''a%0A--a%0Ab\n\n"
      "x--a\n--a\nb\n--a\n--a\n--a\nbA: 1\n\none\n--a\n--a\nbA: 1\n\ntwo\n--a\n--a\nb--\n";
  EXPECT_EQ(describe(parse_message(bytes_of(message))),
            (std::vector<std::string>{"text/plain [one]", "text/plain [two]"}));
}

// Parts inside a multipart/alternative, at any depth, say so; their
// siblings outside it do not.
TEST(ParseMessage, MarksPartsInsideAlternatives) {
  // "plain" and the html inside multipart/related both inherit the alternative mark through the
  // related level. "second" sits only in multipart/mixed. The multipart/alternative without a
  // boundary is kept as raw text using the place of its mixed parent, so it is not marked even
  // though its own type is alternative.
  const std::string_view message =
      "Content-Type: multipart/mixed; boundary=m\n\n"
      "--m\nContent-Type: multipart/alternative; boundary=a\n\n"
      "--a\n\nplain\n"
      "--a\nContent-Type: multipart/related; boundary=r\n\n--r\nContent-Type: text/html\n\n<p>html\n--r--\n"
      "--a--\n"
      "--m\n\nsecond\n"
      "--m\nContent-Type: multipart/alternative\n\nno boundary\n"
      "--m--\n";
  EXPECT_EQ(describe(parse_message(bytes_of(message))),
            (std::vector<std::string>{"text/plain [plain] alternative", "text/html [<p>html] alternative",
                                      "text/plain [second]", "text/plain [no boundary]"}));
}

// A body of nothing but delimiter lines: one part per line up to the cap,
// then one note, and nothing more is read, nested multiparts included.
TEST(ParseMessage, StopsAtTheMostPartsAMessageMayHold) {
  // Between two "--b" lines the piece is just a line break, which is dropped, so every delimiter
  // line but the last yields an empty text/plain part.
  std::string message = "Content-Type: multipart/mixed; boundary=b\n\n";
  for (int i = 0; i < 10005; ++i) message += "--b\n";
  // The nested multipart comes after more than 10000 pieces. Once add_part refuses the 10001st
  // part the walk is full and the loop stops, so "late" is never read.
  message += "--b\nContent-Type: multipart/mixed; boundary=c\n\n--c\n\nlate\n--c--\n--b--\n";
  const MimeMessage parsed = parse_message(bytes_of(message));
  EXPECT_EQ(parsed.parts.size(), 10000u);
  EXPECT_EQ(parsed.notes, std::vector<std::string>{"more than 10000 MIME parts; the rest not read."});

  // Exactly at the cap: everything read, no note.
  std::string exact = "Content-Type: multipart/mixed; boundary=b\n\n";
  // This gives 10000 pieces, then a close delimiter whose piece starts with "--" and ends the
  // loop. The cap only notes when a part beyond it is offered, so reaching it exactly adds no
  // note.
  for (int i = 0; i < 10000; ++i) exact += "--b\n";
  exact += "--b--\n";
  const MimeMessage whole = parse_message(bytes_of(exact));
  EXPECT_EQ(whole.parts.size(), 10000u);
  EXPECT_TRUE(whole.notes.empty());
}

}  // namespace
}  // namespace vestrim::mime
