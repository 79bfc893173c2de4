#include <unistd.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lib/output_name.h"
#include "lib/test_temp_dir.h"
#include "lib/write_pdf.h"

namespace vestrim::lib {
namespace {

using testing::TempDir;
using testing::read_file;
using testing::write_file;

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(PdfBaseName, FollowsSenderSubjectDateRules) {
  struct Row {
    const char* what;
    std::string from, subject, date, expected;
  };
  const std::vector<Row> rows = {
      {"worked example", "Example Sender <sender@example.com>", "Re: Q3 plan/draft",
       "Tue, 3 Mar 2020 10:00:00 +0000", "Example Sender - Re_ Q3 plan_draft - Tue_ 3 Mar 2020"},
      {"address only keeps @ and dots", "<only.me@example.com>", "Hi", "Mon, 2 Mar 2020",
       "only.me@example.com - Hi - Mon_ 2 Mar 2020"},
      {"quoted display name, comma replaced", "\"Doe, Jane\" <jane@x.org>", "S", "D", "Doe_ Jane - S - D"},
      {"no angle bracket: trimmed and unquoted", "  \"Plain Name\"  ", "S", "D", "Plain Name - S - D"},
      {"all empty", "", "", "", "- _no subject_ -"},
      {"subject of spaces stays", "a", "   ", "d", "a -     - d"},
      {"empty date ends in space hyphen", "a", "b", "", "a - b -"},
      {"date split at any white space", "a", "b", "Tue,\t 3\r\n Mar\u00a02020 10:00 +0000", "a - b - Tue_ 3 Mar 2020"},
      {"emoji is one low line each", "a", "Hi \U0001F600\U0001F600", "d", "a - Hi __ - d"},
      {"other scripts and digits kept", "Νίκος <n@x.gr>", "Отчёт ٣ 你好", "d", "Νίκος - Отчёт ٣ 你好 - d"},
      {"controls and quotes replaced", "a", "x\ty\"z'|*?", "d", "a - x_y_z____ - d"},
      {"empty name in brackets", "<>", "S", "D", "- S - D"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(pdf_base_name(row.from, row.subject, row.date), row.expected) << row.what;
  }
}

TEST(PdfBaseName, CutsAt120CharactersNotBytes) {
  EXPECT_EQ(pdf_base_name("a", repeat("x", 200), "d"), "a - " + repeat("x", 116));
  EXPECT_EQ(pdf_base_name("a", repeat("é", 200), "d"), "a - " + repeat("é", 112));  // 228 bytes
  // 120 characters of three bytes each would pass what a file name can hold:
  // the cut comes at the last whole character within 228 bytes.
  const std::string cjk = pdf_base_name("a", repeat("你", 200), "d");
  EXPECT_EQ(cjk, "a - " + repeat("你", 74));
  // The cut comes after the trim, so the name may end in a space.
  EXPECT_EQ(pdf_base_name("a", repeat("x", 115) + "  y", "d"), "a - " + repeat("x", 115) + " ");
}

TEST(SanitizeFileName, KeepsCharacterCount) {
  EXPECT_EQ(sanitize_file_name("a/b:c\\d\x01 e-f_g.h@i"), "a_b_c_d_ e-f_g.h@i");
  EXPECT_EQ(sanitize_file_name("\xff\xfe"), "__");  // each ill-formed byte reads as one U+FFFD
  EXPECT_EQ(sanitize_file_name("Ⅻ²"), "Ⅻ²");        // Nl and No are kept
}

class WritePdf : public ::testing::Test {
 protected:
  TempDir dir;
  PdfWriter writer{dir.path()};
  const std::vector<std::uint8_t> pdf{'%', 'P', 'D', 'F'};

  Result<std::string> write(PdfWriter& with) {
    return write_pdf(with, "Ann <a@x.org>", "Hi", "Mon, 2 Mar 2020", pdf);
  }
  Result<std::string> write() { return write(writer); }
};

TEST_F(WritePdf, WritesUnderThePlainName) {
  Result<std::string> name = write();
  ASSERT_TRUE(name) << name.error();
  EXPECT_EQ(*name, "Ann - Hi - Mon_ 2 Mar 2020.pdf");
  EXPECT_EQ(writer.written, 1u);
  EXPECT_EQ(read_file(dir / *name), "%PDF");
}

TEST_F(WritePdf, NumbersPastExistingEntriesAndReusesGaps) {
  write_file(dir / "Ann - Hi - Mon_ 2 Mar 2020.pdf", "first");
  std::filesystem::create_directory(dir / "Ann - Hi - Mon_ 2 Mar 2020 (2).pdf");
  PdfWriter first_call{dir.path()};
  Result<std::string> third = write(first_call);
  ASSERT_TRUE(third) << third.error();
  EXPECT_EQ(*third, "Ann - Hi - Mon_ 2 Mar 2020 (3).pdf");
  EXPECT_EQ(read_file(dir / "Ann - Hi - Mon_ 2 Mar 2020.pdf"), "first");

  std::filesystem::remove(dir / "Ann - Hi - Mon_ 2 Mar 2020.pdf");
  PdfWriter second_call{dir.path()};
  Result<std::string> plain = write(second_call);
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(*plain, "Ann - Hi - Mon_ 2 Mar 2020.pdf");
  EXPECT_EQ(first_call.written + second_call.written, 2u);
}

// Within one call the k-th PDF of a name starts after the numbers already
// seen taken, instead of probing all of them again (a mailbox of thousands of
// alike messages would otherwise take quadratic time): every write through
// one writer does, with nothing more to pass. A fresh writer starts at the
// plain name again and so reuses gaps.
TEST_F(WritePdf, OneWriterRemembersTheNumbersItHasSeenTaken) {
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    Result<std::string> name = write();
    ASSERT_TRUE(name) << name.error();
    names.push_back(*name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Ann - Hi - Mon_ 2 Mar 2020.pdf", "Ann - Hi - Mon_ 2 Mar 2020 (2).pdf",
                                             "Ann - Hi - Mon_ 2 Mar 2020 (3).pdf"}));
  std::filesystem::remove(dir / "Ann - Hi - Mon_ 2 Mar 2020.pdf");
  Result<std::string> same_call = write();
  ASSERT_TRUE(same_call) << same_call.error();
  EXPECT_EQ(*same_call, "Ann - Hi - Mon_ 2 Mar 2020 (4).pdf");
  PdfWriter next{dir.path()};
  Result<std::string> next_call = write(next);
  ASSERT_TRUE(next_call) << next_call.error();
  EXPECT_EQ(*next_call, "Ann - Hi - Mon_ 2 Mar 2020.pdf");
  EXPECT_EQ(writer.written + next.written, 5u);
}

// A link planted at the chosen name (as another program could do between a
// check and a write) is neither followed nor replaced.
TEST_F(WritePdf, NeverWritesThroughALinkCreatedAtTheName) {
  TempDir elsewhere;
  const auto target = elsewhere / "victim";
  ASSERT_EQ(::symlink(target.c_str(), (dir / "Ann - Hi - Mon_ 2 Mar 2020.pdf").c_str()), 0);
  Result<std::string> name = write();
  ASSERT_TRUE(name) << name.error();
  EXPECT_EQ(*name, "Ann - Hi - Mon_ 2 Mar 2020 (2).pdf");
  EXPECT_FALSE(std::filesystem::exists(target));
}

// A file given as ranges is written in order whatever their number: more
// than one gathered write takes (IOV_MAX), empty ones among them.
TEST_F(WritePdf, RangesAreWrittenInOrderBeyondOneGatheredWrite) {
  std::string expected;
  std::vector<std::string> chunks;
  for (int i = 0; i < 3000; ++i) chunks.push_back(i % 7 == 0 ? std::string() : fmt::format("<{}>", i));
  std::vector<std::span<const std::uint8_t>> ranges;
  for (const std::string& chunk : chunks) {
    expected += chunk;
    ranges.emplace_back(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size());
  }
  Result<std::string> name = write_pdf(writer, "Ann", "Hi", "", ByteSpans(ranges));
  ASSERT_TRUE(name) << name.error();
  EXPECT_EQ(read_file(dir / *name), expected);
  Result<std::string> empty = write_pdf(writer, "Ann", "Empty", "", ByteSpans());
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(read_file(dir / *empty), "");
}

TEST_F(WritePdf, LongSubjectOfThreeByteCharactersStillMakesAFileTheFileSystemTakes) {
  // 116 kept characters would be 348 bytes, past the 255 a file name may
  // hold: the write failed and stopped the run. The base name is cut within
  // 228 bytes instead, and numbered names fit as well.
  const std::string subject = repeat("你", 130);
  const std::string base = "a - " + repeat("你", 74);
  for (const std::string& expected : {base + ".pdf", base + " (2).pdf"}) {
    Result<std::string> name = write_pdf(writer, "a", subject, "d", pdf);
    ASSERT_TRUE(name) << name.error();
    EXPECT_EQ(*name, expected);
    EXPECT_EQ(read_file(dir / *name), "%PDF");
  }
  EXPECT_EQ(writer.written, 2u);
}

TEST_F(WritePdf, MissingFolderIsACannotWriteError) {
  PdfWriter gone{dir / "gone"};
  Result<std::string> name = write_pdf(gone, "", "", "", pdf);
  ASSERT_FALSE(name);
  EXPECT_EQ(name.error(), (dir / "gone" / "- _no subject_ -.pdf").string() +
                              ": cannot write the PDF: No such file or directory");
}

}  // namespace
}  // namespace vestrim::lib
