/*
 * Tests CfbFile against compound files built byte by byte: RawCfb writes header fields, FAT
 * entries, directory entries and sector contents at raw offsets, and one_stream_file gives the
 * common base of a root with one stream "s". The cases pin the order and text of open's refusals,
 * the sector count taken from the length, how the sector shift sets both sector size and size
 * width, chains cut or zero-filled where damaged, the choice between mini stream and regular
 * sectors, name decoding, case-insensitive look-up and sorted listing, and the DIFAT walk with its
 * FAT cap. lookup_file builds its file through build_cfb instead.
 */
#include "cfb/cfb_file.h"

#include <sys/mman.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <string>

#include "cfb/testing/raw_cfb.h"
#include "cfb/writer.h"

namespace vestrim::cfb {
namespace {

using testing::RawCfb;
using Blob = std::vector<std::uint8_t>;

Blob filled(std::size_t size, std::uint8_t v) { return Blob(size, v); }

// Root (entry 0) with one child stream "s" (entry 1) read from regular
// sectors: the mini stream cutoff is 0, so no mini stream is involved.
RawCfb one_stream_file(std::uint16_t shift, std::uint32_t start, std::uint64_t size, std::size_t sectors = 4) {
  RawCfb raw(shift, sectors);
  raw.u32(0x38, 0);
  raw.set_entry(0, {.name = "Root Entry", .type = 5, .child = 1});
  raw.set_entry(1, {.name = "s", .type = 2, .start = start, .size = size});
  return raw;
}

// Each case damages a fresh copy of the same base file, and the list follows the order of open's
// checks, so each message shows the first check that fails.
TEST(CfbOpen, RefusesInOrderWithItsMessage) {
  struct Case {
    const char* name;
    std::function<void(Blob&)> damage;
    std::string message;
  };
  // "no FAT id" blanks the one header DIFAT entry, so fat_sector_list finds no sector; 1024 + 0x42
  // is the type byte of entry 0 in directory sector 1, which turns the root into a storage; a
  // directory at sector 40 lies past the file, so its entries read as defaults with type 0 and no
  // root is found.
  const Case cases[] = {
      {"7 bytes", [](Blob& b) { b.resize(7); }, "missing OLE2/CFB signature"},
      {"wrong signature", [](Blob& b) { b[7] = 0; }, "missing OLE2/CFB signature"},
      {"511 bytes", [](Blob& b) { b.resize(511); }, "file is shorter than a full OLE2/CFB header"},
      {"sector shift 10", [](Blob& b) { b[0x1E] = 10; }, "unsupported CFB sector shift 10 (expected 9 or 12)"},
      {"shift checked before mini shift", [](Blob& b) { b[0x1E] = 0; b[0x20] = 5; },
       "unsupported CFB sector shift 0 (expected 9 or 12)"},
      {"mini sector shift 7", [](Blob& b) { b[0x20] = 7; }, "unsupported CFB mini sector shift 7 (expected 6)"},
      {"no FAT id", [](Blob& b) { b[0x4C] = b[0x4D] = b[0x4E] = b[0x4F] = 0xFF; }, "CFB container has no readable FAT"},
      {"directory start is end of chain", [](Blob& b) { b[0x30] = 0xFE; b[0x31] = b[0x32] = b[0x33] = 0xFF; },
       "CFB directory chain is unreadable"},
      {"no root entry", [](Blob& b) { b[1024 + 0x42] = 1; }, "CFB directory has no root entry"},
      {"directory past the end", [](Blob& b) { b[0x30] = 40; }, "CFB directory has no root entry"},
  };
  for (const Case& c : cases) {
    Blob bytes = one_stream_file(9, 2, 10).bytes;
    c.damage(bytes);
    const Result<CfbFile> file = CfbFile::open(bytes);
    ASSERT_FALSE(file.ok()) << c.name;
    EXPECT_EQ(file.error(), c.message) << c.name;
  }
}

// A file is only ever mapped, never written, past its first page: the reader
// must refuse it from its length alone.
TEST(CfbOpen, SectorCountComesFromTheLength) {
  // The first size is the largest count open accepts and the second is one past it, so the two
  // cases sit on either side of the limit.
  for (const std::size_t sectors : {std::size_t{0x400000}, std::size_t{0x400001}}) {
    // One 512-byte header sector plus `sectors` more; open's (size - s + s - 1) / s then gives
    // back exactly `sectors`.
    const std::size_t length = (sectors + 1) * 512;
    void* map = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    const RawCfb raw = one_stream_file(9, 2, 10);
    std::copy(raw.bytes.begin(), raw.bytes.end(), static_cast<std::uint8_t*>(map));
    const Result<CfbFile> file = CfbFile::open(Bytes(static_cast<const std::uint8_t*>(map), length));
    if (sectors > 0x400000) {
      ASSERT_FALSE(file.ok());
      EXPECT_EQ(file.error(), "CFB container declares an implausible sector count");
    } else {
      ASSERT_TRUE(file.ok()) << file.error();
      // The FAT cap max(N, 1) + S/4 is far larger here, so the size shows the FAT comes from its
      // one listed sector of 512 / 4 entries.
      EXPECT_EQ(file->fat.size(), 128u);  // one FAT sector listed
    }
    munmap(map, length);
  }
}

TEST(CfbOpen, SectorShiftSetsTheSectorSizeAndTheWidthOfTheSize) {
  // High 32 bits 1, low 32 bits 16: ignored with 512-byte sectors (version 3
  // leaves them undefined), read whole with 4096-byte sectors.
  const std::uint64_t forged = (std::uint64_t{1} << 32) | 16;
  {
    // With shift 9 only the low 32 bits of the size count, so the stream is 16 bytes from its
    // one-sector chain.
    RawCfb raw = one_stream_file(9, 2, forged);
    raw.set_fat(2, 0xFFFFFFFE);
    raw.fill(raw.sector_offset(2), 512, 0xAB);
    const Result<CfbFile> file = CfbFile::open(raw.bytes);
    ASSERT_TRUE(file.ok()) << file.error();
    EXPECT_EQ(file->sector_size, 512u);
    EXPECT_EQ(file->entries[1].size, 16u);
    EXPECT_EQ(file->read_stream({"s"}), filled(16, 0xAB));
  }
  {
    // With shift 12 the full 64-bit size 2^32 + 16 is kept, and the read is bounded by the one
    // 4096-byte sector of its chain instead.
    RawCfb raw = one_stream_file(12, 2, forged);
    raw.u16(0x1A, 3);  // the major version is not compared with the shift
    raw.set_fat(2, 0xFFFFFFFE);
    raw.fill(raw.sector_offset(2), 4096, 0xCD);
    const Result<CfbFile> file = CfbFile::open(raw.bytes);
    ASSERT_TRUE(file.ok()) << file.error();
    EXPECT_EQ(file->sector_size, 4096u);
    // 4096 / 128 gives 32 entries in the single directory sector.
    EXPECT_EQ(file->entries.size(), 32u);  // one directory sector of 32 entries
    EXPECT_EQ(file->entries[1].size, 4294967312u);
    EXPECT_EQ(file->read_stream({"s"}), filled(4096, 0xCD));  // bounded by the one-sector chain
  }
}

TEST(CfbRead, DamagedChainsAreCutOrZeroFilled) {
  struct Case {
    const char* name;
    std::function<void(RawCfb&)> chain;
    std::uint64_t size;
    Blob expected;
  };
  // 512 bytes of `a` followed by 512 of `b`: sectors 2 and 3 read in order.
  auto two_sectors = [](std::uint8_t a, std::uint8_t b) {
    Blob out = filled(512, a);
    out.resize(1024, b);
    return out;
  };
  // The cycle yields 2 then 3 once each, so 5120 wanted bytes shrink to the 1024 the chain holds;
  // an id beyond the FAT stays in the chain and reads as zeros because the file ends well before
  // it; a zero size follows no sectors at all.
  const Case cases[] = {
      {"cycle A-B-A reads A and B once", [](RawCfb& r) { r.set_fat(2, 3); r.set_fat(3, 2); }, 10 * 512,
       two_sectors(0x22, 0x33)},
      {"size beyond the chain gives its capacity", [](RawCfb& r) { r.set_fat(2, 0xFFFFFFFE); }, 5000, filled(512, 0x22)},
      {"read straddling two sectors", [](RawCfb& r) { r.set_fat(2, 3); r.set_fat(3, 0xFFFFFFFE); }, 600,
       [&] { Blob b = two_sectors(0x22, 0x33); b.resize(600); return b; }()},
      {"sector past the end reads zeros", [](RawCfb& r) { r.set_fat(2, 9); r.set_fat(9, 0xFFFFFFFE); }, 1024,
       two_sectors(0x22, 0)},
      {"id outside the FAT ends the chain after it", [](RawCfb& r) { r.set_fat(2, 0x00FFFFFF); }, 2048,
       two_sectors(0x22, 0)},
      {"free marker ends the chain", [](RawCfb& r) { r.set_fat(2, 0xFFFFFFFF); }, 1024, filled(512, 0x22)},
      {"zero size", [](RawCfb& r) { r.set_fat(2, 0xFFFFFFFE); }, 0, Blob{}},
  };
  for (const Case& c : cases) {
    RawCfb raw = one_stream_file(9, 2, c.size);
    raw.fill(raw.sector_offset(2), 512, 0x22);
    raw.fill(raw.sector_offset(3), 512, 0x33);
    c.chain(raw);
    const Result<CfbFile> file = CfbFile::open(raw.bytes);
    ASSERT_TRUE(file.ok()) << c.name << ": " << file.error();
    EXPECT_EQ(file->read_stream({"s"}), c.expected) << c.name;
  }
  // A file cut in the middle of a sector: the rest of it reads as zeros.
  RawCfb raw = one_stream_file(9, 2, 512);
  raw.set_fat(2, 0xFFFFFFFE);
  raw.fill(raw.sector_offset(2), 512, 0x22);
  // The file keeps only 100 bytes of sector 2; the length still gives 3 sectors, so the header
  // checks pass and append_zero_filled pads the missing 412 bytes.
  raw.bytes.resize(raw.sector_offset(2) + 100);
  const Result<CfbFile> file = CfbFile::open(raw.bytes);
  ASSERT_TRUE(file.ok()) << file.error();
  Blob expected = filled(100, 0x22);
  expected.resize(512, 0);
  EXPECT_EQ(file->read_stream({"s"}), expected);
}

// follow_chain stops on the first repeated id (0, 1, 2, then 1 again) and keeps an id too large
// for the table but takes no step from it, as 4 then 7 shows.
TEST(CfbRead, FollowChainNeverRepeatsAndKeepsAnIdOutsideTheTable) {
  const std::vector<std::uint32_t> table = {1, 2, 1, 0xFFFFFFFE, 7};
  EXPECT_EQ(follow_chain(table, 0), (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(follow_chain(table, 4), (std::vector<std::uint32_t>{4, 7}));
  EXPECT_EQ(follow_chain(table, 3), (std::vector<std::uint32_t>{3}));
  EXPECT_TRUE(follow_chain(table, 0xFFFFFFFA).empty());
  // A reader stops once it has the sectors its size can fill.
  EXPECT_EQ(follow_chain(table, 0, 2), (std::vector<std::uint32_t>{0, 1}));
  EXPECT_TRUE(follow_chain(table, 0, 0).empty());
  EXPECT_EQ(follow_chain(table, 0, 9), (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(CfbRead, SmallStreamsComeFromTheMiniStreamUnlessTheCutoffIsZero) {
  // The root's stream (sector 2) is the mini stream; mini FAT in sector 3.
  auto make = [](std::uint32_t cutoff) {
    // Five sectors: 1 holds the directory, 2 the mini stream, 3 the mini FAT, 4 the data of "big".
    RawCfb raw(9, 5);
    raw.u32(0x38, cutoff);
    raw.u32(0x3C, 3);
    raw.set_fat(2, 0xFFFFFFFE);
    raw.set_fat(3, 0xFFFFFFFE);
    raw.set_fat(4, 0xFFFFFFFE);
    // The mini FAT starts all free, then mini sector 1 points on to 2, which ends the chain.
    raw.fill(raw.sector_offset(3), 512, 0xFF);
    raw.u32(raw.sector_offset(3) + 4, 2);  // mini chain 1 -> 2
    raw.u32(raw.sector_offset(3) + 8, 0xFFFFFFFE);
    // Byte i of the mini stream is i / 64, so each 64-byte mini sector k is filled with the value
    // k.
    for (std::size_t i = 0; i < 512; ++i) raw.u8(raw.sector_offset(2) + i, static_cast<std::uint8_t>(i / 64));
    raw.fill(raw.sector_offset(4), 512, 0x44);
    raw.set_entry(0, {.name = "Root Entry", .type = 5, .child = 1, .start = 2, .size = 512});
    // Start 1 names mini sector 1 in the mini stream, or regular sector 1
    // (the directory) through the FAT; start 4 is only a regular sector.
    raw.set_entry(1, {.name = "mini", .type = 2, .right = 2, .start = 1, .size = 100});
    raw.set_entry(2, {.name = "big", .type = 2, .start = 4, .size = 100});
    return raw;
  };
  const RawCfb normal = make(4096);
  const Result<CfbFile> a = CfbFile::open(normal.bytes);
  ASSERT_TRUE(a.ok()) << a.error();
  Blob expected = filled(64, 1);
  expected.resize(100, 2);
  // Mini sectors 1 and 2 give 64 bytes of 1 and then 36 of 2 for the 100-byte stream.
  EXPECT_EQ(a->read_stream({"mini"}), expected);
  EXPECT_EQ(a->mini_stream.size(), 512u);

  const RawCfb zero = make(0);
  const Result<CfbFile> b = CfbFile::open(zero.bytes);
  ASSERT_TRUE(b.ok()) << b.error();
  EXPECT_EQ(b->read_stream({"big"}), filled(100, 0x44));
  const Blob via_fat = *b->read_stream({"mini"});
  // With a cutoff of 0 the same start 1 is followed through the FAT, so the stream reads the first
  // 100 bytes of the directory sector at offset 1024.
  EXPECT_EQ(via_fat, Blob(zero.bytes.begin() + 1024, zero.bytes.begin() + 1124));
}

TEST(CfbDirectory, NameLengthsAndSurrogates) {
  struct Case {
    const char* name;
    std::uint16_t length;
    std::vector<std::uint16_t> units;
    std::string expected;
  };
  const std::vector<std::uint16_t> forty(40, 'x');
  // The length counts bytes including the terminating NUL, so length / 2 - 1 units are taken, at
  // most 31: 7 gives 3 - 1 = 2 units, 66 and 0xFFFF both stop at 31; unpaired surrogates become
  // U+FFFD and a pair becomes one four-byte character.
  const Case cases[] = {
      {"length 2 is empty", 2, {'a', 'b'}, ""},
      {"length 3 is empty", 3, {'a', 'b'}, ""},
      {"length 4 is one unit", 4, {'a', 'b'}, "a"},
      {"odd length rounds down", 7, {'a', 'b', 'c'}, "ab"},
      {"length 64 is 31 units", 64, forty, std::string(31, 'x')},
      {"length 66 is 31 units", 66, forty, std::string(31, 'x')},
      {"length 0xFFFF is 31 units", 0xFFFF, forty, std::string(31, 'x')},
      {"interior NUL kept", 8, {'a', 0, 'b'}, std::string("a\0b", 3)},
      {"unpaired high surrogate", 6, {0xD800, 'a'}, "\xEF\xBF\xBD" "a"},
      {"unpaired low surrogate", 6, {0xDC00, 'a'}, "\xEF\xBF\xBD" "a"},
      {"high surrogate last", 4, {0xD83D}, "\xEF\xBF\xBD"},
      {"surrogate pair", 6, {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    RawCfb raw = one_stream_file(9, 2, 0);
    const std::size_t z = raw.entry_offset(1);
    // Clearing the 64-byte name field first keeps the previous name from leaking into units past
    // the written ones.
    raw.fill(z, 64, 0);
    // At most 32 UTF-16 units fit in the field, which is why forty units are cut to 32.
    for (std::size_t i = 0; i < c.units.size() && i < 32; ++i) raw.u16(z + 2 * i, c.units[i]);
    raw.u16(z + 0x40, c.length);
    const Result<CfbFile> file = CfbFile::open(raw.bytes);
    ASSERT_TRUE(file.ok()) << c.name;
    EXPECT_EQ(file->entries[1].name, c.expected) << c.name;
  }
}

TEST(CfbDirectory, FieldsPastTheEndTakeDefaults) {
  RawCfb raw = one_stream_file(9, 2, 77);
  // Entry 1 keeps its name and child id but loses its start sector and size, and entries 2 and 3
  // lie wholly past the end, so every field takes its default.
  raw.bytes.resize(raw.entry_offset(1) + 0x50);  // cut inside entry 1 after its child id
  const Result<CfbFile> file = CfbFile::open(raw.bytes);
  ASSERT_TRUE(file.ok()) << file.error();
  ASSERT_EQ(file->entries.size(), 4u);
  EXPECT_EQ(file->entries[1].name, "s");
  EXPECT_EQ(file->entries[1].start_sector, 0xFFFFFFFEu);
  EXPECT_EQ(file->entries[1].size, 0u);
  EXPECT_EQ(file->entries[2].name, "");
  EXPECT_EQ(file->entries[2].entry_type, 0);
  EXPECT_EQ(file->entries[2].color, 1);
  EXPECT_EQ(file->entries[2].child, 0xFFFFFFFFu);
}

// Built with the writer: a storage "Sub" holding "inner", and root streams.
Blob lookup_file() {
  const Blob one = {1};
  std::vector<CfbStream> streams;
  // The stream "Sub" and the storage "SUB" coexist because look-up keys start with the entry type
  // byte.
  for (const char* name : {"b", "B", "ab", "abc", "\xC3\xA9t\xC3\xA9", "Sub"}) streams.push_back({{name}, one});
  streams.push_back({{"SUB", "inner"}, {7, 8}});
  return *build_cfb(streams);
}

TEST(CfbLookup, PathsMatchAsciiCaseInsensitively) {
  const Blob bytes = lookup_file();
  const Result<CfbFile> file = CfbFile::open(bytes);
  ASSERT_TRUE(file.ok()) << file.error();
  struct Case {
    CfbPath path;
    std::optional<Blob> expected;
  };
  // A one-name path asks for a stream, so "sub" reaches the stream "Sub"; a two-name path needs
  // "sub" to be a storage, so it reaches "SUB"; the empty path names the root, which read_stream
  // refuses.
  const Case cases[] = {
      {{"sub", "INNER"}, Blob{7, 8}},
      {{"AbC"}, Blob{1}},
      {{"\xC3\x89T\xC3\x89"}, std::nullopt},  // non-ASCII letters are not folded
      {{"\xC3\xA9t\xC3\xA9"}, Blob{1}},
      {{"ab", "x"}, std::nullopt},            // a stream in the middle of a path
      {{"sub"}, Blob{1}},                     // the stream "Sub", not the storage
      {{}, std::nullopt},
      {{"missing"}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& n : c.path) label += "/" + n;
    EXPECT_EQ(file->read_stream(c.path), c.expected) << label;
  }
}

TEST(CfbLookup, ListingIsSortedByNameBytes) {
  const Blob bytes = lookup_file();
  const Result<CfbFile> file = CfbFile::open(bytes);
  ASSERT_TRUE(file.ok()) << file.error();
  // Byte order puts upper case before lower case ('U' before 'u'), "ab" before "abc", and the
  // two-byte é after every ASCII letter.
  const std::vector<CfbChild> expected = {{"B", false},   {"SUB", true},  {"Sub", false},
                                          {"ab", false},  {"abc", false}, {"b", false},
                                          {"\xC3\xA9t\xC3\xA9", false}};
  EXPECT_EQ(file->list_storage({}), expected);
  EXPECT_EQ(file->list_storage({"sub"}), (std::vector<CfbChild>{{"inner", false}}));
  // "ab" is a stream, so listing it finds no storage.
  EXPECT_EQ(file->list_storage({"ab"}), std::nullopt);
  EXPECT_EQ(file->list_storage({"nope"}), std::nullopt);
}

TEST(CfbLookup, EqualNamesListStreamBeforeStorageAndKeepEveryType) {
  RawCfb raw = one_stream_file(9, 2, 0);
  raw.set_entry(0, {.name = "Root Entry", .type = 5, .child = 1});
  raw.set_entry(1, {.name = "x", .type = 1, .left = 2, .right = 3});
  raw.set_entry(2, {.name = "x", .type = 2});
  // Entry 3 has type 0 and points back to entry 1, so the walk must stop on the repeat; it is
  // still listed, as a non-storage.
  raw.set_entry(3, {.name = "odd", .type = 0, .right = 1});  // loops back to entry 1
  const Result<CfbFile> file = CfbFile::open(raw.bytes);
  ASSERT_TRUE(file.ok()) << file.error();
  EXPECT_EQ(file->list_storage({}), (std::vector<CfbChild>{{"odd", false}, {"x", false}, {"x", true}}));
  EXPECT_EQ(file->list_storage({"x"}), std::vector<CfbChild>{});  // a storage without children
  // Walk order is node, right, left, so entry 3 comes before entry 2 and the revisit of entry 1 is
  // dropped.
  EXPECT_EQ(child_indices(file->entries, 0), (std::vector<std::uint32_t>{1, 3, 2}));
}

// Among children whose names match, a look-up takes the first of the
// wanted type in walk order (node, right subtree, left subtree), the first
// time and every time after.
TEST(CfbLookup, FirstMatchInWalkOrder) {
  RawCfb raw = one_stream_file(9, 2, 0);
  raw.set_entry(0, {.name = "Root Entry", .type = 5, .child = 1});
  raw.set_entry(1, {.name = "x", .type = 1, .left = 2, .right = 3});
  raw.set_entry(2, {.name = "X", .type = 2, .start = 2, .size = 1});
  raw.set_entry(3, {.name = "x", .type = 2, .start = 3, .size = 1, });
  raw.set_fat(2, 0xFFFFFFFE);
  raw.set_fat(3, 0xFFFFFFFE);
  raw.u8(raw.sector_offset(2), 0xA);
  raw.u8(raw.sector_offset(3), 0xB);
  const Result<CfbFile> file = CfbFile::open(raw.bytes);
  ASSERT_TRUE(file.ok()) << file.error();
  for (int round = 0; round < 2; ++round) {
    // Both streams match "x" without case; entry 3 comes before entry 2 in walk order and wins,
    // and the second round, served from the cached index, must agree.
    EXPECT_EQ(file->read_stream({"X"}), Blob{0xB}) << round;
    // "X" as a storage reaches entry 1, which has no children.
    EXPECT_EQ(file->list_storage({"X"}), std::vector<CfbChild>{}) << round;
  }
}

// A storage of 60,000 streams, in a file with 4096-byte sectors: the
// directory fills sectors 1 to 1876 and a second FAT sector, 1877, covers
// the sectors past the first one's 1024.
Blob wide_storage_file(std::uint32_t children) {
  // 60,000 children plus the root and storage make 60,002 entries, 1876 sectors of 32 entries
  // each.
  const std::uint32_t entries = children + 2;
  const std::uint32_t directory_sectors = (entries + 31) / 32;
  const std::uint32_t second_fat = directory_sectors + 1;
  RawCfb raw(12, second_fat + 1);
  raw.u32(0x2C, 2);
  // The second header DIFAT entry lists the extra FAT sector; filling it with 0xFF leaves its
  // entries free.
  raw.u32(0x4C + 4, second_fat);
  raw.fill(raw.sector_offset(second_fat), 4096, 0xFF);
  const auto set_fat = [&](std::uint32_t index, std::uint32_t value) {
    // The first FAT sector covers sectors 0 to 1023 (4096 / 4 entries); higher ids go to the
    // second FAT sector at index - 1024.
    if (index < 1024) raw.set_fat(index, value);
    else raw.u32(raw.sector_offset(second_fat) + 4 * std::size_t{index - 1024}, value);
  };
  // The directory chain runs 1, 2, …, 1876 and ends there.
  for (std::uint32_t s = 1; s < directory_sectors; ++s) set_fat(s, s + 1);
  set_fat(directory_sectors, 0xFFFFFFFE);
  set_fat(second_fat, 0xFFFFFFFD);
  raw.set_entry(0, {.name = "Root Entry", .type = 5, .child = 1});
  raw.set_entry(1, {.name = "s", .type = 1, .child = 2});
  for (std::uint32_t k = 0; k < children; ++k) {
    const std::string name = fmt::format("c{:05}", k);
    // Each child's only link is its right sibling, so the children form a chain 60,000 deep.
    raw.set_entry(k + 2, {.name = name, .type = 2, .right = k + 1 < children ? k + 3 : 0xFFFFFFFF});
  }
  return raw.bytes;
}

TEST(CfbLookup, ReadsEveryChildOfAWideStorage) {
  const Blob bytes = wide_storage_file(60000);
  const Result<CfbFile> file = CfbFile::open(bytes);
  ASSERT_TRUE(file.ok()) << file.error();
  const std::optional<std::vector<CfbChild>> children = file->list_storage({"s"});
  ASSERT_TRUE(children);
  ASSERT_EQ(children->size(), 60000u);
  std::size_t found = 0;
  // The upper-case "S" still finds the storage, and its child index is built once, so 60,000
  // look-ups do not each walk the whole chain.
  for (const CfbChild& child : *children) found += file->read_stream({"S", child.name}).has_value() ? 1 : 0;
  EXPECT_EQ(found, 60000u);
}

TEST(CfbLookup, RootNeedNotBeTheFirstEntry) {
  RawCfb raw = one_stream_file(9, 2, 0);
  // open finds the root by its type, not its position, so entry 0, a storage, is passed over.
  raw.set_entry(0, {.name = "decoy", .type = 1, .child = 2});
  raw.set_entry(1, {.name = "Root Entry", .type = 5, .child = 3});
  raw.set_entry(2, {.name = "wrong", .type = 2});
  raw.set_entry(3, {.name = "right", .type = 2});
  const Result<CfbFile> file = CfbFile::open(raw.bytes);
  ASSERT_TRUE(file.ok()) << file.error();
  EXPECT_EQ(file->root, 1u);
  EXPECT_EQ(file->list_storage({}), (std::vector<CfbChild>{{"right", false}}));
}

}  // namespace
}  // namespace vestrim::cfb

namespace vestrim::cfb {
namespace {

TEST(CfbOpen, DifatChainIsWalkedOnceAndTheFatIsCapped) {
  RawCfb raw = one_stream_file(9, 2, 0, 5);
  // Header DIFAT lists sector 0 five times, with a free entry in between;
  // DIFAT sector 4 lists it again and names itself as the next DIFAT sector.
  for (std::size_t k : {0, 1, 3, 4, 5}) raw.u32(0x4C + 4 * k, 0);
  raw.u32(0x44, 4);
  raw.fill(raw.sector_offset(4), 512, 0xFF);
  raw.u32(raw.sector_offset(4), 0);
  // The last four bytes of DIFAT sector 4 name sector 4 again, so the visited set ends the DIFAT
  // walk after one pass.
  raw.u32(raw.sector_offset(4) + 508, 4);
  raw.set_fat(4, 0xFFFFFFFC);
  const Result<CfbFile> file = CfbFile::open(raw.bytes);
  ASSERT_TRUE(file.ok()) << file.error();
  // The length gives N = 5, so read_table stops at 5 + 128 entries: 128 from the first listed copy
  // of sector 0 and 5 from the second.
  EXPECT_EQ(file->fat.size(), 5u + 128u);  // max(N, 1) + S/4
  EXPECT_EQ(file->fat[128], 0xFFFFFFFDu);  // the second copy of sector 0 starts over
}

}  // namespace
}  // namespace vestrim::cfb
