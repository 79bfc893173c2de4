// Checks against an independent reader (python3-olefile) and real files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fmt/format.h>

#include "cfb/cfb_file.h"
#include "cfb/testing/msg_builder.h"
#include "cfb/writer.h"

namespace vestrim::cfb {
namespace {

namespace fs = std::filesystem;
using Blob = std::vector<std::uint8_t>;

// The interpreter is called by absolute path, so a missing or non-executable python3 at this
// location makes olefile_available false and the olefile tests skip.
constexpr const char* kPython = "/usr/bin/python3";
// Relative to the working directory the test runs in; when no directory is there, the corpus tests
// skip.
const fs::path kCorpus = "../shared/corpus/msg";

// One line per storage ("D path") and stream ("S path size hex"), sorted.
constexpr const char* kDumpScript = R"(
import sys, olefile
ole = olefile.OleFileIO(sys.argv[1])
lines = []
for entry in ole.listdir(streams=True, storages=True):
    path = '/'.join(entry)
    if ole.get_type(entry) == olefile.STGTY_STORAGE:
        lines.append('D ' + path)
    else:
        data = ole.openstream(entry).read()
        lines.append('S %s %d %s' % (path, len(data), data.hex()))
sys.stdout.write('\n'.join(sorted(lines)))
)";

// True only if the interpreter is executable and importing olefile exits with status 0; the
// import's stderr is discarded.
bool olefile_available() {
  return access(kPython, X_OK) == 0 && std::system(fmt::format("{} -c 'import olefile' 2>/dev/null", kPython).c_str()) == 0;
}

// Splits on '\n' and drops the separators, so "a\nb" gives {"a", "b"}. A trailing newline adds no
// empty last line, and empty text gives an empty vector. This matters because the dump script
// joins its lines without a final newline.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> olefile_dump(const fs::path& file) {
  // The script file name carries the process id, so test processes running at once do not
  // overwrite each other's script.
  const fs::path script = fs::temp_directory_path() / fmt::format("vestrim_cfb_dump_{}.py", getpid());
  std::ofstream(script) << kDumpScript;
  std::string out;
  // The file path is single-quoted for the shell. If popen fails, `out` stays empty and the dump
  // is an empty vector, which never equals our_dump's output for a file that has entries.
  if (FILE* pipe = popen(fmt::format("{} {} '{}'", kPython, script.string(), file.string()).c_str(), "r")) {
    char buffer[65536];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  // The script is removed even when the run produced nothing.
  fs::remove(script);
  return split_lines(out);
}

// Produces the same "D path" and "S path size hex" lines as kDumpScript, joining names with '/'
// below the root, so the two sorted vectors compare line by line.
void dump_storage(const CfbFile& file, std::size_t storage, const std::string& prefix, unsigned depth,
                  std::vector<std::string>& lines) {
  // Stops recursion 64 levels below the root, so a directory whose child links loop cannot recurse
  // without end.
  if (depth > 64) return;
  for (const std::uint32_t id : child_indices(file.entries, storage)) {
    const CfbDirEntry& e = file.entries[id];
    const std::string path = prefix.empty() ? e.name : prefix + "/" + e.name;
    // Types 1 and 2 are kTypeStorage and kTypeStream; any other type adds no line.
    if (e.entry_type == 1) {
      lines.push_back("D " + path);
      dump_storage(file, id, path, depth + 1, lines);
    } else if (e.entry_type == 2) {
      const Blob data = file.read_entry_data(e);
      std::string hex;
      for (const std::uint8_t b : data) hex += fmt::format("{:02x}", b);
      lines.push_back(fmt::format("S {} {} {}", path, data.size(), hex));
    }
  }
}

std::vector<std::string> our_dump(const Blob& bytes) {
  const Result<CfbFile> file = CfbFile::open(bytes);
  // A file that fails to open yields one "error: ..." line. That line never matches olefile's
  // dump, so the comparison fails and shows the reader's message.
  if (!file) return {"error: " + file.error()};
  std::vector<std::string> lines;
  dump_storage(*file, file->root, "", 0, lines);
  std::sort(lines.begin(), lines.end());
  return lines;
}

fs::path write_temp(const Blob& bytes, const std::string& name) {
  // The name is prefixed with the process id, as in olefile_dump.
  const fs::path path = fs::temp_directory_path() / fmt::format("vestrim_cfb_{}_{}", getpid(), name);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

Blob read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Blob(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Byte i is (seed + 31 * i) mod 256. For seed 1 this gives 1, 32, 63, .... Because 31 is odd, the
// sequence repeats only every 256 bytes, so a misplaced sector shows up in the hex.
Blob pattern(std::size_t size, std::uint8_t seed) {
  Blob out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 31);
  return out;
}

TEST(OlefileAgrees, OnFilesTheWriterBuilds) {
  if (!olefile_available()) GTEST_SKIP() << "python3-olefile is not installed";
  // Sizes sit on either side of 4096 bytes, the standard mini stream cutoff, and of 64 bytes, the
  // mini sector size. The 9000-byte stream spans several regular sectors. The names cover an empty
  // stream, nested storages, a multi-byte UTF-8 name and mixed-case siblings.
  const std::vector<CfbStream> streams = {
      {{"small"}, pattern(4095, 1)},
      {{"large"}, pattern(4096, 2)},
      {{"empty"}, {}},
      {{"Sub", "inner"}, pattern(65, 3)},
      {{"Sub", "Deeper", "x"}, pattern(9000, 4)},
      {{"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"}, pattern(10, 5)},
      {{"sub2", "a"}, pattern(1, 6)},
      {{"sub2", "B"}, pattern(64, 7)},
      {{"sub2", "c"}, pattern(700, 8)},
  };
  const Blob bytes = *build_cfb(streams);
  const fs::path path = write_temp(bytes, "built.cfb");
  const std::vector<std::string> theirs = olefile_dump(path);
  fs::remove(path);
  // The first check is that olefile and this reader agree. The second check is that both match the
  // input streams.
  EXPECT_EQ(theirs, our_dump(bytes));
  // And both hold exactly what was written.
  std::vector<std::string> expected = {"D Sub", "D Sub/Deeper", "D sub2"};
  for (const CfbStream& s : streams) {
    std::string hex;
    for (const std::uint8_t b : s.data) hex += fmt::format("{:02x}", b);
    expected.push_back(fmt::format("S {} {} {}", fmt::join(s.path, "/"), s.data.size(), hex));
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(theirs, expected);
}

TEST(OlefileAgrees, OnAnExtractedMessage) {
  if (!olefile_available()) GTEST_SKIP() << "python3-olefile is not installed";
  testing::MsgObject inner;
  // The inner message has a 5000-byte binary stream and its own attachment, so the extracted file
  // holds a nested storage and streams above the cutoff.
  inner.text(0x0037, "Inner subject").binary(0x1009, pattern(5000, 9));
  inner.attachment(testing::MsgObject{}.binary(0x3701, pattern(300, 1)).text(0x3707, "a.txt"));
  testing::MsgObject message;
  message.text(0x0037, "Outer").attachment(testing::MsgObject{}.int32(0x3705, 5).embed(inner));
  const Blob source = testing::build_msg(message);
  const Result<Blob> extracted =
      CfbFile::open(source)->extract_storage({"__attach_version1.0_#00000000", "__substg1.0_3701000D"});
  ASSERT_TRUE(extracted.ok()) << extracted.error();
  const fs::path path = write_temp(*extracted, "extracted.msg");
  const std::vector<std::string> theirs = olefile_dump(path);
  fs::remove(path);
  EXPECT_EQ(theirs, our_dump(*extracted));
  // The inner message's attachment must appear as a top-level storage of the extracted file.
  EXPECT_NE(std::find(theirs.begin(), theirs.end(), "D __attach_version1.0_#00000000"), theirs.end());
}

TEST(OlefileAgrees, OnTheCorpus) {
  if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus;
  if (!olefile_available()) GTEST_SKIP() << "python3-olefile is not installed";
  for (const auto& entry : fs::directory_iterator(kCorpus)) {
    EXPECT_EQ(olefile_dump(entry.path()), our_dump(read_file(entry.path()))) << entry.path();
  }
}

// Every corpus file opens (or fails with one of the reader's messages), and
// every attached message in it extracts into a file the reader opens again.
TEST(Corpus, EveryMsgOpensAndItsAttachedMessagesExtract) {
  if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus;
  std::size_t opened = 0, extracted = 0;
  for (const auto& entry : fs::directory_iterator(kCorpus)) {
    const Blob bytes = read_file(entry.path());
    const Result<CfbFile> file = CfbFile::open(bytes);
    if (!file) {
      // A file that fails to open must fail with one of the reader's own messages, not some other
      // error.
      EXPECT_TRUE(file.error().starts_with("CFB") || file.error().find("OLE2/CFB") != std::string::npos) << file.error();
      continue;
    }
    ++opened;
    const std::optional<std::vector<CfbChild>> root = file->list_storage({});
    ASSERT_TRUE(root.has_value()) << entry.path();
    for (const CfbChild& child : *root) {
      if (!child.is_storage || !child.name.starts_with("__attach_version1.0_#")) continue;
      const CfbPath path = {child.name, "__substg1.0_3701000D"};
      // Attachments without an attached-message storage are skipped.
      if (!file->list_storage(path)) continue;
      const Result<Blob> copy = file->extract_storage(path);
      ASSERT_TRUE(copy.ok()) << entry.path() << ": " << copy.error();
      EXPECT_TRUE(CfbFile::open(*copy).ok()) << entry.path();
      ++extracted;
    }
  }
  // Both counts must be positive, so an empty corpus, or one with no attached messages, fails
  // instead of passing vacuously.
  EXPECT_GT(opened, 0u);
  EXPECT_GT(extracted, 0u);
}

}  // namespace
}  // namespace vestrim::cfb
