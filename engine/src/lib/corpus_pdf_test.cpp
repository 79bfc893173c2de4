// Every public test message in the shared corpus, converted as a run would:
// none loses its text, and no text runs past the page's right margin. Some
// must show given text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "lib/render_eml.h"
#include "mime/entity_walk.h"
#include "pdfout/layout.h"
#include "pdfout/pdf_document.h"
#include "pdfout/test_support.h"

namespace vestrim::lib {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = "../shared/corpus/eml";
constexpr double kRightMargin = 595.28 - 48.0;

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

// Whether the message holds a plain or HTML text part with anything but
// white space in it.
bool has_text(const mime::MimeMessage& message) {
  return std::any_of(message.parts.begin(), message.parts.end(), [](const mime::MimePart& part) {
    if (part.content_type != "text/plain" && part.content_type != "text/html") return false;
    return !is_blank(std::string_view(reinterpret_cast<const char*>(part.data.data()), part.data.size()));
  });
}

struct RenderedPdf {
  Section section;
  fs::path pdf;  // in the scratch folder
};

// The PDF that a run makes of the mail file `file`, whose bytes are `bytes`.
RenderedPdf render_to_scratch(const std::vector<std::uint8_t>& bytes, const fs::path& file) {
  pdfout::PdfDocument doc;
  const Section section = render_eml(bytes, doc);
  pdfout::add_section(doc, section);
  const fs::path pdf = pdfout::testing::write_scratch(file.filename().string() + ".pdf",
                                                      std::move(doc).finish(section.subject));
  return {section, pdf};
}

TEST(CorpusPdf, NoTextLostAndNoneOffThePage) {
  if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus;
  if (!pdfout::testing::have_tool("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(kCorpus)) {
    if (entry.is_regular_file() && entry.path().extension() == ".eml") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    const std::vector<std::uint8_t> bytes = read_bytes(file);
    const RenderedPdf rendered = render_to_scratch(bytes, file);
    if (has_text(mime::parse_message(bytes))) {
      EXPECT_FALSE(is_blank(rendered.section.body)) << file.filename() << ": empty body";
    }
    const double edge = pdfout::testing::rightmost_word_edge(rendered.pdf);
    EXPECT_GE(edge, 0.0) << file.filename() << ": pdftotext found no text";
    EXPECT_LE(edge, kRightMargin + 0.01) << file.filename() << ": text runs past the right margin";
  }
  pdfout::testing::remove_scratch();
}

// Words the PDF of a corpus message must show, as pdftotext reads them back.
struct ShownText {
  std::string_view file;
  std::vector<std::string_view> words;
};

// Mail in the charsets of East Asia shows its words as Python's email module
// reads them (shift_jis as cp932, euc-kr as cp949), ISO-2022-JP as Windows
// reads it (with the NEC extensions), and no charset is left unrecognised.
// An HTML body shows the characters its references name.
TEST(CorpusPdf, MessagesShowTheirWords) {
  if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus;
  if (!pdfout::testing::have_tool("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
  const ShownText cases[] = {
      {"rm_japanese_shift_jis.eml", {"あいうえお", "このメールはテスト用のメールです。", "今後ともよろしくお願い申し上げます！"}},
      {"rm_raw_email_euc_kr.eml", {"Subject: NOTE: 한국말로 하는 것", "대부분의 마찬가지로, 우리는 하나님을 믿습니다."}},
      {"rm_example14_iso2022jp.eml", {"テストテスト", "Hello"}},
      {"php_issue116_iso2022jp.eml", {"от 28.09.2016", "toto"}},
      // "Gr&uuml;&szlig;e", "Stra&szlig;e" in an HTML body.
      {"mp_spam.eml", {"Freundliche Gr\u00FC\u00DFe", "Stra\u00DFe"}},
  };
  for (const ShownText& c : cases) {
    const fs::path file = kCorpus / c.file;
    const RenderedPdf rendered = render_to_scratch(read_bytes(file), file);
    for (const std::string& note : rendered.section.notes) {
      EXPECT_EQ(note.find("not recognised"), std::string::npos) << c.file << ": " << note;
    }
    const std::string text =
        pdfout::testing::run_tool("pdftotext -enc UTF-8 '" + rendered.pdf.string() + "' -").output;
    for (const std::string_view word : c.words) {
      EXPECT_NE(text.find(word), std::string::npos) << c.file << ": no '" << word << "' in\n" << text;
    }
    if (c.file == "php_issue116_iso2022jp.eml") {
      // The page's fonts have no glyph of its "№": pdftotext reads a "?" there.
      EXPECT_EQ(rendered.section.subject, "\u0416\u0414\u211641 \u043E\u0442 28.09.2016");
    }
  }
  pdfout::testing::remove_scratch();
}

}  // namespace
}  // namespace vestrim::lib
