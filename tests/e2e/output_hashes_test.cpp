// The PDFs that `vestrim --rescue-run` makes of a fixed set of generated
// mails are byte for byte those listed in output_hashes/sha256.txt. Work on
// speed or memory must keep them so; a change meant to alter the output
// rewrites the list with output_hashes/regenerate.sh.

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "lib/test_temp_dir.h"
#include "program_runner.h"

namespace vestrim {
namespace {

namespace fs = std::filesystem;
using testing::ProgramResult;
using testing::TempDir;
using testing::read_file;
using testing::run_program;

const fs::path kFixture = "tests/e2e/output_hashes";

// "hash  name" lines, as sha256sum writes them, keyed by name.
std::map<std::string, std::string> parse_sums(const std::string& text) {
  std::map<std::string, std::string> sums;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::size_t gap = line.find("  ");
    if (gap == std::string::npos) continue;
    sums[line.substr(gap + 2)] = line.substr(0, gap);
  }
  return sums;
}

TEST(OutputHashes, EveryPdfOfTheFixedMailSetIsUnchanged) {
  const std::map<std::string, std::string> expected = parse_sums(read_file(kFixture / "sha256.txt"));
  ASSERT_FALSE(expected.empty()) << "no hash list; tests run from the source root";

  TempDir out;
  const ProgramResult run = run_program(VESTRIM_PROGRAM, {"--rescue-run", (kFixture / "mail").string(),
                                                          (out / "pdf").string()});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;

  std::map<std::string, std::string> actual;
  for (const auto& entry : fs::directory_iterator(out / "pdf")) {
    const ProgramResult sum = run_program("/usr/bin/sha256sum", {"--", entry.path().string()});
    ASSERT_EQ(sum.exit_code, 0) << sum.err;
    actual[entry.path().filename().string()] = sum.out.substr(0, sum.out.find(' '));
  }
  for (const auto& [name, hash] : expected) {
    const auto it = actual.find(name);
    if (it == actual.end()) {
      ADD_FAILURE() << name << ": not written";
    } else {
      EXPECT_EQ(it->second, hash) << name;
    }
  }
  for (const auto& [name, hash] : actual) {
    EXPECT_TRUE(expected.contains(name)) << name << ": written but not in the list";
  }
}

}  // namespace
}  // namespace vestrim
