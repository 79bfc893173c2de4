/*
 * Tests the property layer on messages built in memory by the test builder and opened as real
 * compound files. The tests cover where entries begin after each header size and how much of a
 * stream they need, how each type's 8-byte value decodes or is dropped, and how repeated ids are
 * kept and found. They also check the header size used for each kind of storage, and stream lookup
 * by id and type.
 */
#include "msg/property_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfb/testing/msg_builder.h"
#include "cfb/writer.h"

namespace vestrim::msg {
namespace {

using cfb::CfbFile;
using cfb::testing::MsgObject;
using Blob = std::vector<std::uint8_t>;
using Kind = FixedValue::Kind;

// A built file and the reader over it.
struct Opened {
  // The bytes are kept next to the reader opened on them, so both stay together for the test's
  // lifetime.
  Blob bytes;
  CfbFile file;
};

Opened open_file(Blob bytes) {
  Result<CfbFile> file = CfbFile::open(bytes);
  // A file that does not open is reported as a test failure with the reader's error.
  EXPECT_TRUE(file.ok()) << (file.ok() ? "" : file.error());
  return {std::move(bytes), std::move(file).value()};
}

// A message whose "__properties_version1.0" holds exactly `stream`.
Blob msg_with_property_stream(const Blob& stream) {
  MsgObject message;
  // Turned off so that the stream added next is the only "__properties_version1.0" in the message.
  message.properties_stream = false;
  message.stream("__properties_version1.0", stream);
  return cfb::testing::build_msg(message);
}

// Writes v little-endian at `at`.
void put16(Blob& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

TEST(ReadFixedProperties, EntriesFitAfterTheHeaderOrAreIgnored) {
  // 48 bytes: an entry at 24 (type 3, id 0x0E07) whose value is the type and
  // id of an entry at 32 (type 3, id 0x3FFD, 1252).
  Blob stream(48, 0);
  // The first entry has type 3 and id 0x0E07, with zero flags at 28 to 31. Its value bytes at 32
  // are the next entry's type and id, read as the int32 0x3FFD0003.
  put16(stream, 24, 0x0003);
  put16(stream, 26, 0x0E07);
  put16(stream, 32, 0x0003);
  put16(stream, 34, 0x3FFD);
  // This is the value of the entry at 32, at that entry's value offset of 40.
  put16(stream, 40, 1252);
  struct Case {
    const char* name;
    std::size_t length;
    std::size_t header_size;
    std::vector<FixedProperty> expected;
  };
  const Case cases[] = {
      {"47 bytes, header 32", 47, 32, {}},
      {"48 bytes, header 32", 48, 32, {{0x3FFD, 0x0003, FixedValue::of_int(1252)}}},
      {"48 bytes, header 24", 48, 24, {{0x0E07, 0x0003, FixedValue::of_int(0x3FFD0003)}}},
      {"32 bytes, header 32", 32, 32, {}},
      {"24 bytes, header 32", 24, 32, {}},
      {"0 bytes, header 8", 0, 8, {}},
  };
  for (const Case& c : cases) {
    // Each case opens a message whose property stream is the first `length` bytes of the 48.
    const Opened opened = open_file(msg_with_property_stream(Blob(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(c.length))));
    EXPECT_EQ(read_fixed_properties(opened.file, {}, c.header_size), c.expected) << c.name;
  }
}

TEST(ReadFixedProperties, ValuesByType) {
  struct Case {
    std::uint16_t type;
    std::uint64_t value;
    std::optional<FixedValue> expected;  // nothing: the entry is skipped
  };
  // Values are the full 8 bytes as a little-endian number. Types 0x001F, 0x0004 to 0x0007 and
  // 0x0048 have no decoder and must not appear.
  const Case cases[] = {
      {0x0002, 0x000000000000FFFF, FixedValue::of_int(-1)},            // sign-extended
      {0x0002, 0xFFFFFFFFFFFF7FFF, FixedValue::of_int(32767)},         // only 16 bits read
      {0x0003, 0x00000000FFFFFFFE, FixedValue::of_int(-2)},
      {0x0003, 0xFFFFFFFF00000007, FixedValue::of_int(7)},
      {0x000B, 0x0101010101010100, FixedValue::of_bool(false)},        // only the first byte counts
      {0x000B, 0x0000000000000002, FixedValue::of_bool(true)},
      {0x0014, 0xFFFFFFFFFFFFFFFF, FixedValue::of_long(-1)},
      {0x0040, 0xFFFFFFFFFFFFFFFF, FixedValue::of_time(0xFFFFFFFFFFFFFFFF)},
      {0x0040, 0x01D9C0A0B0C0D0E0, FixedValue::of_time(0x01D9C0A0B0C0D0E0)},
      {0x001F, 1, std::nullopt},
      {0x0004, 1, std::nullopt},
      {0x0005, 1, std::nullopt},
      {0x0006, 1, std::nullopt},
      {0x0007, 1, std::nullopt},
      {0x0048, 1, std::nullopt},
  };
  MsgObject message;
  std::vector<FixedProperty> expected;
  std::uint16_t id = 0x6000;
  for (const Case& c : cases) {
    // Each case gets its own id, counting up from 0x6000, so the expected list lines up with the
    // entries that were kept.
    message.prop(id, c.type, c.value);
    if (c.expected) expected.push_back({id, c.type, *c.expected});
    ++id;
  }
  const Opened opened = open_file(cfb::testing::build_msg(message));
  const std::vector<FixedProperty> got = read_fixed_properties(opened.file, {}, kTopLevelHeaderSize);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i], expected[i]) << "entry with id " << std::hex << expected[i].id;
  }
}

