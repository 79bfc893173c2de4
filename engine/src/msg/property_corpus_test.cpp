// The property layer on real Outlook files, and 8-bit subjects in the
// code pages of East Asian and Cyrillic mail. Expected texts are what
// Python's codecs (cp932, cp950, cp1251) give for the same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cfb/testing/msg_builder.h"
#include "msg/property_stream.h"
#include "msg/string_property.h"

namespace vestrim::msg {
namespace {

namespace fs = std::filesystem;
using cfb::CfbFile;
using Blob = std::vector<std::uint8_t>;
using Kind = FixedValue::Kind;

// The path is relative to the test's working directory, so every corpus test skips rather than
// fails when it does not resolve.
const fs::path kCorpus = "../shared/corpus/msg";
// Limits how deep read_everything goes: storages found at depth 8 are skipped, so a file with
// deeply nested attachments cannot make the recursion run without bound.
constexpr unsigned kMaxDepth = 8;

Blob read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Blob(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Tries 0x3FFD, then 0x3FDE, accepting either an Int or a Long, and falls back to 1252. Unlike
// choose_code_pages, it returns an internet code page as it is, without mapping it to a Windows
// page.
std::uint32_t message_code_page(const std::vector<FixedProperty>& props) {
  for (const std::uint16_t id : {std::uint16_t{0x3FFD}, std::uint16_t{0x3FDE}}) {
    if (const FixedProperty* p = find_fixed(props, id, {Kind::Int, Kind::Long})) {
      if (auto v = p->value.as_int()) return static_cast<std::uint32_t>(*v);
      // find_fixed only accepted Int or Long and as_int gave nothing, so the entry is a Long and
      // dereferencing it here is sound.
      return static_cast<std::uint32_t>(*p->value.as_long());
    }
  }
  return 1252;
}

// The prefix is 12 characters and the id and type are four hex digits each, so length 20. The
// suffixes are the String8 (0x001E) and Unicode (0x001F) types.
bool is_string_stream(const std::string& name) {
  return name.starts_with("__substg1.0_") && name.size() == 20 &&
         (name.ends_with("001E") || name.ends_with("001F"));
}

// Reads every fixed and string property of a storage and of the storages
// below it; returns how many string properties it read.
std::size_t read_everything(const CfbFile& file, const cfb::CfbPath& path, std::size_t header_size,
                            std::uint32_t code_page, unsigned depth) {
  // A storage that cannot be listed gives no children, and the walk simply ends there.
  const std::vector<cfb::CfbChild> children = file.list_storage(path).value_or(std::vector<cfb::CfbChild>{});
  const std::vector<FixedProperty> props = read_fixed_properties(file, path, header_size);
  // Recipient and attachment storages have no code page of their own and keep their parent's.
  // Top-level (32) and embedded (24) message storages choose their own from their fixed
  // properties.
  if (header_size != kRecipientOrAttachmentHeaderSize) code_page = message_code_page(props);
  std::size_t strings = 0;
  for (const cfb::CfbChild& child : children) {
    cfb::CfbPath below = path;
    below.push_back(child.name);
    if (child.is_storage) {
      if (depth >= kMaxDepth) continue;
      // Only the embedded-message storage gets the 24-byte header. Every other sub-storage is read
      // with the 8-byte recipient/attachment header.
      const std::size_t header = child.name == "__substg1.0_3701000D" ? kEmbeddedHeaderSize
                                                                         : kRecipientOrAttachmentHeaderSize;
      strings += read_everything(file, below, header, code_page, depth + 1);
    } else if (is_string_stream(child.name)) {
      // Characters 12 to 15 of the name are the property id in hex; for example,
      // "__substg1.0_0037001F" gives 0x0037.
      const auto id = static_cast<std::uint16_t>(std::stoul(child.name.substr(12, 4), nullptr, 16));
      std::vector<std::string> notes;
      (void)read_string_property(file, path, children, id, code_page, notes);
      ++strings;
    }
  }
  return strings;
}

TEST(PropertyCorpus, EveryStorageOfEveryMessageReads) {
  if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus;
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(kCorpus)) {
    const Blob bytes = read_file(entry.path());
    const Result<CfbFile> file = CfbFile::open(bytes);
    if (!file) continue;  // the damaged file the compound-file reader refuses
    ++files;
    // Starts at the root with the top-level header, 1252 as the starting code page and depth 0.
    // The root's own code page replaces that 1252 before any string is read.
    EXPECT_GT(read_everything(*file, {}, kTopLevelHeaderSize, 1252, 0), 0u) << entry.path();
  }
  // Guards against a corpus directory that exists but holds too few readable files to make the
  // check meaningful.
  EXPECT_GT(files, 10u);
}

TEST(PropertyCorpus, SubjectsAndTheirCodePages) {
  if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus;
  struct Case {
    const char* file;
    std::uint32_t code_page;
    std::string_view subject;
  };
  const Case cases[] = {
      {"poi_ASCII_CP1251_LCID1049.msg", 1251, "Subject автоматически Subject"},  // 8-bit
      {"hh_nonUnicodeMail.msg", 20127, "Non Unicode mail subject"},             // 8-bit
      {"poi_simple_test_msg.msg", 28591, "test message"},                       // 8-bit, trailing NUL
      {"poi_blank.msg", 28591, ""},                                             // 8-bit, a lone NUL
      {"rbm_qwerty_1-orig.msg", 1252, "qwerty"},
      {"bb_tst_unicode.msg", 65001, "Testcase"},
      {"poi_outlook_30_msg.msg", 1252, "IN-SPIRE servers going down for a bit, back up around 8am"},
  };
  for (const Case& c : cases) {
    const Blob bytes = read_file(kCorpus / c.file);
    const Result<CfbFile> file = CfbFile::open(bytes);
    ASSERT_TRUE(file.ok()) << c.file;
    const std::vector<cfb::CfbChild> children = file->list_storage({}).value();
    // The code page comes from the root's own fixed properties, so each case also checks which
    // page the file declares.
    const std::uint32_t code_page = message_code_page(read_fixed_properties(*file, {}, kTopLevelHeaderSize));
    EXPECT_EQ(code_page, c.code_page) << c.file;
    std::vector<std::string> notes;
    // Reads property 0x0037 (Subject) from the root storage.
    EXPECT_EQ(read_string_property(*file, {}, children, 0x0037, code_page, notes), c.subject) << c.file;
    // Any note would mean the string read hit a problem even though the text matched.
    EXPECT_TRUE(notes.empty()) << c.file;
  }
}

TEST(PropertyCorpus, Cyrillic8BitBody) {
  const fs::path path = kCorpus / "poi_ASCII_CP1251_LCID1049.msg";
  if (!fs::exists(path)) GTEST_SKIP() << "no corpus at " << kCorpus;
  const Blob bytes = read_file(path);
  const Result<CfbFile> file = CfbFile::open(bytes);
  ASSERT_TRUE(file.ok());
  const std::vector<cfb::CfbChild> children = file->list_storage({}).value();
  std::vector<std::string> notes;
  // Reads 0x1000 (Body) with 1251 given directly. The check is a prefix because the body text
  // continues past these words.
  EXPECT_TRUE(read_string_property(*file, {}, children, 0x1000, 1251, notes).starts_with("Body автоматически Body"));
  EXPECT_TRUE(notes.empty());
}

// Built messages with 8-bit subjects, read through a real compound file.
TEST(EightBitSubjects, EastAsianAndCyrillicCodePages) {
  struct Case {
    std::uint32_t code_page;
    std::string_view bytes;
    std::string_view subject;
  };
  const Case cases[] = {
      {932, "\x89\xEF\x8B\x63\x82\xCC\x8C\x8F\x81\x46\xB1\xDD\xB9\xB0\xC4\x20\x87\x40",
       "会議の件：ｱﾝｹｰﾄ ①"},
      {950, "\xB7\x7C\xC4\xB3\xB3\x71\xAA\xBE\xA1\x47\xB4\xFA\xB8\xD5", "會議通知：測試"},
      {1251, "Subject \xE0\xE2\xF2\xEE\xEC\xE0\xF2\xE8\xF7\xE5\xF1\xEA\xE8 Subject",
       "Subject автоматически Subject"},
  };
  for (const Case& c : cases) {
    cfb::testing::MsgObject message;
    // Stores the code page as an Int32 fixed property and the subject as raw bytes in an 8-bit
    // (0x001E) string stream.
    message.int32(0x3FFD, static_cast<std::int32_t>(c.code_page)).text8(0x0037, c.bytes);
    const Blob bytes = cfb::testing::build_msg(message);
    const Result<CfbFile> file = CfbFile::open(bytes);
    ASSERT_TRUE(file.ok());
    const std::vector<cfb::CfbChild> children = file->list_storage({}).value();
    const std::uint32_t code_page = message_code_page(read_fixed_properties(*file, {}, kTopLevelHeaderSize));
    std::vector<std::string> notes;
    // The code page read back from the built file is used, so a mismatch in the stored page would
    // also fail here.
    EXPECT_EQ(read_string_property(*file, {}, children, 0x0037, code_page, notes), c.subject) << c.code_page;
    EXPECT_TRUE(notes.empty()) << c.code_page;
  }
}

}  // namespace
}  // namespace vestrim::msg
