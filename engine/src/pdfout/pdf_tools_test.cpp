// Independent judges: qpdf and the poppler tools read what the writer made.

#include <algorithm>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "pdfout/layout.h"
#include "pdfout/pdf_document.h"
#include "pdfout/test_support.h"

namespace vestrim::pdfout {
namespace {

using testing::run_tool;
using testing::write_scratch;
using Headers = std::vector<std::pair<std::string, std::string>>;

// A 64 × 48 grey baseline JPEG: one-code Huffman tables, every block DC 0
// and end-of-block, so each block is the two bits 00 (ITU T.81 Annex F).
std::vector<std::uint8_t> grey_jpeg() {
  // Start-of-image, then one quantisation table segment whose 64 entries follow as ones; its
  // length 0x43 is 67 bytes: two length bytes, one table byte and the 64 entries.
  std::vector<std::uint8_t> j = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
  j.insert(j.end(), 64, 0x01);
  // The frame header gives height 48 before width 64, as T.81 orders them, with one component; 64
  // × 48 pixels make 8 × 6 = 48 blocks of 8 × 8, which is the count the scan data must cover.
  const std::uint8_t frame[] = {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 48, 0x00, 64, 0x01, 0x01, 0x11, 0x00};
  j.insert(j.end(), std::begin(frame), std::end(frame));
  // One DC table (class 0x00) and one AC table (class 0x10); each segment is 0x14 = 20 bytes: two
  // length bytes, the class byte, sixteen code counts and one symbol.
  for (const std::uint8_t table_class : {std::uint8_t{0x00}, std::uint8_t{0x10}}) {
    const std::uint8_t dht[] = {0xFF, 0xC4, 0x00, 0x14, table_class, 0x01};
    j.insert(j.end(), std::begin(dht), std::end(dht));
    // With the 0x01 before them, the sixteen counts give one code of length 1 and none longer, so
    // the only code is the single bit 0.
    j.insert(j.end(), 15, 0x00);
    j.push_back(0x00);  // the one symbol: DC category 0, or AC end-of-block
  }
  // One component, spectral selection 0 to 0x3F, so each block is its DC code followed by its AC
  // end-of-block code.
  const std::uint8_t scan[] = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00};
  j.insert(j.end(), std::begin(scan), std::end(scan));
  // 48 × 2 = 96 bits fill exactly 12 bytes, so the last byte needs no padding bits.
  j.insert(j.end(), 12, 0x00);  // 48 blocks × 2 bits
  // End-of-image marker; nothing may follow the scan data but this.
  j.push_back(0xFF);
  j.push_back(0xD9);
  return j;
}

// The zlib stream (RFC 1950, stored deflate blocks of RFC 1951) of PNG rows
// with filter type 0, as a PNG's IDAT chunks would carry it.
std::vector<std::uint8_t> png_zlib(std::uint32_t width, std::uint32_t height, int components) {
  // Each row is filter byte 0 and then width × components samples; for example, 40 × 30 RGB gives
  // 30 rows of 1 + 120 = 121 bytes, 3630 bytes in all.
  std::vector<std::uint8_t> raw;
  for (std::uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    for (std::uint32_t x = 0; x < width; ++x) {
      // Samples vary with column, row and component so the picture is not flat; for x = 5, y = 2,
      // c = 1 the value is 40 + 12 = 52, and the mask wraps larger values to a byte.
      for (int c = 0; c < components; ++c) raw.push_back(static_cast<std::uint8_t>((x * 8 + y * 3 * static_cast<std::uint32_t>(c + 1)) & 0xFF));
    }
  }
  // The two-byte zlib header; read as one 16-bit number, 0x7801 = 30721 = 31 × 991, a multiple of
  // 31 as RFC 1950 requires.
  std::vector<std::uint8_t> z = {0x78, 0x01};
  // A stored block holds at most 65535 bytes, so the rows are cut into such blocks: 3630 bytes
  // make one block, while 70000 would make two, of 65535 and 4465.
  for (std::size_t at = 0; at < raw.size(); at += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    // Only the last block has the final-block bit set; the remaining bits stay 0, which marks a
    // stored block, and the block's data starts at the next whole byte.
    z.push_back(at + n == raw.size() ? 1 : 0);
    // LEN and then its ones' complement NLEN follow, each written low byte first.
    z.push_back(static_cast<std::uint8_t>(n));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    z.push_back(static_cast<std::uint8_t>(~n));
    z.push_back(static_cast<std::uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  // Adler-32 over the uncompressed rows: a starts at 1 and b at 0, both kept modulo 65521, then
  // joined with b in the high half and written most significant byte first.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  const std::uint32_t adler = (b << 16) | a;
  for (int shift = 24; shift >= 0; shift -= 8) z.push_back(static_cast<std::uint8_t>(adler >> shift));
  return z;
}

// A picture over bytes that `doc` holds.
lib::InlineImage image(PdfDocument& doc, lib::ImageKind kind, std::vector<std::uint8_t> data, std::uint32_t w,
                       std::uint32_t h, std::uint8_t components) {
  lib::InlineImage i;
  i.kind = kind;
  // The bytes go to doc.hold so that the document keeps them while its file is written; the
  // picture's data is set from what hold returns.
  i.data = {doc.hold(std::move(data))};
  i.width = w;
  i.height = h;
  i.components = components;
  return i;
}

// Each test here runs only when the shell finds every tool it uses; otherwise it is skipped rather
// than failed.
class PdfTools : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp at the first missing tool, and the test body is then not run.
    for (const char* tool : {"qpdf", "pdftotext", "pdffonts", "pdfdetach", "pdfimages", "pdftoppm"}) {
      if (!testing::have_tool(tool)) GTEST_SKIP() << tool << " is not installed";
    }
  }
  // Runs once after the suite's last test, so the PDFs the tests wrote can still be inspected
  // until the whole suite ends.
  static void TearDownTestSuite() { testing::remove_scratch(); }
  // A file passes only if both the exit status is 0 and qpdf's all-clear message appears in the
  // output.
  static void expect_qpdf_clean(const std::string& path) {
    const auto check = run_tool("qpdf --check " + path);
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos) << check.output;
  }
};

