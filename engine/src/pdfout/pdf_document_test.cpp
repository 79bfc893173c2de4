/*
 * Tests PdfDocument and its string helpers against the exact bytes they produce. expected_file
 * serialises a list of object bodies as finish_into does, header, objects, cross-reference table
 * and trailer, so a whole file can be compared byte for byte. The other tests check how objects
 * are numbered after the 14 reserved ones, the WinAnsi and UTF-16 forms of text, the escaping of
 * names and the order of the attachments' name tree.
 */
#include "pdfout/pdf_document.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "pdfout/test_support.h"

namespace vestrim::pdfout {
namespace {

using testing::as_text;

const std::string kHelveticaDict =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

// The file a list of object bodies makes, serialised by hand.
std::string expected_file(const std::vector<std::string>& bodies, std::size_t info) {
  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(out.size());
    // Element i becomes object i + 1, so numbering starts at 1; its offset is the output's size
    // before it.
    out += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, bodies[i]);
  }
  const std::size_t xref = out.size();
  out += fmt::format("xref\n0 {}\n0000000000 65535 f \n", bodies.size() + 1);
  for (std::size_t offset : offsets) out += fmt::format("{:010} 00000 n \n", offset);
  out += fmt::format("trailer\n<< /Size {} /Root 1 0 R /Info {} 0 R >>\nstartxref\n{}\n%%EOF\n",
                     bodies.size() + 1, info, xref);
  return out;
}

TEST(PdfDocument, OnePageOfHelveticaIsWrittenByteForByte) {
  PdfDocument doc;
  std::string content = "BT /F3 10 Tf 48.00 780.89 Td (Hello) Tj ET\n";
  std::vector<std::uint64_t> images;
  doc.flush_page(content, images);
  EXPECT_TRUE(content.empty());
  const std::string file = as_text(std::move(doc).finish("Hi"));

  // No embedded files, so the catalog has no /Names; object 15 is the 43-byte content stream (its
  // own newline, then "\nendstream"), 16 the page and 17 the information dictionary.
  const std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [16 0 R] /Count 1 >>",
      kHelveticaDict,
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
      "null", "null", "null", "null", kHelveticaDict,
      "null", "null", "null", "null", kHelveticaDict,
      "<< /Length 43 >>\nstream\nBT /F3 10 Tf 48.00 780.89 Td (Hello) Tj ET\n\nendstream",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Resources << /Font << /F3 3 0 "
      "R /F4 4 0 R /F9 9 0 R /F10 14 0 R >> >> /Contents 15 0 R >>",
      "<< /Title (Hi) /Producer (Brindlewick Trading Ltd - email to PDF spike) >>",
  };
  EXPECT_EQ(file, expected_file(bodies, 17));
  EXPECT_NE(file.find("xref\n0 18\n0000000000 65535 f \n0000000015 00000 n \n"), std::string::npos);
}

TEST(PdfDocument, WithoutPagesHasAnEmptyPageTree) {
  const std::string file = as_text(PdfDocument().finish(""));
  EXPECT_NE(file.find("2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj"), std::string::npos);
  // With no pages the information dictionary takes number 15, and an empty title is the literal
  // string "()".
  EXPECT_NE(file.find("15 0 obj\n<< /Title () /Producer"), std::string::npos);
  EXPECT_NE(file.find("/Size 16 /Root 1 0 R /Info 15 0 R"), std::string::npos);
}

TEST(PdfDocument, EmptyContentMakesNoPage) {
  PdfDocument doc;
  std::string content;
  std::vector<std::uint64_t> images = {15};
  doc.flush_page(content, images);
  EXPECT_EQ(doc.objects.size(), 14u);
  EXPECT_TRUE(doc.pages.empty());
  EXPECT_EQ(images.size(), 1u);  // left alone
}

TEST(PdfDocument, PageNamesItsImages) {
  PdfDocument doc;
  std::string content = "q 1 0 0 1 0 0 cm /Im15 Do Q\n";
  std::vector<std::uint64_t> images = {15, 16};
  doc.flush_page(content, images);
  EXPECT_TRUE(images.empty());
  // flush_page does not look the image numbers up; 15 and 16 are only written as /Im15 and /Im16,
  // while the content itself becomes object 15.
  EXPECT_EQ(doc.objects.back(),
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Resources << /Font << /F3 "
            "3 0 R /F4 4 0 R /F9 9 0 R /F10 14 0 R >> /XObject << /Im15 15 0 R /Im16 16 0 R >> >> "
            "/Contents 15 0 R >>");
}

