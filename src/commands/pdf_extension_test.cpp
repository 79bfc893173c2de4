/*
 * Checks ensure_pdf_extension against a table of inputs and the exact string each must become,
 * covering letter case, other or longer extensions, paths with no final name, trailing separators,
 * "." components and bytes outside ASCII.
 */
#include "commands/pdf_extension.h"

#include <string>

#include <gtest/gtest.h>

namespace vestrim::app {
namespace {

TEST(EnsurePdfExtension, AppendsPdfUnlessTheFinalNameEndsInIt) {
  struct Row {
    std::string path;
    std::string expected;
  };
  // Paths without a final name only gain the suffix, so ".." becomes "...pdf" and "/" becomes
  // "/.pdf", while "out.pdf/." stays because the "." is skipped and "out.pdf" counts.
  const Row rows[] = {
      {"report", "report.pdf"},
      {"/home/ada/report", "/home/ada/report.pdf"},
      {"report.pdf", "report.pdf"},
      {"Report.PDF", "Report.PDF"},
      {"/home/ada/Mail.Pdf", "/home/ada/Mail.Pdf"},
      {"report.pdf.txt", "report.pdf.txt.pdf"},
      {"report.txt", "report.txt.pdf"},
      {"report.pdfx", "report.pdfx.pdf"},
      {".pdf", ".pdf"},
      {"dir/.pdf", "dir/.pdf"},
      {"pdf", "pdf.pdf"},
      {"", ".pdf"},
      {"/", "/.pdf"},
      {"//", "//.pdf"},
      {"..", "...pdf"},
      {"dir/..", "dir/...pdf"},
      {".", "..pdf"},
      {"dir.pdf/", "dir.pdf/"},  // trailing separators are not part of the name
      {"dir.pdf//", "dir.pdf//"},
      {"dir/name/", "dir/name/.pdf"},
      {"dir.pdf/name", "dir.pdf/name.pdf"},
      {"out.pdf/.", "out.pdf/."},  // "." is the folder itself, not a name
      {"caf\xC3\xA9.PDF", "caf\xC3\xA9.PDF"},
      {"bad\xFF.pdf", "bad\xFF.pdf"},
      {"bad.pd\xFF", "bad.pd\xFF.pdf"},
      {"r\xC3\xA9sum\xC3\xA9", "r\xC3\xA9sum\xC3\xA9.pdf"},
  };
  // Each failure prints the input path, so a broken row can be found without counting through the
  // table.
  for (const Row& row : rows) EXPECT_EQ(ensure_pdf_extension(row.path), row.expected) << "path: " << row.path;
}

}  // namespace
}  // namespace vestrim::app