TEST_F(PdfTools, HelveticaOnlyDocumentEmbedsNoFont) {
  PdfDocument doc;
  // é and € are both WinAnsi characters, so this body needs neither embedded font.
  add_section(doc, Headers{{"From", "a@example.com"}, {"Subject", "Plain (text)"}}, "Hello world\ncaf\xC3\xA9 \xE2\x82\xAC 5", {}, {}, {});
  const auto path = write_scratch("plain.pdf", std::move(doc).finish("Plain (text)")).string();
  expect_qpdf_clean(path);
  const auto fonts = run_tool("pdffonts " + path);
  EXPECT_EQ(fonts.output.find("DejaVuSans"), std::string::npos) << fonts.output;
  EXPECT_EQ(fonts.output.find("DroidSansFallback"), std::string::npos) << fonts.output;
  EXPECT_NE(fonts.output.find("Helvetica-Bold"), std::string::npos) << fonts.output;
  // The output file "-" makes pdftotext write to stdout, where run_tool collects it as UTF-8.
  const auto text = run_tool("pdftotext -enc UTF-8 " + path + " -");
  EXPECT_NE(text.output.find("caf\xC3\xA9 \xE2\x82\xAC 5"), std::string::npos) << text.output;
  // The title given to finish, parentheses included, must come back in pdfinfo's output.
  const auto info = run_tool("pdfinfo " + path);
  EXPECT_NE(info.output.find("Plain (text)"), std::string::npos) << info.output;
}

