#include "cfb/extract.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <string>

#include "cfb/testing/msg_builder.h"

namespace vestrim::cfb {
namespace {

using Blob = std::vector<std::uint8_t>;
using testing::MsgObject;

const std::string kProps = "__properties_version1.0";

Blob counting(std::size_t size) {
  Blob out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i * 7);
  return out;
}

// A source file whose storage "m" holds `streams` (paths below "m").
Blob source_with(std::vector<CfbStream> streams) {
  for (CfbStream& s : streams) s.path.insert(s.path.begin(), "m");
  streams.push_back({{"outside"}, {9}});
  return *build_cfb(streams);
}

Result<Blob> extract(const Blob& source, const CfbPath& path = {"m"}) {
  Result<CfbFile> file = CfbFile::open(source);
  EXPECT_TRUE(file.ok()) << file.error();
  return file->extract_storage(path);
}

TEST(ExtractStorage, PropertyHeaderGrowsFrom24To32Bytes) {
  const Blob header = counting(24);
  Blob with_entries = header;
  const Blob entry = counting(16);
  with_entries.insert(with_entries.end(), entry.begin(), entry.end());
  for (const Blob& props : {header, with_entries}) {
    const Result<Blob> out = extract(source_with({{{kProps}, props}, {{"sub", "x"}, {5}}}));
    ASSERT_TRUE(out.ok()) << out.error();
    const CfbFile file = *CfbFile::open(*out);
    Blob expected = header;
    expected.resize(32, 0);
    expected.insert(expected.end(), props.begin() + 24, props.end());
    EXPECT_EQ(file.read_stream({kProps}), expected);
    EXPECT_EQ(file.read_stream({"sub", "x"}), Blob{5});
    EXPECT_EQ(file.read_stream({"outside"}), std::nullopt);
  }
}

TEST(ExtractStorage, FailsWithItsMessage) {
  const Blob props = counting(24);
  struct Case {
    const char* name;
    std::vector<CfbStream> streams;
    std::string message;
  };
  const Case cases[] = {
      {"property header of 23 bytes", {{{kProps}, counting(23)}}, "embedded MSG properties header is shorter than 24 bytes"},
      {"property stream named in another case", {{{"__Properties_version1.0"}, props}},
       "embedded MSG has no root __properties_version1.0 stream"},
      {"property stream only in a sub-storage", {{{"sub", kProps}, props}},
       "embedded MSG has no root __properties_version1.0 stream"},
      {"two names differing in ASCII case", {{{kProps}, props}, {{"Body"}, {1}}, {{"BODY"}, {2}}},
       "duplicate case-insensitive CFB stream path"},
      {"sharp s and SS after full upper-casing", {{{kProps}, props}, {{"d", "stra\xC3\x9F" "e"}, {1}}, {{"D", "STRASSE"}, {2}}},
       "duplicate case-insensitive CFB stream path"},
      // Names read from a file have at most 31 units; an empty one is the
      // reachable case (a name length field below 4).
      {"empty storage name", {{{kProps}, props}, {{"", "x"}, {1}}}, "CFB name is empty or exceeds 31 UTF-16 units: "},
      {"5 MiB and one byte", {{{kProps}, props}, {{"big"}, Blob(5242880 - 24 + 1, 1)}},
       "embedded CFB exceeds the 5 MiB safe writer limit (DIFAT output is not implemented)"},
      {"name checked before size", {{{kProps}, props}, {{"big"}, Blob(5242880, 1)}, {{""}, {1}}},
       "CFB name is empty or exceeds 31 UTF-16 units: "},
  };
  for (const Case& c : cases) {
    const Result<Blob> out = extract(source_with(c.streams));
    ASSERT_FALSE(out.ok()) << c.name;
    EXPECT_EQ(out.error(), c.message) << c.name;
  }
  EXPECT_EQ(extract(source_with({{{kProps}, props}}), {"m", "Nope", "x"}).error(), "CFB storage not found: m/Nope/x");
}

TEST(ExtractStorage, ExactlyFiveMebibytesPass) {
  const Blob big = counting(5242880 - 24);
  const Result<Blob> out = extract(source_with({{{kProps}, counting(24)}, {{"big"}, big}}));
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(CfbFile::open(*out)->read_stream({"big"}), big);
}

TEST(ExtractStorage, StoragesDifferingInCaseStayTwoNodes) {
  const Result<Blob> out =
      extract(source_with({{{kProps}, counting(24)}, {{"sub", "one"}, {1}}, {{"SUB", "two"}, {2}}}));
  ASSERT_TRUE(out.ok()) << out.error();
  const CfbFile file = *CfbFile::open(*out);
  EXPECT_EQ(file.list_storage({}), (std::vector<CfbChild>{{"SUB", true}, {kProps, false}, {"sub", true}}));
  // Lookup is case-insensitive and takes the first match in walk order.
  EXPECT_TRUE(file.read_stream({"sub", "one"}) || file.read_stream({"sub", "two"}));
}

// A damaged source whose storage holds a stream "x" and a storage "x": the
// copy cannot hold both, so extraction fails instead of writing the
// storage's streams under the stream entry.
TEST(ExtractStorage, StreamAndStorageOfOneNameFail) {
  Blob source = source_with({{{kProps}, counting(24)}, {{"x"}, {1}}, {{"y", "z"}, {2}}});
  const CfbFile file = *CfbFile::open(source);
  const auto y = std::find_if(file.entries.begin(), file.entries.end(), [](auto& e) { return e.name == "y"; });
  const std::size_t directory = 512 * (1 + bytes::le_or<std::uint32_t>(source, 0x30, 0));
  source[directory + 128 * static_cast<std::size_t>(y - file.entries.begin())] = 'x';
  EXPECT_EQ(CfbFile::open(source)->list_storage({"m"}),
            (std::vector<CfbChild>{{kProps, false}, {"x", false}, {"x", true}}));
  const Result<Blob> out = extract(source);
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error(), "CFB path names both a stream and a storage: x");
}

