#pragma once

// For tests: the files a PDF carries, as poppler's pdfdetach reads them.

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/test_lines.h"
#include "lib/test_temp_dir.h"
#include "pdfout/test_support.h"

namespace vestrim::testing {

// The names `pdfdetach -list` gives for the PDF at `pdf`, sorted.
inline std::vector<std::string> embedded_names(const std::filesystem::path& pdf) {
  const auto listed = pdfout::testing::run_tool("pdfdetach -enc UTF-8 -list '" + pdf.string() + "'");
  EXPECT_EQ(listed.status, 0) << listed.output;
  std::vector<std::string> names;
  const std::vector<std::string> lines = lines_of(listed.output);
  for (std::size_t i = 1; i < lines.size(); ++i) names.push_back(lines[i].substr(lines[i].find(": ") + 2));
  std::sort(names.begin(), names.end());
  return names;
}

// Every file of the PDF at `pdf`, saved by `pdfdetach -saveall` into the
// empty folder `folder`: name to bytes.
inline std::map<std::string, std::string> saved_files(const std::filesystem::path& pdf,
                                                      const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const auto saved =
      pdfout::testing::run_tool("pdfdetach -saveall -o '" + folder.string() + "' '" + pdf.string() + "'");
  EXPECT_EQ(saved.status, 0) << saved.output;
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    files[entry.path().filename().string()] = read_file(entry.path());
  }
  return files;
}

}  // namespace vestrim::testing
