#include "cfb/writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "base/byte_reader.h"

namespace vestrim::cfb {
namespace {

using Blob = std::vector<std::uint8_t>;

std::uint32_t header_u32(const Blob& file, std::size_t offset) { return bytes::le_or<std::uint32_t>(file, offset, 0); }

CfbFile open_ok(const Blob& bytes) {
  Result<CfbFile> file = CfbFile::open(bytes);
  EXPECT_TRUE(file.ok()) << file.error();
  return std::move(file).value();
}

const CfbDirEntry& entry_named(const CfbFile& file, std::string_view name) {
  return *std::find_if(file.entries.begin(), file.entries.end(), [&](const CfbDirEntry& e) { return e.name == name; });
}

TEST(BuildCfb, PlacesStreamsByTheirSize) {
  const Blob small(4095, 0x11), large(4096, 0x22);
  const Blob bytes = *build_cfb({{{"small"}, small}, {{"large"}, large}, {{"empty"}, {}}});
  const CfbFile file = open_ok(bytes);
  const CfbDirEntry& s = entry_named(file, "small");
  const CfbDirEntry& l = entry_named(file, "large");
  const CfbDirEntry& e = entry_named(file, "empty");
  EXPECT_EQ(s.start_sector, 0u);  // mini sector 0, 64 mini sectors
  EXPECT_EQ(s.size, 4095u);
  EXPECT_EQ(file.mini_stream.size(), 4096u);
  ASSERT_GE(file.mini_fat.size(), 64u);
  EXPECT_EQ(file.mini_fat[62], 63u);
  EXPECT_EQ(file.mini_fat[63], 0xFFFFFFFEu);
  EXPECT_EQ(l.start_sector, 0u);  // large streams come first: sectors 0-7
  EXPECT_EQ(follow_chain(file.fat, 0).size(), 8u);
  EXPECT_EQ(file.entries[file.root].start_sector, 8u);  // then the mini stream
  EXPECT_EQ(e.start_sector, 0xFFFFFFFEu);
  EXPECT_EQ(e.size, 0u);
  EXPECT_EQ(file.read_stream({"small"}), small);
  EXPECT_EQ(file.read_stream({"large"}), large);
  EXPECT_EQ(file.read_stream({"empty"}), Blob{});
  EXPECT_EQ(bytes.size() % 512, 0u);
}

// The directory's last sector is filled with unused entries: zero but for
// NOSTREAM in the left, right and child fields, as strict readers require.
TEST(BuildCfb, UnusedDirectoryEntriesHoldNoStreamIds) {
  const Blob bytes = *build_cfb({{{"a"}, {1}}});  // root and "a": two of four entries used
  const std::size_t directory = 512 * (1 + std::size_t{header_u32(bytes, 0x30)});
  for (std::size_t k = 2; k < 4; ++k) {
    const std::size_t at = directory + 128 * k;
    Blob expected(128, 0);
    std::fill(expected.begin() + 0x44, expected.begin() + 0x50, 0xFF);
    EXPECT_EQ(Blob(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + 128)),
              expected) << "entry " << k;
  }
}

TEST(BuildCfb, HeaderWithoutSmallStreams) {
  const Blob bytes = *build_cfb({{{"big"}, Blob(5000, 1)}});
  const CfbFile file = open_ok(bytes);
  EXPECT_EQ(file.entries[0].name, "Root Entry");
  EXPECT_EQ(file.entries[0].start_sector, 0xFFFFFFFEu);
  EXPECT_EQ(file.entries[0].size, 0u);
  EXPECT_EQ(header_u32(bytes, 0x3C), 0xFFFFFFFEu);
  EXPECT_EQ(header_u32(bytes, 0x40), 0u);
  EXPECT_EQ(header_u32(bytes, 0x44), 0xFFFFFFFEu);
  EXPECT_EQ(header_u32(bytes, 0x38), 4096u);
  EXPECT_EQ(bytes::le_or<std::uint16_t>(bytes, 0x1A, 0), 3);
}

TEST(BuildCfb, FatSectorsCountThemselves) {
  // One large stream of k sectors, then one directory sector: M = k + 1.
  struct Case {
    std::size_t sectors_before_fat;
    std::uint32_t fat_sectors;
  };
  for (const Case c : {Case{127, 1}, Case{128, 2}, Case{9, 1}}) {
    const Blob bytes = *build_cfb({{{"s"}, Blob((c.sectors_before_fat - 1) * 512, 1)}});
    EXPECT_EQ(header_u32(bytes, 0x2C), c.fat_sectors) << c.sectors_before_fat;
    EXPECT_EQ(header_u32(bytes, 0x4C), c.sectors_before_fat) << c.sectors_before_fat;
    EXPECT_EQ(bytes.size(), 512 * (1 + c.sectors_before_fat + c.fat_sectors)) << c.sectors_before_fat;
    const CfbFile file = open_ok(bytes);
    EXPECT_EQ(file.fat[c.sectors_before_fat], 0xFFFFFFFDu) << c.sectors_before_fat;
  }
}

TEST(BuildCfb, RefusesAFileBeyondTheHeaderDifat) {
  std::vector<CfbStream> streams;
  // 40,000 one-byte streams: 10,001 directory sectors, 5,000 of mini
  // stream and 313 of mini FAT make 15,314 sectors, which need 121 FAT
  // sectors although the data is only 40,000 bytes.
  for (int i = 0; i < 40000; ++i) streams.push_back({{std::to_string(i)}, {1}});
  const Result<Blob> bytes = build_cfb(streams);
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(bytes.error(), "CFB output needs 121 FAT sectors but the header holds only 109 (DIFAT output is not implemented)");
}

TEST(BuildCfb, EmptyPathIsAnError) {
  EXPECT_EQ(build_cfb({{{}, {1}}}).error(), "CFB stream path is empty");
  EXPECT_EQ(add_stream({}, {}, Blob{1}).error(), "CFB stream path is empty");
  const Result<std::vector<CfbStream>> one = add_stream({}, {"a", "b"}, Blob{1, 2});
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one->at(0).path, (CfbPath{"a", "b"}));
  EXPECT_EQ(one->at(0).data, (Blob{1, 2}));
}