TEST(ExtractStorage, RootStorageAndEmptyStoragesAndDepth) {
  // An empty storage is dropped: plant one by turning its only stream into
  // an entry of type 0, which extraction passes over.
  Blob source = source_with({{{kProps}, counting(24)}, {{"empty", "gone"}, {1}}});
  Result<CfbFile> file = CfbFile::open(source);
  const auto gone = std::find_if(file->entries.begin(), file->entries.end(), [](auto& e) { return e.name == "gone"; });
  const std::size_t directory = 512 * (1 + bytes::le_or<std::uint32_t>(source, 0x30, 0));
  source[directory + 128 * static_cast<std::size_t>(gone - file->entries.begin()) + 0x42] = 0;
  const Result<Blob> out = extract(source);
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(CfbFile::open(*out)->list_storage({}), (std::vector<CfbChild>{{kProps, false}}));

  // The root storage itself: its property stream has a 32-byte header
  // already and grows to 40, as it would from any storage.
  EXPECT_EQ(CfbFile::open(*extract(*build_cfb({{{kProps}, counting(32)}}), {}))->read_stream({kProps})->size(), 40u);

  // 64 storages below the extracted one are fine, 65 are not.
  for (const std::size_t levels : {64u, 65u}) {
    CfbPath deep(levels, "d");
    deep.push_back("s");
    const Result<Blob> nested = extract(source_with({{{kProps}, counting(24)}, {deep, {1}}}));
    EXPECT_EQ(nested.ok(), levels == 64) << levels;
    if (!nested.ok()) {
      EXPECT_EQ(nested.error(), "CFB storage tree exceeds extraction safety limits");
    }
  }
}

// Storages that share their children level by level: a walk that followed
// every path would enter 2^64 storages.
TEST(ExtractStorage, SharedSubtreesDoNotMultiplyTheWalk) {
  std::vector<CfbStream> streams;
  CfbPath path = {"m"};
  for (int level = 0; level < 70; ++level) {
    streams.push_back({path, {}});
    streams.back().path.push_back(kProps);
    path.push_back("a");
  }
  // Each level: storages "a" and "b"; "b" is made to share "a"'s children.
  CfbPath b_path = {"m"};
  std::vector<CfbStream> with_b = streams;
  for (int level = 0; level < 70; ++level) {
    CfbPath b = b_path;
    b.push_back("b");
    b.push_back("x");
    with_b.push_back({b, {1}});
    b_path.push_back("a");
  }
  Blob source = *build_cfb(with_b);
  CfbFile file = *CfbFile::open(source);
  const std::size_t directory = 512 * (1 + bytes::le_or<std::uint32_t>(source, 0x30, 0));
  for (std::size_t i = 0; i < file.entries.size(); ++i) {
    if (file.entries[i].name != "b") continue;
    // Find the sibling "a" and copy its child id into "b".
    for (const CfbDirEntry& e : file.entries) {
      if (e.name == "a" && (e.left == i || e.right == i)) {
        for (int k = 0; k < 4; ++k) source[directory + 128 * i + 0x4C + k] = static_cast<std::uint8_t>(e.child >> (8 * k));
      }
    }
  }
  const Result<Blob> out = extract(source);
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error(), "CFB storage tree exceeds extraction safety limits");
}