// Lines of wide WinAnsi characters (em dashes and ellipses are as wide as
// the font size, "Æ" and "Œ" too) wrap before the right margin, as pdftotext
// measures them with its own Helvetica metrics.
TEST_F(PdfTools, WideWinAnsiCharactersWrapInsideTheMargin) {
  const auto repeat = [](std::string_view piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
  };
  // Each line is far wider than the page, for example 100 em dashes at one font size each, so
  // every line has to wrap.
  const std::string body = repeat("\xE2\x80\x94", 100) + "\n" + repeat("\xE2\x80\xA6", 100) + "\n" +
                           repeat("\xE2\x84\xA2\xE2\x80\xB0\xC5\x92\xC3\x86", 30) + "\n" +
                           repeat("\xC3\xA6\xC5\x93", 60) + "\n" +
                           repeat("\xC3\x80\xC3\x89\xC3\x8E\xC3\x95\xC3\x9C\xC3\x9F\xC3\xA0\xC3\xA9\xC3\xB5 ", 12) + "\n" +
                           repeat("\xE2\x80\x94 ", 120);
  PdfDocument doc;
  add_section(doc, Headers{{"Subject", repeat("\xE2\x80\x94", 90)}}, body, {}, {}, {});
  const auto path = write_scratch("wide.pdf", std::move(doc).finish("wide"));
  expect_qpdf_clean(path.string());
  // A4 width 595.28 points less a 48-point right margin gives 547.28; the 0.01 allows for rounding
  // in pdftotext's coordinates.
  const double right_margin = 595.28 - 48.0;
  const double edge = testing::rightmost_word_edge(path);
  // rightmost_word_edge is negative when pdftotext fails or finds no word, so this check also
  // fails on an unreadable file.
  EXPECT_GT(edge, 500.0);  // the lines do reach the margin
  EXPECT_LE(edge, right_margin + 0.01);
}

TEST_F(PdfTools, ScriptsPicturesAndAttachmentsReadBack) {
  PdfDocument doc;
  const std::vector<std::uint8_t> note = {'h', 'i', '\n'};
  // The note is 3 bytes and "%PDF-1.4\n" is 9, matching the sizes in the attachment lines below.
  const auto spec_b = doc.embed_file("b.txt", "text/plain", std::span<const std::uint8_t>(note));
  const auto spec_r = doc.embed_file("r\xC3\xA9sum\xC3\xA9.pdf", "application/pdf", std::string_view("%PDF-1.4\n"));
  const std::vector<lib::EmbeddedFileRef> files = {{"b.txt", spec_b}, {"r\xC3\xA9sum\xC3\xA9.pdf", spec_r}};
  const std::vector<std::string> attachment_lines = {"b.txt (3 bytes)", "r\xC3\xA9sum\xC3\xA9.pdf (9 bytes)"};
  // The Latin paragraph is long enough to wrap; each later line holds one script, and Hebrew and
  // Arabic need shaping and reordering.
  const std::string body =
      "Latin: Hello world, this paragraph is long enough that it has to wrap at least once on the "
      "page, so the wrapped lines show up in the rendering as well.\n"
      "Greek: \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1\n"
      "Cyrillic: \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n"
      "CJK: \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4\n"
      "Hebrew: \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\n"
      "Arabic: \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";
  // The JPEG is handed over as it is, while the two PNG pictures are given as zlib streams with 1
  // and 3 components.
  const std::vector<lib::InlineImage> images = {
      image(doc, lib::ImageKind::Jpeg, grey_jpeg(), 64, 48, 1),
      image(doc, lib::ImageKind::Png, png_zlib(32, 32, 1), 32, 32, 1),
      image(doc, lib::ImageKind::Png, png_zlib(40, 30, 3), 40, 30, 3),
  };
  add_section(doc, Headers{{"From", "Zo\xC3\xAB <zoe@example.com>"}, {"Subject", "\xCE\xA9 test"}}, body, images, files,
              attachment_lines);
  const auto path = write_scratch("scripts.pdf", std::move(doc).finish("\xCE\xA9 test")).string();
  expect_qpdf_clean(path);

  const auto text = run_tool("pdftotext -enc UTF-8 " + path + " -");
  for (const char* expected : {"Hello world", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1",
                               "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
                               "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4",
                               "Zo\xC3\xAB"}) {
    EXPECT_NE(text.output.find(expected), std::string::npos) << expected << "\n" << text.output;
  }
  // Right-to-left words are drawn in visual order; the reader puts them back.
  // Arabic comes back as the presentation forms drawn (U+FEE3 FEAE FEA3 FE92 FE8E).
  EXPECT_NE(text.output.find("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"), std::string::npos) << text.output;
  EXPECT_NE(text.output.find("\xEF\xBB\xA3\xEF\xBA\xAE\xEF\xBA\xA3\xEF\xBA\x92\xEF\xBA\x8E"), std::string::npos)
      << text.output;

  // The non-WinAnsi scripts must pull in both embedded fonts, unlike the Helvetica-only document
  // above.
  const auto fonts = run_tool("pdffonts " + path);
  EXPECT_NE(fonts.output.find("DejaVuSans"), std::string::npos) << fonts.output;
  EXPECT_NE(fonts.output.find("DroidSansFallback"), std::string::npos) << fonts.output;

  const auto attached = run_tool("pdfdetach -list " + path);
  EXPECT_NE(attached.output.find("2 embedded files"), std::string::npos) << attached.output;
  EXPECT_NE(attached.output.find("1: b.txt"), std::string::npos) << attached.output;

  const auto listed = run_tool("pdfimages -list " + path);
  // The JPEG keeps its own encoding, while the PNG data is listed as plain image data; each has
  // the width, height and component count given to image().
  EXPECT_NE(listed.output.find("image      64    48  gray    1   8  jpeg"), std::string::npos) << listed.output;
  EXPECT_NE(listed.output.find("image      32    32  gray    1   8  image"), std::string::npos) << listed.output;
  EXPECT_NE(listed.output.find("image      40    30  rgb     3   8  image"), std::string::npos) << listed.output;

  const auto png = testing::scratch_file("scripts-page").string();
  // The first page is rendered at 60 dpi; run_tool adds 2>&1, so any warning from the renderer
  // lands in the output.
  const auto render = run_tool("pdftoppm -png -r 60 -f 1 -l 1 " + path + " " + png);
  EXPECT_EQ(render.status, 0) << render.output;
  EXPECT_EQ(render.output, "");  // no complaints about fonts, images or streams
}

