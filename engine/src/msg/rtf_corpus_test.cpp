// Every compressed-RTF stream of the shared corpus goes through the decoder
// and the text scanners: the raw streams in rtf/ and the RTF bodies of the
// Outlook messages in msg/, at any depth.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/test_corpus.h"
#include "cfb/cfb_file.h"
#include "msg/compressed_rtf.h"
#include "msg/rtf_text.h"

namespace vestrim::msg {
namespace {

namespace fs = std::filesystem;

using corpus::files_in;
using corpus::kCorpus;
using corpus::read_file_bytes;

constexpr std::string_view kRtfStream = "__substg1.0_10090102";

std::string text_of(const std::vector<std::uint8_t>& data) { return std::string(data.begin(), data.end()); }

std::uint32_t raw_size_of(const std::vector<std::uint8_t>& stream) {
  return bytes::le_or<std::uint32_t>(stream, 4, 0);
}

// The streams broken on purpose, with the failure they must give.
const std::map<std::string, std::string> kBrokenOnPurpose = {
    {"crtf_bad_type.bin", "unknown compression type 0x44434241"},
};

TEST(RtfCorpus, EveryRawStreamDecodes) {
  if (!fs::is_directory(kCorpus / "rtf")) GTEST_SKIP() << "no corpus at " << kCorpus;
  std::size_t decoded = 0;
  for (const fs::path& path : files_in(kCorpus / "rtf")) {
    const std::string name = path.filename().string();
    const std::vector<std::uint8_t> stream = read_file_bytes(path);
    const auto rtf = decompress_rtf(stream);
    if (const auto broken = kBrokenOnPurpose.find(name); broken != kBrokenOnPurpose.end()) {
      ASSERT_FALSE(rtf.ok()) << name;
      EXPECT_EQ(rtf.error(), broken->second) << name;
      continue;
    }
    ASSERT_TRUE(rtf.ok()) << name << ": " << rtf.error();
    // Whole streams decode to exactly RAWSIZE bytes of RTF.
    EXPECT_EQ(rtf->size(), raw_size_of(stream)) << name;
    EXPECT_TRUE(text_of(*rtf).starts_with("{\\rtf1")) << name;
    const RtfBody body = rtf_to_text(*rtf);
    EXPECT_FALSE(body.body.empty()) << name;
    ++decoded;
  }
  EXPECT_GT(decoded, 0u);
}

TEST(RtfCorpus, KnownStreams) {
  if (!fs::is_directory(kCorpus / "rtf")) GTEST_SKIP() << "no corpus at " << kCorpus;
  struct Known {
    std::string_view file;
    std::string_view rtf;
    std::string_view text;
  };
  // The first is the worked example of [MS-OXRTFCP].
  const Known known[] = {
      {"crtf_hello_lzfu.bin", "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n", "hello world"},
      {"crtf_mela_test.bin", "{\\rtf1\\ansi\\ansicpg1252\\pard test}", "test"},
  };
  for (const Known& k : known) {
    const fs::path path = kCorpus / "rtf" / k.file;
    if (!fs::exists(path)) continue;
    const auto rtf = decompress_rtf(read_file_bytes(path));
    ASSERT_TRUE(rtf.ok()) << k.file;
    EXPECT_EQ(text_of(*rtf), k.rtf) << k.file;
    EXPECT_EQ(rtf_to_text(*rtf).body, k.text) << k.file;
  }

  // Native rich text with raw Windows-1252 bytes besides its escapes.
  const fs::path rich = kCorpus / "rtf" / "sic_RtfSampleEmail_rtf.bin";
  if (fs::exists(rich)) {
    const auto rtf = decompress_rtf(read_file_bytes(rich));
    ASSERT_TRUE(rtf.ok());
    const std::string text = rtf_to_text(*rtf).body;
    EXPECT_TRUE(text.starts_with("BOOK ONE: 1805\n")) << text.substr(0, 100);
    EXPECT_NE(text.find("\u201CWell, Prince, so Genoa"), std::string::npos);
    EXPECT_NE(text.find("Anna P\u00E1vlovna\nSch\u00E9rer"), std::string::npos);
    EXPECT_NE(text.find("if you don\u2019t tell me"), std::string::npos);
    EXPECT_EQ(text.find("\uFFFD"), std::string::npos);
  }
}

// HTML in RTF of a Japanese Outlook: its escapes are code page 932, the
// document's ("\ansicpg932"), and pairs of them one character each.
TEST(RtfCorpus, EscapesInTheDocumentsCodePage) {
  const fs::path path = kCorpus / "rtf" / "hh_msgInMsg_rtf.bin";
  if (!fs::exists(path)) GTEST_SKIP() << path << " is absent";
  const auto rtf = decompress_rtf(read_file_bytes(path));
  ASSERT_TRUE(rtf.ok());
  const RtfBody body = rtf_to_text(*rtf);
  ASSERT_TRUE(body.body_html.has_value());
  EXPECT_NE(body.body_html->find("font-family:\"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF\""), std::string::npos);
  EXPECT_NE(body.body_html->find("\u6A19\u6E96\u306E\u8868"), std::string::npos);  // "Table Normal"
  EXPECT_EQ(body.body_html->find("\uFFFD"), std::string::npos);
  EXPECT_NE(body.body.find("I have attachments!"), std::string::npos);
}

// Collects the compressed-RTF streams of a message storage and of the
// storages below it (attached messages).
void collect_rtf_streams(const cfb::CfbFile& file, const cfb::CfbPath& path,
                         std::vector<std::vector<std::uint8_t>>& streams, int depth) {
  if (depth > 8) return;
  const auto children = file.list_storage(path);
  if (!children) return;
  for (const cfb::CfbChild& child : *children) {
    cfb::CfbPath child_path = path;
    child_path.push_back(child.name);
    if (child.is_storage) {
      // The named-property map holds streams of the same names that are no
      // properties of a message.
      if (child.name == "__nameid_version1.0") continue;
      collect_rtf_streams(file, child_path, streams, depth + 1);
    } else if (child.name == kRtfStream) {
      if (auto data = file.read_stream(child_path)) streams.push_back(std::move(*data));
    }
  }
}

TEST(RtfCorpus, EveryMessageRtfBodyDecodes) {
  if (!fs::is_directory(kCorpus / "msg")) GTEST_SKIP() << "no corpus at " << kCorpus;
  std::size_t bodies = 0;
  for (const fs::path& path : files_in(kCorpus / "msg")) {
    const std::vector<std::uint8_t> bytes = read_file_bytes(path);
    const auto file = cfb::CfbFile::open(bytes);
    if (!file.ok()) continue;  // the damaged file of the corpus
    std::vector<std::vector<std::uint8_t>> streams;
    collect_rtf_streams(*file, {}, streams, 0);
    for (const auto& stream : streams) {
      const auto rtf = decompress_rtf(stream);
      ASSERT_TRUE(rtf.ok()) << path << ": " << rtf.error();
      EXPECT_EQ(rtf->size(), raw_size_of(stream)) << path;
      const RtfBody body = rtf_to_text(*rtf);
      EXPECT_EQ(body.body_html.has_value(), body.body_source == "rtf-html") << path;
      ++bodies;
    }
  }
  EXPECT_GT(bodies, 0u);
}

}  // namespace
}  // namespace vestrim::msg