// A storage "m" holding a chain of 64 storages with names of 31 letters,
// with `streams` streams at the bottom: a little directory space gives
// every stream a long path.
Blob deep_streams_source(std::size_t streams) {
  std::vector<CfbStream> list = {{{"m", kProps}, counting(24)}};
  CfbPath path = {"m"};
  for (int level = 0; level < 64; ++level) path.push_back(std::string(30, 'd') + static_cast<char>('A' + level % 26));
  for (std::size_t k = 0; k < streams; ++k) {
    list.push_back({path, {}});
    list.back().path.push_back(fmt::format("s{}", k));
  }
  return *build_cfb(list);
}

// Extracting a forged tree must not hold many times the input's size: the
// collected paths count against 16 times the input plus 64 MiB.
TEST(ExtractStorage, WhatIsCollectedStaysWithinItsBudget) {
  const Blob wide = deep_streams_source(16000);  // about 2 MB, some 170 MB of collected paths
  const Result<Blob> refused = extract(wide);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "CFB storage tree exceeds extraction safety limits");

  const Blob narrow = deep_streams_source(1000);
  EXPECT_TRUE(extract(narrow).ok());
}

// One budget across several extractions from one file: each keeps its
// output taken and gives back what it collected; a failed one keeps nothing.
TEST(ExtractStorage, OneBudgetServesSeveralExtractions) {
  const Blob source = source_with({{{kProps}, counting(24)}, {{"x"}, counting(3000)}});
  const CfbFile file = *CfbFile::open(source);
  ExtractBudget budget(10000);
  const Result<Blob> first = file.extract_storage({"m"}, budget);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(budget.left(), 10000 - first->size());
  const Result<Blob> second = file.extract_storage({"m"}, budget);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "CFB storage tree exceeds extraction safety limits");
  EXPECT_EQ(budget.left(), 10000 - first->size());

  EXPECT_EQ(ExtractBudget::for_input(1000).left(), 16000u + 64u * 1024 * 1024);
  EXPECT_EQ(ExtractBudget::for_input(UINT64_MAX / 2).left(), UINT64_MAX);
}

TEST(MsgBuilder, BuildsWhatTheReaderFinds) {
  MsgObject inner;
  inner.text(0x0037, "Inner");
  MsgObject attachment;
  attachment.int32(0x3705, 5).embed(inner);
  MsgObject message;
  message.text(0x0037, "Hello \xE2\x82\xAC").text8(0x1000, "body").time(0x0039, 1234);
  message.recipient(MsgObject{}.text(0x3001, "Ann")).recipient(MsgObject{});
  message.attachment(attachment).attachment(MsgObject{}.binary(0x3701, counting(5000)));
  const Blob bytes = testing::build_msg(message);
  const CfbFile file = *CfbFile::open(bytes);
  EXPECT_EQ(file.read_stream({"__substg1.0_0037001F"}), testing::utf16le("Hello \xE2\x82\xAC"));
  EXPECT_EQ(file.read_stream({"__substg1.0_1000001E"}), (Blob{'b', 'o', 'd', 'y'}));
  const Blob props = *file.read_stream({kProps});
  ASSERT_EQ(props.size(), 32u + 16u);
  EXPECT_EQ(props[8], 2);   // next recipient id
  EXPECT_EQ(props[20], 2);  // attachment count
  EXPECT_EQ(props[32], 0x40);
  EXPECT_EQ(props[34], 0x39);
  EXPECT_EQ(props[40], 0xD2);  // 1234 little-endian
  EXPECT_EQ(file.read_stream({"__recip_version1.0_#00000000", "__substg1.0_3001001F"}), testing::utf16le("Ann"));
  EXPECT_EQ(file.read_stream({"__recip_version1.0_#00000001", kProps})->size(), 8u);
  EXPECT_EQ(file.read_stream({"__attach_version1.0_#00000001", "__substg1.0_37010102"}), counting(5000));
  const CfbPath embedded = {"__attach_version1.0_#00000000", "__substg1.0_3701000D"};
  EXPECT_EQ(file.read_stream({embedded[0], embedded[1], kProps})->size(), 24u);
  // The attached message extracts into a top-level message.
  const Result<Blob> standalone = file.extract_storage(embedded);
  ASSERT_TRUE(standalone.ok()) << standalone.error();
  const CfbFile out = *CfbFile::open(*standalone);
  EXPECT_EQ(out.read_stream({kProps})->size(), 32u);
  EXPECT_EQ(out.read_stream({"__substg1.0_0037001F"}), testing::utf16le("Inner"));
}

}  // namespace
}  // namespace vestrim::cfb
