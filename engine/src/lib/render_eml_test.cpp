/*
 * Feeds hand-written RFC 5322 messages to render_eml and checks the section it returns. The checks
 * cover which part becomes the body and from which source, which parts are listed as attachments
 * and under which names, notes for unknown charsets and pictures that cannot be placed, header
 * lines, and the count of undrawable characters. Each table case renders into a fresh PdfDocument,
 * so the object count can confirm that every listed attachment was embedded. multipart and
 * png_head build the inputs, and as_bytes views a string's bytes for render_eml.
 */
#include "lib/render_eml.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdfout/pdf_document.h"

namespace vestrim::lib {
namespace {

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  // The span views the string's own bytes, so the string must outlive the call that reads them.
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A PNG head (IHDR only) with the given bit depth and colour type.
std::string png_head(std::uint8_t depth, std::uint8_t colour) {
  // The length 24 is given because the literal holds NUL bytes, at which the one-argument string
  // constructor would stop.
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x02\0\0\0\x02", 24);
  png += static_cast<char>(depth);
  png += static_cast<char>(colour);
  png += std::string(3, '\0');            // compression, filter, interlace
  png += std::string(4, '\0');            // CRC, not checked
  // The same holds here: without the length 8 nothing after the first NUL would be appended.
  png += std::string("\0\0\0\0IEND", 8);  // IEND chunk
  png += std::string(4, '\0');
  return png;  // 45 bytes
}

// Fields a case leaves unset expect an empty body, no attachment lines, no notes and no placed
// images.
struct Expected {
  std::string body;
  std::string body_source;
  std::vector<std::string> attachment_lines;
  std::vector<std::string> notes;
  std::size_t images = 0;
};

struct Case {
  const char* what;
  std::string message;
  Expected expected;
};

constexpr const char* kHtmlSource = "text/html (rendered as text; layout not kept)";

std::string multipart(std::initializer_list<std::string> parts) {
  // Every message built here is multipart/mixed with boundary "b": each part follows a "--b" line
  // and a closing "--b--" ends the list.
  std::string out = "Subject: s\nContent-Type: multipart/mixed; boundary=b\n\n";
  for (const auto& part : parts) out += "--b\n" + part + "\n";
  return out + "--b--\n";
}

TEST(RenderEml, ChoosesBodyAndListsAttachments) {
  // A 16-bit PNG cannot be placed, so its case expects a note and embedding only, while
  // png_head(8, 2) is placed and counts as one image.
  const std::string png16 = png_head(16, 2);
  // Unnamed parts are named part-<k>.<subtype>, where k counts listed attachments rather than
  // parts and the subtype follows the last '/'. The text/plain body is not counted, so
  // application/zip becomes part-1.zip. A text part that is neither the body nor one of its
  // alternatives is listed too, which is why a second text/plain becomes part-2.plain.
  const std::vector<Case> cases = {
      {"html attachment is the body and an attachment",
       "Content-Type: text/html\nContent-Disposition: attachment\n\n<p>Hi</p>",
       {"Hi", kHtmlSource, {"part-1.html (text/html, 9 bytes)"}, {}}},
      {"plain attachment is never the body",
       multipart({"Content-Type: text/plain\nContent-Disposition: attachment; filename=a.txt\n\nnot body",
                  "Content-Type: text/plain\n\nthe body"}),
       {"the body", "text/plain", {"a.txt (text/plain, 8 bytes)"}, {}}},
      {"inline plain with a file name is body and attachment",
       "Content-Type: text/plain; name=n.txt\nContent-Disposition: inline\n\nhello",
       {"hello", "text/plain", {"n.txt (text/plain, 5 bytes)"}, {}}},
      {"calendar without a name",
       multipart({"Content-Type: text/plain\n\nx", "Content-Type: text/calendar\n\nBEGIN:VCALENDAR"}),
       {"x", "text/plain", {"part-1.calendar (text/calendar, 15 bytes)"}, {}}},
      {"unnamed third attachment counts attachments, not parts",
       multipart({"Content-Type: text/plain\n\nx", "Content-Type: application/zip\n\nz",
                  "Content-Type: text/csv\n\nc", "Content-Type: application/pdf\n\np"}),
       {"x", "text/plain", {"part-1.zip (application/zip, 1 bytes)", "part-2.csv (text/csv, 1 bytes)",
                            "part-3.pdf (application/pdf, 1 bytes)"}, {}}},
      {"16-bit PNG is embedded with a note",
       multipart({"Content-Type: image/png; name=deep.png\nContent-ID: <c1>\n\n" + png16}),
       {"", "none", {"deep.png (image/png, 45 bytes) [inline]"},
        {"deep.png: image could not be placed inline (unsupported PNG type or malformed); embedded as a file only"}}},
      {"8-bit RGB PNG is placed",
       multipart({"Content-Type: image/png; name=ok.png\n\n" + png_head(8, 2)}),
       {"", "none", {"ok.png (image/png, 45 bytes)"}, {}, 1}},
      {"unknown charset",
       "Content-Type: text/plain; charset=x-private\n\ncaf\xe9",
       {"caf\xc3\xa9", "text/plain", {}, {"charset x-private not recognised; decoded as Latin-1"}}},
      {"unknown charset in the HTML body",
       "Content-Type: text/html; charset=x-odd\n\n<b>x</b>",
       {"x", kHtmlSource, {}, {"charset x-odd not recognised; decoded as Latin-1"}}},
      {"text, picture, text: the second text is kept as an attachment",
       multipart({"Content-Type: text/plain\n\nfirst half", "Content-Type: image/png; name=ok.png\n\n" + png_head(8, 2),
                  "Content-Type: text/plain\n\nsecond half", "Content-Type: text/html\n\n<p>third</p>"}),
       {"first half", "text/plain",
        {"ok.png (image/png, 45 bytes)", "part-2.plain (text/plain, 11 bytes)", "part-3.html (text/html, 12 bytes)"},
        {}, 1}},
      {"digest: every message after the first is kept",
       "Content-Type: multipart/digest; boundary=d\n\n--d\n\nmsg one\n--d\n\nmsg two\n--d--\n",
       {"msg one", "text/plain", {"part-1.plain (text/plain, 7 bytes)"}, {}}},
      {"the body's alternatives stay unlisted, at any depth",
       "Content-Type: multipart/alternative; boundary=a\n\n--a\n\nplain\n--a\n"
       "Content-Type: multipart/related; boundary=r\n\n--r\nContent-Type: text/html\n\n<p>rich</p>\n--r--\n--a--\n",
       {"plain", "text/plain", {}, {}}},
      {"body kept exactly as decoded", "Subject: x\n\n  two\r\nlines  \n",
       {"  two\r\nlines  ", "text/plain", {}, {}}},  // the parser drops the final line break
  };
  // Each case gets its own document, so objects_before and the embedded files belong to that case
  // alone.
  for (const auto& c : cases) {
    pdfout::PdfDocument doc;
    const std::size_t objects_before = doc.objects.size();
    const Section section = render_eml(as_bytes(c.message), doc);
    EXPECT_EQ(section.body, c.expected.body) << c.what;
    EXPECT_EQ(section.body_source, c.expected.body_source) << c.what;
    EXPECT_EQ(section.attachment_lines, c.expected.attachment_lines) << c.what;
    EXPECT_EQ(section.notes, c.expected.notes) << c.what;
    EXPECT_EQ(section.images.size(), c.expected.images) << c.what;
    // Every attachment is embedded: a stream and a Filespec each.
    ASSERT_EQ(section.embedded_files.size(), c.expected.attachment_lines.size()) << c.what;
    // The equality also requires render_eml to add no object besides these pairs, for example none
    // for a placed picture.
    EXPECT_EQ(doc.objects.size(), objects_before + 2 * section.embedded_files.size()) << c.what;
    for (const auto& file : section.embedded_files) {
      // filespec is used as a 1-based object number, hence the index filespec - 1.
      EXPECT_TRUE(doc.objects.at(file.filespec - 1).starts_with("<< /Type /Filespec")) << c.what;
    }
  }
}

TEST(RenderEml, HeaderLinesSkipEmptyValues) {
  pdfout::PdfDocument doc;
  // The empty Subject is dropped from the header lines, the missing Cc header yields an empty
  // value that is dropped as well, and To stays.
  const Section section = render_eml(
      as_bytes("From: Ann <a@x.org>\nTo: b@x.org\nSubject:\nDate: Mon, 2 Mar 2020\n\nbody"), doc);
  const std::vector<HeaderLine> expected = {
      {"From", "Ann <a@x.org>"}, {"To", "b@x.org"}, {"Date", "Mon, 2 Mar 2020"}};
  EXPECT_EQ(section.headers, expected);
  EXPECT_EQ(section.from, "Ann <a@x.org>");
  EXPECT_EQ(section.subject, "");
  EXPECT_EQ(section.date, "Mon, 2 Mar 2020");
  // A message without multipart structure counts as one part.
  EXPECT_EQ(section.parts, 1u);

  // The blank first line ends the headers at once, so there are none; reusing the document is
  // harmless because only the section is checked.
  const Section bare = render_eml(as_bytes("\nbody only"), doc);
  EXPECT_TRUE(bare.headers.empty());
  EXPECT_EQ(bare.from + bare.subject + bare.date, "");

  // A value of one space is not empty.
  EXPECT_EQ(header_lines({{"From", " "}, {"To", ""}}), (std::vector<HeaderLine>{{"From", " "}}));
}

TEST(RenderEml, CountsUndrawableCharactersInBodyAndHeaderValues) {
  pdfout::PdfDocument doc;
  // U+00A0 and U+200B are drawable; the emoji (twice) and Thai ก are not.
  const Section section = render_eml(
      as_bytes("Subject: =?UTF-8?B?8J+YgA==?= x\nContent-Type: text/plain; charset=utf-8\n\n"
               "a\xc2\xa0" "b\xe2\x80\x8b" "c \xf0\x9f\x98\x80 \xe0\xb8\x81"),
      doc);
  // The expected 3 is one undrawable character in the decoded Subject plus the emoji and ก in the
  // body, so header values are counted along with the body.
  EXPECT_EQ(section.unsupported_chars, 3u);
}

}  // namespace
}  // namespace vestrim::lib
