#include "pdfout/layout.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "pdfout/pdf_document.h"
#include "pdfout/test_support.h"

namespace vestrim::pdfout {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

TEST(WrapText, BreaksAtBlanksAndCutsLongWords) {
  // 52 × 9.44 = 490.88 fits in 499.28, while 53 × 9.44 = 500.32 does not, so the 60 Ws split into
  // 52 and 8.
  const std::string w60(60, 'W');  // W is 9.44 wide: 52 fit in 499.28
  const struct {
    const char* name;
    std::string text;
    double max;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty", "", 499.28, {""}},
      {"leading blanks go", "  a", 499.28, {"a"}},
      {"trailing blank stays", "x ", 499.28, {"x "}},
      {"inner blanks stay", "a  b", 499.28, {"a  b"}},
      {"only blanks", "   ", 499.28, {""}},
      {"tab is no break", "a\tb c", 20.0, {"a\tb", "c"}},
      {"break drops the blank", "aa bb cc", 12.0, {"aa", "bb", "cc"}},  // "aa" 11.12, "aa bb" 25.02
      {"exact fit", "aa bb", 25.02, {"aa bb"}},
      {"long word", w60, 499.28, {std::string(52, 'W'), std::string(8, 'W')}},
      {"long word then words", w60 + " b c", 499.28, {std::string(52, 'W'), std::string(8, 'W') + " b c"}},
      {"one character wider than max", "WW", 5.0, {"W", "W"}},
      {"multibyte cut", "\xCE\xA9\xCE\xA9\xCE\xA9", 16.0, {"\xCE\xA9\xCE\xA9", "\xCE\xA9"}},
  };
  for (const auto& c : cases) EXPECT_EQ(wrap_text(c.text, c.max), c.lines) << c.name;
}

std::string page_content(const PdfDocument& doc, std::size_t page) {
  // flush_page adds the content stream and then the page object, so the content's number is the
  // page's minus one; objects holds object n at index n − 1.
  const std::uint64_t contents = doc.pages.at(page) - 1;
  const std::string& body = doc.objects.at(contents - 1);
  // The body is "<< /Length n >>\nstream\n", the content, then "\nendstream": 7 skips "stream\n"
  // and 10 drops "\nendstream".
  const auto start = body.find("stream\n") + 7;
  return body.substr(start, body.size() - start - 10);
}

TEST(AddSection, EmptySectionIsOneRule) {
  PdfDocument doc;
  add_section(doc, {}, "", {}, {}, {});
  ASSERT_EQ(doc.pages.size(), 1u);
  // Even with no headers, body, pictures or attachments the section draws its rule, gray 0.6 and
  // width 0.5, from x 48 to 547.28 (595.28 − 48) at y 784.89.
  EXPECT_EQ(page_content(doc, 0), "0.6 G 0.5 w 48.00 784.89 m 547.28 784.89 l S\n");
}

std::string lines_of(int count, std::string_view text) {
  std::string body;
  for (int i = 0; i < count; ++i) body += fmt::format("{}{}\n", text, i);
  body.pop_back();
  return body;
}

TEST(AddSection, FiftySevenLinesAPage) {
  PdfDocument one;
  // After the rule the first line sits at 767.89 and each next one 13 lower, so x55 lands at
  // 767.89 − 55 × 13 = 52.89.
  add_section(one, {}, lines_of(56, "x"), {}, {}, {});  // rule + 56
  EXPECT_EQ(one.pages.size(), 1u);
  EXPECT_NE(page_content(one, 0).find("(x55) Tj ET\n"), std::string::npos);
  EXPECT_NE(page_content(one, 0).find("48.00 52.89 Td (x55)"), std::string::npos);

  PdfDocument two;
  add_section(two, {}, lines_of(57, "x"), {}, {}, {});
  ASSERT_EQ(two.pages.size(), 2u);
  // The 57th line opens the second page at 780.89, and a continued page draws no rule.
  EXPECT_EQ(page_content(two, 1), "BT /F3 10 Tf 48.00 780.89 Td (x56) Tj ET\n");

  PdfDocument blank_tail;  // blank lines that spill over make no page
  add_section(blank_tail, {}, lines_of(56, "x") + "\n\n \n\t", {}, {}, {});
  EXPECT_EQ(blank_tail.pages.size(), 1u);

  add_section(one, {}, "next", {}, {}, {});  // a new section starts a new page
  ASSERT_EQ(one.pages.size(), 2u);
  EXPECT_NE(page_content(one, 1).find("48.00 767.89 Td (next)"), std::string::npos);
}

TEST(AddSection, HeadersWrapWithIndentedContinuations) {
  PdfDocument doc;
  const std::string address = "someone.with.a.very.long.name@example.com";
  std::string from, subject;
  for (int i = 0; i < 14; ++i) from += address + " ";
  for (int i = 0; i < 12; ++i) subject += "subject words ";
  // Fourteen addresses and twelve repeats of the subject words are too long for one line, so both
  // header values wrap.
  add_section(doc, Headers{{"From", from}, {"Subject", subject}}, "body\n\x02\nbold\x01rest", {}, {}, {});
  const std::string content = page_content(doc, 0);
  EXPECT_NE(content.find("BT /F4 10 Tf 48.00 780.89 Td (From: ) Tj ET\nBT /F3 10 Tf 79.11 780.89 Td (someone"),
            std::string::npos);
  // Continuation lines are padded with blanks, 11 under "From" and 15 under "Subject", one line
  // (13 points) lower.
  EXPECT_NE(content.find("767.89 Td (" + std::string(11, ' ') + "someone"), std::string::npos);
  EXPECT_NE(content.find("Td (Subject: ) Tj ET\nBT /F3 10 Tf 90.23"), std::string::npos);
  EXPECT_NE(content.find("Td (" + std::string(15, ' ') + "subject"), std::string::npos);
  // A body paragraph of U+0002 is a rule; one with U+0001 starts in bold.
  EXPECT_NE(content.find("l S\n"), content.rfind("l S\n"));
  const auto bold = content.find("Td (bold) Tj ET\nBT /F3 10 Tf 69.11 ");
  ASSERT_NE(bold, std::string::npos);
  // The last "BT " before "bold" must be the F4 one at the margin, so that paragraph starts bold
  // and the text after U+0001 follows in F3 at 69.11.
  EXPECT_EQ(content.rfind("BT /F4 10 Tf 48.00 ", bold), content.rfind("BT ", bold));
}

TEST(AddSection, AttachmentListCountsLines) {
  PdfDocument doc;
  const std::vector<std::string> lines = {"a.txt (1 byte)", "no data"};
  const std::vector<lib::EmbeddedFileRef> files = {{"a.txt", 16}};
  add_section(doc, {}, "", {}, files, lines);
  const std::string content = page_content(doc, 0);
  // The heading counts the entries of the lines argument (2), not the files (1); parentheses and
  // non-ASCII characters are escaped as append_pdf_string writes them.
  EXPECT_NE(content.find("BT /F4 10 Tf 48.00 741.89 Td (Attachments \\(2\\) \\227 embedded in this PDF "
                         "\\(open the attachments panel\\):) Tj ET\nBT /F3 10 Tf 48.00 728.89 Td (\\225 a.txt"),
            std::string::npos);
  ASSERT_EQ(doc.embedded_files.size(), 1u);
  EXPECT_EQ(doc.embedded_files[0].filespec, 16u);
}

lib::InlineImage picture(std::uint32_t width, std::uint32_t height) {
  lib::InlineImage image;
  image.width = width;
  image.height = height;
  image.kind = lib::ImageKind::Png;
  image.components = 1;
  static constexpr std::uint8_t kZlibHead[] = {0x78, 0x01};
  image.data = {kZlibHead};
  return image;
}

TEST(AddSection, PicturesAreScaledToTheTextArea) {
  const struct {
    std::uint32_t width, height;
    const char* placed;
  } cases[] = {
      {800, 600, "q 499.28 0 0 374.46 48.00 380.43 cm /Im15 Do Q\n"},
      {400, 2000, "q 149.18 0 0 745.89 48.00 35.00 cm /Im15 Do Q\n"},  // next page, 13 below the margin
      {100, 100, "q 75.00 0 0 75.00 48.00 679.89 cm /Im15 Do Q\n"},
  };
  for (const auto& c : cases) {
    PdfDocument doc;
    add_section(doc, {}, "", std::vector{picture(c.width, c.height)}, {}, {});
    const std::string last = page_content(doc, doc.pages.size() - 1);
    EXPECT_NE(last.find(c.placed), std::string::npos) << c.width << "x" << c.height << ": " << last;
  }
}

TEST(AddSection, PictureObjectsComeBeforeTheirPage) {
  PdfDocument doc;
  add_section(doc, {}, "", std::vector{picture(10, 10), picture(20, 10)}, {}, {});
  // Fourteen reserved objects, then the pictures (15 and 16), then the content stream (17) and the
  // page (18) that names them.
  ASSERT_EQ(doc.objects.size(), 18u);
  EXPECT_EQ(testing::object_body(doc, 15),
            "<< /Type /XObject /Subtype /Image /Width 10 /Height 10 /ColorSpace /DeviceGray "
            "/BitsPerComponent 8 /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors 1 "
            "/BitsPerComponent 8 /Columns 10 >> /Length 2 >>\nstream\nx\x01\nendstream");
  EXPECT_TRUE(doc.objects[16].starts_with("<< /Length "));
  EXPECT_NE(doc.objects[17].find("/XObject << /Im15 15 0 R /Im16 16 0 R >>"), std::string::npos);
}

TEST(AddSection, PictureEndingOnTheMarginStays) {
  // 27 lines leave y at 442.89; a picture 381.75 high ends at 48.14 and
  // stays, one 382.5 high would end at 47.39 and moves to a new page.
  PdfDocument fits;
  // Both pictures are 300 points wide (400 × 0.75), under 499.28, so only their heights differ:
  // 442.89 − 13 − 381.75 = 48.14.
  add_section(fits, {}, lines_of(26, "x"), std::vector{picture(400, 509)}, {}, {});
  EXPECT_EQ(fits.pages.size(), 1u);
  PdfDocument moves;
  add_section(moves, {}, lines_of(26, "x"), std::vector{picture(400, 510)}, {}, {});
  EXPECT_EQ(moves.pages.size(), 2u);
  PdfDocument jpeg;
  lib::InlineImage cmyk = picture(8, 8);
  cmyk.kind = lib::ImageKind::Jpeg;
  // Four components are written as DeviceCMYK and a JPEG as DCTDecode without predictor
  // parameters; objects[14] is object 15, the first after the reserved ones.
  cmyk.components = 4;
  add_section(jpeg, {}, "", std::vector{cmyk}, {}, {});
  EXPECT_TRUE(jpeg.objects[14].starts_with(
            "<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceCMYK "
            "/BitsPerComponent 8 /Filter /DCTDecode /Length 2 >>\nstream\n"));
}

}  // namespace
}  // namespace vestrim::pdfout