// A name that is a stream on one path and a storage on another cannot be
// written: the storage's streams would hang under a stream entry, or two
// siblings would share a name. Names differing in case stay two nodes.
TEST(BuildCfb, StreamAndStorageOfOneNameAreRefused) {
  struct Case {
    const char* name;
    std::vector<CfbStream> streams;
    std::string message;  // empty: the file is built
  };
  const Case cases[] = {
      {"stream first", {{{"x"}, {1}}, {{"x", "y"}, {2}}}, "CFB path names both a stream and a storage: x"},
      {"storage first", {{{"x", "y"}, {2}}, {{"x"}, {1}}}, "CFB path names both a stream and a storage: x"},
      {"deeper", {{{"a", "x"}, {1}}, {{"a", "x", "z", "w"}, {2}}}, "CFB path names both a stream and a storage: a/x"},
      {"empty stream first", {{{"x"}, {}}, {{"x", "y"}, {2}}}, "CFB path names both a stream and a storage: x"},
      {"names differing in case", {{{"X"}, {1}}, {{"x", "y"}, {2}}}, ""},
      {"one storage, two streams", {{{"x", "y"}, {1}}, {{"x", "z"}, {2}}}, ""},
  };
  for (const Case& c : cases) {
    const Result<Blob> bytes = build_cfb(c.streams);
    if (!c.message.empty()) {
      ASSERT_FALSE(bytes.ok()) << c.name;
      EXPECT_EQ(bytes.error(), c.message) << c.name;
      continue;
    }
    ASSERT_TRUE(bytes.ok()) << c.name << ": " << bytes.error();
    const CfbFile file = open_ok(*bytes);
    for (const CfbStream& s : c.streams) EXPECT_EQ(file.read_stream(s.path), s.data) << c.name;
  }
}

TEST(SiblingTree, SmallAThenCapitalS) {
  const Blob bytes = *build_cfb({{{"a"}, {1}}, {{"S"}, {2}}});
  const CfbFile file = open_ok(bytes);
  const CfbDirEntry& root = file.entries[0];
  ASSERT_LT(root.child, file.entries.size());
  const CfbDirEntry& top = file.entries[root.child];
  EXPECT_EQ(top.name, "S");
  EXPECT_EQ(top.color, 1);
  ASSERT_LT(top.left, file.entries.size());
  EXPECT_EQ(file.entries[top.left].name, "a");
  EXPECT_EQ(file.entries[top.left].color, 0);
  EXPECT_EQ(top.right, 0xFFFFFFFFu);
  EXPECT_EQ(root.left, 0xFFFFFFFFu);
  EXPECT_EQ(root.right, 0xFFFFFFFFu);
}

// Walks a written sibling tree: in-order names must ascend in compound-file
// order, no red node has a red child, every path has the same black count.
struct TreeCheck {
  const std::vector<CfbDirEntry>& entries;
  std::vector<std::string> in_order;
  bool red_red = false;

  int black_height(std::uint32_t id, bool parent_red) {
    if (id == 0xFFFFFFFF) return 1;
    const CfbDirEntry& e = entries.at(id);
    const bool red = e.color == 0;
    if (red && parent_red) red_red = true;
    const int left = black_height(e.left, red);
    in_order.push_back(e.name);
    const int right = black_height(e.right, red);
    if (left != right) return -1000;
    return left + (red ? 0 : 1);
  }
};

TEST(SiblingTree, ManyChildrenStayBalancedAndOrdered) {
  std::vector<CfbStream> streams;
  // 300 distinct names of two to four characters, in scrambled order.
  for (int i = 0; i < 300; ++i) streams.push_back({{"n" + std::to_string((i * 7919) % 1000)}, {1}});
  const CfbFile file = open_ok(*build_cfb(streams));
  TreeCheck check{file.entries, {}};
  EXPECT_GT(check.black_height(file.entries[0].child, false), 0);
  EXPECT_FALSE(check.red_red);
  ASSERT_EQ(check.in_order.size(), streams.size());
  for (std::size_t i = 1; i < check.in_order.size(); ++i) {
    const std::string& a = check.in_order[i - 1];
    const std::string& b = check.in_order[i];
    EXPECT_TRUE(a.size() < b.size() || (a.size() == b.size() && a < b)) << a << " before " << b;
  }
}

}  // namespace
}  // namespace vestrim::cfb
