#include "pdfout/pdf_file.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdfout/embedded_font.h"
#include "pdfout/layout.h"
#include "pdfout/pdf_document.h"

namespace vestrim::pdfout {
namespace {

std::string joined(const PdfFile& file) {
  std::string out;
  for (const PdfFile::Piece piece : file.pieces()) out.append(piece.begin(), piece.end());
  return out;
}

// A document with a page of text in Helvetica, DejaVu Sans and Droid Sans
// Fallback, an embedded file large enough to be a piece of its own, and one
// tiny enough to be copied.
PdfDocument sample_document(std::string_view body) {
  PdfDocument doc;
  std::string big(5000, 'x');
  doc.embed_file("big.bin", "application/octet-stream", std::string_view(big));
  doc.embed_file("small.txt", "text/plain", std::string_view("hi"));
  add_section(doc, {}, body, {}, {}, {});
  return doc;
}

// The pieces, one after another, are exactly the file `finish` makes, and a
// used font file is referred to where it lies instead of being copied.
TEST(PdfFile, PiecesMakeTheFinishedFileAndReferToTheFontData) {
  const std::string body = "Hello \xCE\xA9 \xE6\x97\xA5 (x)";
  const std::vector<std::uint8_t> whole = sample_document(body).finish("Title");
  PdfFile file;
  sample_document(body).finish_into("Title", file);
  EXPECT_EQ(joined(file), std::string(whole.begin(), whole.end()));
  EXPECT_EQ(file.size(), whole.size());
  EXPECT_EQ(file.bytes(), whole);

  for (std::uint8_t font = 0; font < kEmbeddedFontCount; ++font) {
    const auto data = embedded_font(font).data;
    bool referred = false;
    for (const PdfFile::Piece piece : file.pieces()) referred = referred || piece.data() == data.data();
    EXPECT_TRUE(referred) << "font " << int{font};
  }
}

// A reused file holds only the second document afterwards.
TEST(PdfFile, ReuseForgetsThePreviousDocument) {
  PdfFile file;
  sample_document("first \xCE\xA9").finish_into("One", file);
  const std::vector<std::uint8_t> second = sample_document("second").finish("Two");
  sample_document("second").finish_into("Two", file);
  EXPECT_EQ(file.bytes(), second);
  file.clear();
  EXPECT_EQ(file.size(), 0u);
  EXPECT_TRUE(file.pieces().empty());
}

}  // namespace
}  // namespace vestrim::pdfout