TEST(WinAnsi, MapsWindows1252) {
  const struct {
    char32_t c;
    std::uint8_t b;
  } cases[] = {
      {U'A', 0x41}, {0x00, 0x00}, {0x7F, 0x7F}, {0xE9, 0xE9}, {0xA0, 0xA0}, {0xFF, 0xFF},
      {0x20AC, 0x80}, {0x2018, 0x91}, {0x2122, 0x99}, {0x2013, 0x96}, {0x0178, 0x9F},
      {0x0081, 0x3F}, {0x0085, 0x3F}, {0x0100, 0x3F}, {0x03A9, 0x3F}, {0x1F600, 0x3F},
      // the ends of the two ranges the high bytes' characters fall in
      {0x0151, 0x3F}, {0x0152, 0x8C}, {0x0153, 0x9C}, {0x0192, 0x83}, {0x02DC, 0x98},
      {0x02DD, 0x3F}, {0x2012, 0x3F}, {0x2030, 0x89}, {0x203A, 0x9B}, {0x2123, 0x3F},
      {0xFFFD, 0x3F},
  };
  // U+0081 and U+0085 fall outside both the direct ranges (up to 0x7F, 0xA0 to 0xFF) and the
  // tables, so they give 0x3F; the pairs 0x0151/0x0152, 0x02DC/0x02DD, 0x2012/0x2013 and
  // 0x2122/0x2123 test both bounds of both tables.
  for (const auto& c : cases) EXPECT_EQ(win_ansi_byte(c.c), c.b) << fmt::format("U+{:04X}", static_cast<std::uint32_t>(c.c));
}

TEST(EscapePdfString, TitlesAndNames) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"a(b)c\\d", "a\\(b\\)c\\\\d"},
      {"\xC3\xA9", "\\351"},              // é
      {"\xE2\x82\xAC", "\\200"},          // €
      {"\xCE\xA9", "?"},                  // Ω has no WinAnsi byte
      {"tab\there", "tab\\011here"},
      {"\x7F", "\\177"},
      {"\xFF", "?"},                      // ill-formed UTF-8 is U+FFFD
  };
  // Octal escapes take three digits: 0xE9 = 233 = 3 × 64 + 5 × 8 + 1 gives \351, and a tab gives
  // \011.
  for (const auto& c : cases) EXPECT_EQ(escape_pdf_string(c.in), c.out) << c.in;
}

// Printable ASCII keeps the literal string a title has always had; any
// other text is UTF-16BE with its byte order mark, character for character.
TEST(PdfTextString, AsciiStaysLiteralAndTheRestIsUtf16) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", "()"},
      {"Plain ~ text", "(Plain ~ text)"},
      {"a(b)c\\d", "(a\\(b\\)c\\\\d)"},
      {"\xC3\xA9", "<FEFF00E9>"},                           // é
      {"\xE2\x82\xAC 5", "<FEFF20AC00200035>"},             // € 5
      {"\xE2\x80\x9Cq\xE2\x80\x9D", "<FEFF201C0071201D>"},  // “q”
      {"(\xD0\xA9)", "<FEFF002804290029>"},                  // (Щ): no escapes in hex
      {"\xF0\x9F\x98\x80", "<FEFFD83DDE00>"},                 // U+1F600 as a surrogate pair
      {"\xF4\x8F\xBF\xBF", "<FEFFDBFFDFFF>"},                 // U+10FFFF, the last
      {"\xF0\x90\x80\x80", "<FEFFD800DC00>"},                 // U+10000, the first
      {"tab\there", "<FEFF00740061006200090068006500720065>"},
      {"\x7F", "<FEFF007F>"},
      {"a\xFF", "<FEFF0061FFFD>"},                           // ill-formed UTF-8 is U+FFFD
  };
  // One byte outside 0x20 to 0x7E, like the tab, turns the whole string to hex; for U+1F600,
  // 0x1F600 − 0x10000 = 0xF600, 0xF600 >> 10 = 0x3D gives D83D and 0xF600 & 0x3FF = 0x200 gives
  // DE00.
  for (const auto& c : cases) EXPECT_EQ(pdf_text_string(c.in), c.out) << c.in;
}