TEST(ReadFixedProperties, RepeatedIdsAreKeptAndTheFirstIsFound) {
  MsgObject message;
  // 0x3FFD is stored three times: as a Bool, then as the Ints 932 and 1251. 0x3FDE is stored only
  // as a Long.
  message.boolean(0x3FFD, true).int32(0x3FFD, 932).int32(0x3FFD, 1251).prop(0x3FDE, 0x0014, 65001);
  const Opened opened = open_file(cfb::testing::build_msg(message));
  const std::vector<FixedProperty> props = read_fixed_properties(opened.file, {}, kTopLevelHeaderSize);
  ASSERT_EQ(props.size(), 4u);
  const FixedProperty* code_page = find_fixed(props, 0x3FFD, {Kind::Int, Kind::Long});
  ASSERT_NE(code_page, nullptr);
  EXPECT_EQ(code_page->value.as_int(), 932);          // the Bool before it is passed over
  EXPECT_EQ(find_fixed(props, 0x3FFD, {Kind::Bool})->value.as_bool(), true);
  EXPECT_EQ(find_fixed(props, 0x3FDE, {Kind::Int, Kind::Long})->value.as_long(), 65001);
  // A Long is not accepted when only Int is asked for.
  EXPECT_EQ(find_fixed(props, 0x3FDE, {Kind::Int}), nullptr);
  EXPECT_EQ(find_fixed(props, 0x0E07, {Kind::Int}), nullptr);
}

TEST(ReadFixedProperties, EachStorageWithItsHeader) {
  MsgObject recipient;
  recipient.int32(0x0C15, 2);
  MsgObject embedded;
  embedded.int32(0x3FFD, 950);
  MsgObject attachment;
  attachment.int32(0x3705, 5).embed(embedded);
  MsgObject message;
  // Builds a message holding one recipient and one attachment, and that attachment holds an
  // embedded message.
  message.int32(0x3FFD, 1252).recipient(recipient).attachment(attachment);
  const Opened opened = open_file(cfb::testing::build_msg(message));
  struct Case {
    cfb::CfbPath path;
    std::size_t header_size;
    std::vector<FixedProperty> expected;
  };
  const Case cases[] = {
      {{}, kTopLevelHeaderSize, {{0x3FFD, 0x0003, FixedValue::of_int(1252)}}},
      {{"__recip_version1.0_#00000000"}, kRecipientOrAttachmentHeaderSize, {{0x0C15, 0x0003, FixedValue::of_int(2)}}},
      {{"__attach_version1.0_#00000000"}, kRecipientOrAttachmentHeaderSize, {{0x3705, 0x0003, FixedValue::of_int(5)}}},
      {{"__attach_version1.0_#00000000", "__substg1.0_3701000D"}, kEmbeddedHeaderSize,
       {{0x3FFD, 0x0003, FixedValue::of_int(950)}}},
      {{"__ATTACH_version1.0_#00000000"}, kRecipientOrAttachmentHeaderSize,  // names match without case
       {{0x3705, 0x0003, FixedValue::of_int(5)}}},
      {{"__attach_version1.0_#00000001"}, kRecipientOrAttachmentHeaderSize, {}},  // no such storage
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_fixed_properties(opened.file, c.path, c.header_size), c.expected)
        << (c.path.empty() ? std::string("root") : c.path.back());
  }
}

TEST(ReadFixedProperties, NoStreamGivesNoProperties) {
  MsgObject message;
  message.properties_stream = false;
  message.text(0x0037, "subject");
  const Opened opened = open_file(cfb::testing::build_msg(message));
  EXPECT_TRUE(read_fixed_properties(opened.file, {}, kTopLevelHeaderSize).empty());
}

TEST(ReadPropertyStream, ByIdAndType) {
  const Blob data = {1, 2, 3};
  MsgObject message;
  message.binary(0x3701, data).stream("__substg1.0_0037001f", cfb::testing::utf16le("lower"));
  const Opened opened = open_file(cfb::testing::build_msg(message));
  EXPECT_EQ(property_stream_name(0x3701, 0x0102), "__substg1.0_37010102");
  EXPECT_EQ(property_stream_name(0x0037, 0x001F), "__substg1.0_0037001F");
  EXPECT_EQ(read_property_stream(opened.file, {}, 0x3701, kTypeBinary), data);
  EXPECT_EQ(read_property_stream(opened.file, {}, 0x3701, kTypeString8), std::nullopt);
  // A storage that does not exist gives nothing rather than an error.
  EXPECT_EQ(read_property_stream(opened.file, {"__nothing"}, 0x3701, kTypeBinary), std::nullopt);
  // The stream read itself matches names without case, as the compound file does.
  EXPECT_EQ(read_property_stream(opened.file, {}, 0x0037, kTypeUnicode), cfb::testing::utf16le("lower"));
}

}  // namespace
}  // namespace vestrim::msg
