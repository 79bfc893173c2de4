#pragma once

// For the end-to-end tests: running `vestrim --rescue-run` and judging the
// PDFs it writes with qpdf and pdftotext.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/test_temp_dir.h"
#include "program_runner.h"

namespace vestrim::e2e {

namespace fs = std::filesystem;
using testing::ProgramResult;
using testing::run_program;

inline const std::string kProgram = VESTRIM_PROGRAM;
inline const std::string kCompoundFileSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

inline ProgramResult vestrim(const std::vector<std::string>& args) { return run_program(kProgram, args); }

inline ProgramResult rescue(const fs::path& input, const fs::path& out) {
  return vestrim({"--rescue-run", input.string(), out.string()});
}

inline std::string find_tool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (::access((fs::path(dir) / name).c_str(), X_OK) == 0) return (fs::path(dir) / name).string();
  }
  return {};
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The SUMMARY line with its time and rate blanked out.
inline std::string summary_shape(const std::string& line) {
  static const std::regex time(R"( in \d+\.\d{3} s \(\d+\.\d msg/s\);)");
  return std::regex_replace(line, time, " in T s (R msg/s);");
}

inline std::vector<fs::path> pdfs_in(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(dir)) out.push_back(entry.path());
  std::sort(out.begin(), out.end());
  return out;
}

// qpdf's warnings about picture data that does not decode: a broken JPEG in a
// mail is placed as it came, so only the picture is damaged, not the file.
inline bool only_picture_data_warnings(const std::string& report) {
  for (const auto& line : lines_of(report)) {
    if (line.starts_with("WARNING: ") && line.find("error decoding stream data") == std::string::npos &&
        line.find("stream will be re-processed without filtering") == std::string::npos) {
      return false;
    }
  }
  return true;
}

// Every file in `dir` is a PDF that qpdf finds sound; returns their text.
// `broken_pictures_allowed`: for mails from the wild, whose pictures may be damaged.
inline std::string check_pdfs(const fs::path& dir, bool broken_pictures_allowed = false) {
  const std::string qpdf = find_tool("qpdf");
  const std::string pdftotext = find_tool("pdftotext");
  std::string text;
  for (const auto& pdf : pdfs_in(dir)) {
    if (!qpdf.empty()) {
      const ProgramResult check = run_program(qpdf, {"--check", pdf.string()});
      const bool tolerated =
          broken_pictures_allowed && check.exit_code == 3 && only_picture_data_warnings(check.out + check.err);
      if (!tolerated) {
        EXPECT_EQ(check.exit_code, 0) << pdf << "\n" << check.out << check.err;
      }
    }
    if (!pdftotext.empty()) {
      const ProgramResult extract = run_program(pdftotext, {"-enc", "UTF-8", pdf.string(), "-"});
      EXPECT_EQ(extract.exit_code, 0) << pdf << extract.err;
      text += extract.out;
    }
  }
  return text;
}

// A scratch folder with an input folder `in` and an output path `out`.
class RescueRun : public ::testing::Test {
 protected:
  testing::TempDir tmp;
  fs::path in = tmp / "in";
  fs::path out = tmp / "out";
  void SetUp() override { fs::create_directory(in); }
};

}  // namespace vestrim::e2e
