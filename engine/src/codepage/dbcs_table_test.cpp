/*
 * Tests the double-byte code page tables and decoder against known shapes. page_shapes lists each
 * page's lead-byte groups with their trail ranges, and its expected entry count. The first tests
 * compare those with dbcs_source and build_dbcs_table. small_source builds a six-entry page so
 * that the expected offsets, units and decoded text can be traced by hand. The last test decodes
 * every pair of every page through the cached dbcs_table.
 */
#include "codepage/dbcs_table.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "codepage/code_page_tables.h"

namespace vestrim::codepage {
namespace {

// Formats each byte as a space and two hex digits for failure messages, so "\x81\x40" gives " 81
// 40".
std::string hex_of(std::string_view bytes) {
  std::string hex;
  for (const char c : bytes) hex += fmt::format(" {:02X}", static_cast<std::uint8_t>(c));
  return hex;
}

// A run of lead bytes sharing one trail range.
struct LeadGroup {
  // Inclusive range of lead bytes that share the trail range lo..hi, also inclusive.
  std::uint8_t first_lead;
  std::uint8_t last_lead;
  std::uint8_t lo;
  std::uint8_t hi;
};

// One page's expected shape: number only labels failures, and row_entries is the sum of hi - lo +
// 1 over every lead in groups.
struct PageShape {
  DbcsPage page;
  int number;
  std::size_t row_entries;
  std::vector<LeadGroup> groups;
};

// The published Windows tables give these ranges and totals.
const std::vector<PageShape>& page_shapes() {
  // Built once on first call; both the range test and the exhaustive decode test walk it.
  static const std::vector<PageShape> shapes = {
      {DbcsPage::k932, 932, 9813,
       {{0x81, 0x81, 0x40, 0xFC}, {0x82, 0x82, 0x4F, 0xF1}, {0x83, 0x83, 0x40, 0xD6},
        {0x84, 0x84, 0x40, 0xBE}, {0x87, 0x87, 0x40, 0x9C}, {0x88, 0x88, 0x9F, 0xFC},
        {0x89, 0x9F, 0x40, 0xFC}, {0xE0, 0xE9, 0x40, 0xFC}, {0xEA, 0xEA, 0x40, 0xA4},
        {0xED, 0xEE, 0x40, 0xFC}, {0xF0, 0xFB, 0x40, 0xFC}, {0xFC, 0xFC, 0x40, 0x4B}}},
      {DbcsPage::k936, 936, 22000,
       {{0x81, 0xA0, 0x40, 0xFE}, {0xA1, 0xA1, 0xA1, 0xFE}, {0xA2, 0xA2, 0xA1, 0xFC},
        {0xA3, 0xA3, 0xA1, 0xFE}, {0xA4, 0xA4, 0xA1, 0xF3}, {0xA5, 0xA5, 0xA1, 0xF6},
        {0xA6, 0xA6, 0xA1, 0xF5}, {0xA7, 0xA7, 0xA1, 0xF1}, {0xA8, 0xA8, 0x40, 0xE9},
        {0xA9, 0xA9, 0x40, 0xEF}, {0xAA, 0xAF, 0x40, 0xA0}, {0xB0, 0xD6, 0x40, 0xFE},
        {0xD7, 0xD7, 0x40, 0xF9}, {0xD8, 0xF7, 0x40, 0xFE}, {0xF8, 0xFD, 0x40, 0xA0},
        {0xFE, 0xFE, 0x40, 0x4F}}},
      {DbcsPage::k949, 949, 17992,
       {{0x81, 0xA1, 0x41, 0xFE}, {0xA2, 0xA2, 0x41, 0xE7}, {0xA3, 0xA4, 0x41, 0xFE},
        {0xA5, 0xA5, 0x41, 0xF8}, {0xA6, 0xA6, 0x41, 0xE4}, {0xA7, 0xA7, 0x41, 0xEF},
        {0xA8, 0xA9, 0x41, 0xFE}, {0xAA, 0xAA, 0x41, 0xF3}, {0xAB, 0xAB, 0x41, 0xF6},
        {0xAC, 0xAC, 0x41, 0xF1}, {0xAD, 0xAF, 0x41, 0xA0}, {0xB0, 0xC6, 0x41, 0xFE},
        {0xC7, 0xC8, 0xA1, 0xFE}, {0xCA, 0xFD, 0xA1, 0xFE}}},
      {DbcsPage::k950, 950, 16777,
       {{0xA1, 0xA2, 0x40, 0xFE}, {0xA3, 0xA3, 0x40, 0xE1}, {0xA4, 0xC6, 0x40, 0xFE},
        {0xC7, 0xC7, 0x40, 0xFC}, {0xC9, 0xF9, 0x40, 0xFE}}},
  };
  // For page 950 the row_entries sum is 2×191 + 162 + 35×191 + 189 + 49×191 = 16777.
  return shapes;
}

TEST(DbcsTables, RangesAndTotalsAreThoseOfTheWindowsTables) {
  for (const PageShape& shape : page_shapes()) {
    const DbcsSource& source = dbcs_source(shape.page);
    // Leads covered by no group keep {0, 0}, which both source and test treat as a lead with no
    // trail range.
    std::array<TrailRange, kLeadByteCount> expected{};
    for (const LeadGroup& g : shape.groups) {
      for (int lead = g.first_lead; lead <= g.last_lead; ++lead) {
        // Index d is lead - 0x81, so group {0x89, 0x9F} of page 932 fills indices 8 through 30.
        expected[static_cast<std::size_t>(lead - 0x81)] = {g.lo, g.hi};
      }
    }
    for (std::size_t d = 0; d < kLeadByteCount; ++d) {
      EXPECT_EQ(source.trail_ranges[d].lo, expected[d].lo)
          << "page " << shape.number << ", lead " << fmt::format("0x{:02X}", 0x81 + d);
      EXPECT_EQ(source.trail_ranges[d].hi, expected[d].hi)
          << "page " << shape.number << ", lead " << fmt::format("0x{:02X}", 0x81 + d);
    }
    // The built table must hold exactly one unit per trail in every range, with nothing for leads
    // without a range.
    const DbcsTable table = build_dbcs_table(source);
    EXPECT_EQ(table.units.size(), shape.row_entries) << "page " << shape.number;
    // Every row's first and last entries are defined: the ranges are tight.
    for (std::size_t d = 0; d < kLeadByteCount; ++d) {
      const TrailRange r = source.trail_ranges[d];
      // A {0, 0} range has no row, so reading its offset would land on the next lead's row.
      if (r.lo == 0 && r.hi == 0) continue;
      // A row's first unit sits at offsets[d] and its last at offsets[d] + hi - lo; neither may be
      // zero.
      EXPECT_NE(table.units[table.offsets[d]], 0) << "page " << shape.number << ", lead " << 0x81 + d;
      EXPECT_NE(table.units[table.offsets[d] + r.hi - r.lo], 0) << "page " << shape.number;
    }
  }
}

TEST(DbcsTables, SingleByteParts) {
  SingleByteTable expected932{};
  // Index is byte - 0x80, so 0x80 lands at index 0 and 0xA0 at index 0x20.
  expected932[0x00] = 0x0080;
  expected932[0x20] = 0xF8F0;
  // Consecutive units from 0xFF61: byte 0xA1 gives 0xFF61 and byte 0xDF gives 0xFF9F.
  for (int b = 0xA1; b <= 0xDF; ++b) expected932[static_cast<std::size_t>(b - 0x80)] = static_cast<std::uint16_t>(0xFF61 + (b - 0xA1));
  // Bytes 0xFD, 0xFE and 0xFF sit at the last three indices.
  expected932[0x7D] = 0xF8F1;
  expected932[0x7E] = 0xF8F2;
  expected932[0x7F] = 0xF8F3;
  EXPECT_EQ(dbcs_source(DbcsPage::k932).single_byte, expected932);
  // The other pages define no single-byte character above 0x7F, so each such byte is a lead or
  // undefined.
  for (const DbcsPage page : {DbcsPage::k936, DbcsPage::k949, DbcsPage::k950}) {
    EXPECT_EQ(dbcs_source(page).single_byte, SingleByteTable{}) << "page index " << static_cast<int>(page);
  }
}

TEST(SingleByteTables, UndefinedBytesAreThoseOfTheWindowsTables) {
  struct Case {
    int number;
    // Refers to the shared table constant, so the test checks the very table the decoders use.
    const SingleByteTable& table;
    std::vector<int> undefined;
  };
  const Case cases[] = {
      {1250, kSingleByte1250, {0x81, 0x83, 0x88, 0x90, 0x98}},
      {1251, kSingleByte1251, {0x98}},
      {1253, kSingleByte1253,
       {0x81, 0x88, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x98, 0x9A, 0x9C, 0x9D, 0x9E, 0x9F, 0xAA, 0xD2, 0xFF}},
      {1254, kSingleByte1254, {0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E}},
      {1255, kSingleByte1255,
       {0x81, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x9A, 0x9C, 0x9D, 0x9E, 0x9F, 0xCA, 0xD9, 0xDA, 0xDB,
        0xDC, 0xDD, 0xDE, 0xDF, 0xFB, 0xFC, 0xFF}},
      {1256, kSingleByte1256, {}},
      {1257, kSingleByte1257, {0x81, 0x83, 0x88, 0x8A, 0x8C, 0x90, 0x98, 0x9A, 0x9C, 0x9F, 0xA1, 0xA5}},
      {1258, kSingleByte1258, {0x81, 0x8A, 0x8D, 0x8E, 0x8F, 0x90, 0x9A, 0x9D, 0x9E}},
  };
  // Collects, in ascending order, the bytes 0x80-0xFF whose entry is zero and compares them with
  // the expected list; an empty list (1256) means every byte is defined.
  for (const Case& c : cases) {
    std::vector<int> zero;
    for (int b = 0x80; b <= 0xFF; ++b) {
      if (c.table[static_cast<std::size_t>(b - 0x80)] == 0) zero.push_back(b);
    }
    EXPECT_EQ(zero, c.undefined) << "page " << c.number;
  }
}

// A small page: lead 0x81 with trails 0x40-0x44, lead 0x82 with a reversed
// range (no row) and lead 0x83 with the single trail 0xA0.
DbcsSource small_source(std::span<const std::uint16_t> packed) {
  // Packed data first; trail ranges and the single-byte table start all zero.
  DbcsSource source{packed, {}, {}};
  source.trail_ranges[0] = {0x40, 0x44};
  // lo above hi: the lead gets no row, yet it is not the {0, 0} case.
  source.trail_ranges[1] = {0x50, 0x40};
  source.trail_ranges[2] = {0xA0, 0xA0};
  source.single_byte[0x20] = 0xF8F0;  // 0xA0 alone
  return source;
}

TEST(BuildDbcsTable, OffsetsComeFromTheRangesAndTokensFillTheRows) {
  // Literal 2, two zeros, a run of 1, then 0x83's row from a run.
  constexpr std::uint16_t kPacked[] = {0x0002, 0x4E00, 0xD800, 0x8002, 0x4001, 0x3042, 0x4001, 0x30A2};
  const DbcsSource source = small_source(kPacked);
  const DbcsTable table = build_dbcs_table(source);
  // Six entries: five for 0x81 (0x40-0x44), none for 0x82 and one for 0x83.
  EXPECT_EQ(table.units, (std::vector<std::uint16_t>{0x4E00, 0xD800, 0, 0, 0x3042, 0x30A2}));
  EXPECT_EQ(table.offsets[0], 0u);
  // 0x82 adds nothing, so 0x83's row also starts at 5.
  EXPECT_EQ(table.offsets[1], 5u);
  EXPECT_EQ(table.offsets[2], 5u);
  EXPECT_EQ(table.offsets[3], 6u);
  // Every lead after 0x83 has no range, so each offset stays at the total of 6.
  EXPECT_EQ(table.offsets[125], 6u);
}

TEST(BuildDbcsTable, ShortOrLongPackedDataStaysInsideTheRows) {
  constexpr std::uint16_t kShort[] = {0x0009, 0x4E00};           // claims 9 literals, has 1
  constexpr std::uint16_t kLong[] = {0x4100, 0x4E00, 0x0003, 1, 2, 3};  // a run of 256, more after
  constexpr std::uint16_t kRunWithoutStart[] = {0x4005};
  constexpr std::uint16_t kUnknownKind[] = {0xC001, 0x4E00};
  const std::vector<std::uint16_t> expect_short{0x4E00, 0, 0, 0, 0, 0};
  // Literals missing from the data leave their entries zero instead of reading past the packed
  // array.
  EXPECT_EQ(build_dbcs_table(small_source(kShort)).units, expect_short);
  // Building stops once the six entries are filled, so the run's excess and the tokens after it
  // are ignored.
  EXPECT_EQ(build_dbcs_table(small_source(kLong)).units,
            (std::vector<std::uint16_t>{0x4E00, 0x4E01, 0x4E02, 0x4E03, 0x4E04, 0x4E05}));
  // A run token with no start value fills nothing, and every entry stays zero.
  EXPECT_EQ(build_dbcs_table(small_source(kRunWithoutStart)).units, std::vector<std::uint16_t>(6, 0));
  // A token of an unrecognised kind ends the build, and every entry stays zero.
  EXPECT_EQ(build_dbcs_table(small_source(kUnknownKind)).units, std::vector<std::uint16_t>(6, 0));
}

TEST(DecodeDoubleByte, WalksTheSmallPage) {
  constexpr std::uint16_t kPacked[] = {0x0002, 0x4E00, 0xD800, 0x8002, 0x4001, 0x3042, 0x4001, 0x30A2};
  const DbcsSource source = small_source(kPacked);
  const DbcsTable table = build_dbcs_table(source);
  struct Case {
    std::string_view bytes;
    std::string_view text;
    std::uint64_t undefined;
  };
  // Undefined counts U+FFFD characters, and a low trail byte after a failed pair is read again as
  // a character of its own.
  const Case cases[] = {
      {"\x81\x40\x81\x44\x83\xA0", "\u4E00\u3042\u30A2", 0},
      {"\x81\x41", "\uFFFDA", 1},          // surrogate entry: undefined, trail kept
      {"\x81\x42", "\uFFFDB", 1},          // zero entry
      {"\x82\x45", "\uFFFDE", 1},          // reversed range: no pair
      {"\x82\xC5", "\uFFFD", 1},           // ... a high trail goes with it
      {"\x83\xA1", "\uFFFD", 1},
      {"\xA0\x83", "\uF8F0\uFFFD", 1},     // single-byte meaning, then a lone lead
      {"\x84\x40", "\uFFFD@", 1},          // no range
      {"\x80\xFF", "\uFFFD\uFFFD", 2},
  };
  for (const Case& c : cases) {
    // A defined entry must decode to exactly its UTF-8 form, and a zero entry to one undefined
    // sequence.
    const CodePageDecode d =
        decode_double_byte(table, {reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()});
    EXPECT_EQ(d.text, c.text) << "bytes" << hex_of(c.bytes);
    EXPECT_EQ(d.undefined, c.undefined) << "bytes" << hex_of(c.bytes);
  }
}

TEST(DecodeDoubleByte, EveryDefinedPairOfEveryPageDecodesToItsEntry) {
  for (const PageShape& shape : page_shapes()) {
    // The cached table for the page is used here, so it must agree with the built shapes checked
    // above.
    const DbcsTable& table = dbcs_table(shape.page);
    std::size_t defined = 0;
    for (std::size_t d = 0; d < kLeadByteCount; ++d) {
      const TrailRange r = table.source->trail_ranges[d];
      if (r.lo == 0 && r.hi == 0) continue;
      for (int t = r.lo; t <= r.hi; ++t) {
        const std::uint16_t unit = table.units[table.offsets[d] + static_cast<std::size_t>(t - r.lo)];
        // Lead byte is 0x81 + d; t runs over every trail of the range.
        const std::uint8_t pair[] = {static_cast<std::uint8_t>(0x81 + d), static_cast<std::uint8_t>(t)};
        const CodePageDecode got = decode_double_byte(table, pair);
        if (unit == 0) {
          EXPECT_EQ(got.undefined, 1u);
          continue;
        }
        ++defined;
        std::string want;
        append_utf8(want, unit);
        // ASSERT stops at the first wrong pair instead of reporting thousands of them.
        ASSERT_EQ(got.text, want) << "page " << shape.number << fmt::format(" pair {:02X} {:02X}", pair[0], pair[1]);
      }
    }
    // At least 80% of entries must be defined; for page 932 that means more than 9813 × 8 / 10 =
    // 7850.
    EXPECT_GT(defined, shape.row_entries * 8 / 10) << "page " << shape.number;
  }
}

}  // namespace
}  // namespace vestrim::codepage