// What follows `prefix` on each line of a tool's output that holds it.
std::vector<std::string> values_after(const std::string& output, std::string_view prefix) {
  // The search resumes at at + 1, so each occurrence of the prefix gives one value; on a last line
  // without a newline, find returns npos and substr takes the rest of the output.
  std::vector<std::string> values;
  for (std::size_t at = output.find(prefix); at != std::string::npos; at = output.find(prefix, at + 1)) {
    const std::size_t start = at + prefix.size();
    values.push_back(output.substr(start, output.find('\n', start) - start));
  }
  return values;
}

// A viewer shows the title as the subject was written, whatever its script;
// a plain ASCII title keeps the literal string it always had.
TEST_F(PdfTools, TitlesReadBackAsWritten) {
  const struct {
    const char* title;
    const char* ascii_literal;  // the /Title entry of a plain ASCII title
  } rows[] = {
      {"Plain (text) \\ back", "/Title (Plain \\(text\\) \\\\ back) /Producer"},
      {"Invoice 42 ~ paid", "/Title (Invoice 42 ~ paid) /Producer"},
      {"\xE2\x82\xAC 5 owed", nullptr},                                          // €
      {"\xE2\x80\x9Cq\xE2\x80\x9D and \xE2\x80\x98r\xE2\x80\x99", nullptr},           // curly quotes
      {"\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82 \xD0\xB7\xD0\xB0 \xD0\xBC\xD0\xB0\xD0\xB9", nullptr},  // Cyrillic
      {"\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1", nullptr},                       // Greek
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE4\xBB\xB6\xE5\x90\x8D", nullptr},  // CJK
      {"Party \xF0\x9F\x8E\x89 at 5", nullptr},                                  // U+1F389
      {"R\xC3\xA9sum\xC3\xA9 (v2) \\ final", nullptr},
  };
  // Gives each row its own scratch file, title0.pdf, title1.pdf and so on, so every file can be
  // inspected after a failure.
  int turn = 0;
  for (const auto& row : rows) {
    PdfDocument doc;
    // One page drawing (x) in font F3, the same for every row, so the rows differ only in their
    // titles.
    std::string content = "BT /F3 10 Tf 48.00 780.89 Td (x) Tj ET\n";
    std::vector<std::uint64_t> images;
    doc.flush_page(content, images);
    const std::vector<std::uint8_t> bytes = std::move(doc).finish(row.title);
    const auto path = write_scratch(fmt::format("title{}.pdf", turn++), bytes).string();
    expect_qpdf_clean(path);
    // pdfinfo pads "Title:" to a fixed column; exactly one value, equal to the title, must follow
    // it.
    EXPECT_EQ(values_after(run_tool("pdfinfo -enc UTF-8 " + path).output, "Title:           "),
              std::vector<std::string>{row.title});
    if (row.ascii_literal != nullptr) {
      EXPECT_NE(testing::as_text(bytes).find(row.ascii_literal), std::string::npos) << row.title;
    }
  }
}