TEST(EmbedFile, WritesStreamAndFilespecWithAsciiAndFullNames) {
  PdfDocument doc;
  const std::uint64_t spec = doc.embed_file("r\xC3\xA9sum\xC3\xA9.pdf", "application/pdf", std::string_view("%PDF"));
  // The EmbeddedFile stream is added first (15) and the Filespec after it (16), which embed_file
  // returns.
  EXPECT_EQ(spec, 16u);
  EXPECT_EQ(testing::object_body(doc, 15),
            "<< /Type /EmbeddedFile /Subtype /application#2Fpdf /Length 4 /Params << /Size 4 >> "
            ">>\nstream\n%PDF\nendstream");
  // In /F each é, two UTF-8 bytes, becomes one "_", while /UF keeps it as 00E9; objects[15] is
  // object 16.
  EXPECT_EQ(doc.objects[15],
            "<< /Type /Filespec /F (r_sum_.pdf) /UF <FEFF007200E900730075006D00E9002E007000640066> /EF << /F "
            "15 0 R >> >>");
  // A plain ASCII name is the same literal string in both.
  doc.embed_file("a (1).txt", "text/plain", std::string_view("x"));
  EXPECT_EQ(doc.objects[17], "<< /Type /Filespec /F (a \\(1\\).txt) /UF (a \\(1\\).txt) /EF << /F 17 0 R >> >>");
}

// Media types come from the message: a delimiter in one must not end the
// name early and break the dictionary.
TEST(EmbedFile, EscapesDelimitersInTheSubtypeName) {
  PdfDocument doc;
  doc.embed_file("x", "a/b >>c#(", std::string_view(""));
  // '/', ' ', '>', '#' and '(' are not regular name bytes and become #2F, #20, #3E, #23 and #28;
  // objects[14] is the first stream, object 15.
  EXPECT_NE(doc.objects[14].find("/Subtype /a#2Fb#20#3E#3Ec#23#28 /Length 0"), std::string::npos);
  // No name may hold a NUL byte, not even written as #00.
  doc.embed_file("y", std::string_view("text/\0plain\0", 12), std::string_view(""));
  // The NUL bytes are dropped rather than escaped, leaving text#2Fplain; objects[16] is the second
  // stream, object 17.
  EXPECT_NE(doc.objects[16].find("/Subtype /text#2Fplain /Length 0"), std::string::npos) << doc.objects[16];
}

TEST(NameTree, SortsByNameBytesThenFilespec) {
  PdfDocument doc;
  std::string content = "x";
  std::vector<std::uint64_t> images;
  const auto b = doc.embed_file("b.txt", "text/plain", std::string_view("b"));
  const auto a = doc.embed_file("a.txt", "text/plain", std::string_view("a"));
  const auto a2 = doc.embed_file("a.txt", "text/plain", std::string_view("A"));
  const auto r = doc.embed_file("r\xC3\xA9sum\xC3\xA9.pdf", "application/pdf", std::string_view("r"));
  const auto ab = doc.embed_file("a.txtx", "text/plain", std::string_view("c"));
  doc.embedded_files = {{"b.txt", b}, {"a.txt", a2}, {"a.txt", a}, {"r\xC3\xA9sum\xC3\xA9.pdf", r}, {"a.txtx", ab}};
  doc.flush_page(content, images);
  const std::string file = as_text(std::move(doc).finish("t"));
  // a (18) sorts before a2 (20) by Filespec number, "a.txt" before "a.txtx" as its prefix, and é's
  // lead byte 0xC3 is above every ASCII byte, so the résumé entry comes last with its key escaped
  // as \351.
  EXPECT_NE(file.find(fmt::format("<< /Names [(000-a.txt) {} 0 R (001-a.txt) {} 0 R (002-a.txtx) {} 0 R "
                                  "(003-b.txt) {} 0 R (004-r\\351sum\\351.pdf) {} 0 R] >>",
                                  a, a2, ab, b, r)),
            std::string::npos);
  // Name tree second to last, information dictionary last.
  EXPECT_NE(file.find("1 0 obj\n<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles 27 0 R >> "
                      "/PageMode /UseAttachments >>"),
            std::string::npos);
  // Objects 15 to 24 are the five files' streams and Filespecs and 25 and 26 the page's content
  // and page object, so the name tree is 27 and the information dictionary 28.
  EXPECT_NE(file.find("/Info 28 0 R"), std::string::npos);
}

TEST(NameTree, IndexGrowsPastThreeDigits) {
  std::vector<lib::EmbeddedFileRef> files;
  for (int i = 0; i < 1001; ++i) files.push_back({fmt::format("f{:04}", i), static_cast<std::uint64_t>(16 + 2 * i)});
  const std::string entries = name_tree_entries(files);
  // {:03} pads to at least three digits, so index 1000 keys as "1000-f1000"; file i has Filespec
  // 16 + 2i, 2014 for 999 and 2016 for 1000.
  EXPECT_NE(entries.find("(999-f0999) 2014 0 R (1000-f1000) 2016 0 R"), std::string::npos);
}

}  // namespace
}  // namespace vestrim::pdfout