// The attachments panel lists, and saves under, each file's whole name.
TEST_F(PdfTools, AttachmentNamesReadBackAsWritten) {
  const struct {
    std::string name;
    bool bmp;  // pdfdetach writes each half of a surrogate pair as a character of its own
  } rows[] = {
      {"plain (1).txt", true},
      {"r\xC3\xA9sum\xC3\xA9.pdf", true},
      {"\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82.dat", true},                  // Отчёт.dat
      {"\xCE\xB1\xCF\x80\xCF\x8C\xCE\xB4\xCE\xB5\xCE\xB9\xCE\xBE\xCE\xB7.txt", true},  // απόδειξη.txt
      {"\xE8\xA6\x8B\xE7\xA9\x8D.xlsx", true},                                    // 見積.xlsx
      {"photo \xF0\x9F\x98\x80.png", false},                                      // U+1F600
  };
  PdfDocument doc;
  std::vector<lib::EmbeddedFileRef> files;
  std::vector<std::string> lines;
  for (const auto& row : rows) {
    // Each attachment holds the single byte "x", matching the "1 bytes" of its line.
    files.push_back({row.name, doc.embed_file(row.name, "application/octet-stream", std::string_view("x"))});
    lines.push_back(row.name + " (application/octet-stream, 1 bytes)");
  }
  add_section(doc, Headers{{"Subject", "files"}}, "see attached", {}, files, lines);
  const auto path = write_scratch("names.pdf", std::move(doc).finish("files")).string();
  expect_qpdf_clean(path);

  // pdfdetach lists "N: name"; qpdf names the name a viewer prefers.
  const auto detach = run_tool("pdfdetach -enc UTF-8 -list " + path);
  EXPECT_EQ(detach.status, 0) << detach.output;
  // Every ": " in the listing yields a value; the "N: name" lines give the file names.
  const std::vector<std::string> listed = values_after(detach.output, ": ");
  const std::vector<std::string> preferred =
      values_after(run_tool("qpdf --list-attachments --verbose " + path).output, "preferred name: ");
  // One listed name is expected for each of the six rows.
  EXPECT_EQ(listed.size(), std::size(rows)) << detach.output;
  for (const auto& row : rows) {
    // The U+1F600 name cannot match pdfdetach's split surrogate halves, so for that row only
    // qpdf's preferred name is checked.
    if (row.bmp) {
      EXPECT_EQ(std::count(listed.begin(), listed.end(), row.name), 1) << row.name << "\n" << detach.output;
    }
    EXPECT_EQ(std::count(preferred.begin(), preferred.end(), row.name), 1) << row.name;
  }
}

}  // namespace
}  // namespace vestrim::pdfout
