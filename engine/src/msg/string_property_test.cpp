/*
 * Checks string-property decoding at three levels: raw UTF-16LE bytes, 8-bit bytes in a code page,
 * and whole properties read from compound files built in memory by the test builder. The property
 * cases build a message with the given streams, open it, list the root storage and read property
 * 0x0037. They compare both the text and the notes. Further tests cover a Unicode name that is a
 * storage rather than a stream, an empty child listing, and notes appended after earlier ones.
 */
#include "msg/string_property.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cfb/testing/msg_builder.h"
#include "cfb/writer.h"

namespace vestrim::msg {
namespace {

using namespace std::string_view_literals;
using cfb::CfbFile;
using cfb::testing::MsgObject;
using Blob = std::vector<std::uint8_t>;

// The view points into the literal's storage, so each case's string must outlive the returned
// bytes.
Bytes bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Blob blob_of(std::string_view text) { return Blob(text.begin(), text.end()); }

TEST(DecodeUnicodeString, PairsSurrogatesAndTrailingNuls) {
  struct Case {
    std::string_view bytes;
    std::string_view text;
  };
  // The cases use sv literals, so embedded NULs count toward the length instead of ending the
  // string.
  const Case cases[] = {
      {"A\0B\0\0\0\0\0"sv, "AB"},
      {"A\0B"sv, "A"},                       // odd final byte ignored
      {"A\0\0\0B\0"sv, "A\0B"sv},            // interior NUL kept
      {"\0\xD8" "A\0"sv, "\uFFFDA"},         // unpaired high surrogate, then 'A'
      {"\0\xDC"sv, "\uFFFD"},
      {"\x3D\xD8\x00\xDE"sv, "\U0001F600"},
      {"\0\0"sv, ""},
      {""sv, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_unicode_string(bytes_of(c.bytes)), c.text) << "case giving '" << c.text << "'";
  }
}

TEST(Decode8bitString, SupportAndUndefinedCounts) {
  struct Case {
    std::string_view bytes;
    std::uint32_t code_page;
    std::string_view text;
    bool supported;
    std::uint64_t undefined;
  };
  // Code pages 0, 20127 and 28591 decode as supported; 20269 and -1 are unsupported and fall back
  // to Latin-1. 65001, 1253 and 50220 count their undefined sequences.
  const Case cases[] = {
      {"\x80\xE9", 0, "\u20AC\u00E9", true, 0},
      {"\x80\xE9", 1252, "\u20AC\u00E9", true, 0},
      {"\x80\xE9", 20269, "\u0080\u00E9", false, 0},
      {"\x80\xE9", 437, "\u00C7\u0398", true, 0},
      {"\x80\xE9", 4294967295u, "\u0080\u00E9", false, 0},  // -1 as stored
      {"\x80\xE9", 20127, "\u0080\u00E9", true, 0},
      {"\x80\xE9", 28591, "\u0080\u00E9", true, 0},
      {"\xC3\x28", 65001, "\uFFFD(", true, 1},
      {"\xC1\xAA", 1253, "\u0391\uFFFD", true, 1},
      {"\x82\xA0", 932, "\u3042", true, 0},
      {"\xB0\xA1", 20936, "\u554A", true, 0},
      {"\xB0\xA1", 51949, "\uAC00", true, 0},
      {"A\0B\0"sv, 1200, "AB", true, 0},
      {"\xE9", 1250, "\u00E9", true, 0},
      {"\xE9", 50220, "\uFFFD", true, 1},
  };
  for (const Case& c : cases) {
    const CodePageText got = decode_8bit_string(bytes_of(c.bytes), c.code_page);
    EXPECT_EQ(got.text, c.text) << "code page " << c.code_page;
    EXPECT_EQ(got.supported, c.supported) << "code page " << c.code_page;
    EXPECT_EQ(got.undefined, c.undefined) << "code page " << c.code_page;
  }
}

// One storage's streams, the code page, and what property 0x0037 reads as.
struct StringCase {
  const char* name;
  std::vector<std::pair<std::string, Blob>> streams;
  std::uint32_t code_page;
  std::string_view text;
  std::vector<std::string> notes;
};

TEST(ReadStringProperty, UnicodeOver8BitNotesAndNuls) {
  const std::string unicode = "__substg1.0_0037001F";
  const std::string eight_bit = "__substg1.0_0037001E";
  // The undefined-sequence cases show the Windows-1252 reread. "caf\xC3\xA9 \xC3\x28\0" in 65001
  // has one undefined pair, so all of it becomes "cafÃ© Ã(" with the NUL stripped.
  const StringCase cases[] = {
      {"unicode", {{unicode, cfb::testing::utf16le("Grüße")}}, 1252, "Grüße", {}},
      {"unicode trailing NULs", {{unicode, blob_of("H\0i\0\0\0\0\0"sv)}}, 1252, "Hi", {}},
      {"unicode over 8-bit", {{unicode, cfb::testing::utf16le("wide")}, {eight_bit, blob_of("\x80narrow")}},
       20269, "wide", {}},
      {"lower-case hex is not the property", {{"__substg1.0_0037001f", cfb::testing::utf16le("x")}}, 1252, "", {}},
      {"lower-case 8-bit name", {{"__substg1.0_0037001e", blob_of("x")}}, 1252, "", {}},
      {"absent", {{"__substg1.0_1000001F", cfb::testing::utf16le("body")}}, 1252, "", {}},
      {"8-bit windows-1252", {{eight_bit, blob_of("caf\xE9 \x80")}}, 1252, "caf\u00E9 \u20AC", {}},
      {"8-bit 1251", {{eight_bit, blob_of("\xCF\xF0\xE8\xE2\xE5\xF2")}}, 1251, "Привет", {}},
      {"8-bit trailing NULs", {{eight_bit, blob_of("abc\0\0"sv)}}, 1252, "abc", {}},
      {"8-bit interior NUL", {{eight_bit, blob_of("a\0b\0"sv)}}, 1252, "a\0b"sv, {}},
      {"8-bit only NULs", {{eight_bit, blob_of("\0"sv)}}, 28591, "", {}},
      {"unsupported code page",
       {{eight_bit, blob_of("\x80\xE9")}},
       20269,
       "\u0080\u00E9",
       {"code page 20269 not supported; 8-bit strings decoded as Latin-1"}},
      {"code page -1",
       {{eight_bit, blob_of("x")}},
       4294967295u,
       "x",
       {"code page 4294967295 not supported; 8-bit strings decoded as Latin-1"}},
      {"invalid UTF-8 read again as Windows-1252",
       {{eight_bit, blob_of("caf\xC3\xA9 \xC3\x28\0"sv)}},
       65001,
       "caf\u00C3\u00A9 \u00C3(",
       {"8-bit string had 1 undefined sequence(s) in code page 65001; decoded as Windows-1252"}},
      {"undefined Greek bytes read again as Windows-1252",
       {{eight_bit, blob_of("\xAA\xD2\xFF")}},
       1253,
       "\u00AA\u00D2\u00FF",
       {"8-bit string had 3 undefined sequence(s) in code page 1253; decoded as Windows-1252"}},
      {"20127 and 28591 give no note", {{eight_bit, blob_of("\xE9")}}, 20127, "\u00E9", {}},
  };
  for (const StringCase& c : cases) {
    MsgObject message;
    for (const auto& [name, data] : c.streams) message.stream(name, data);
    const Blob file_bytes = cfb::testing::build_msg(message);
    const Result<CfbFile> file = CfbFile::open(file_bytes);
    ASSERT_TRUE(file.ok()) << c.name;
    // A failed listing yields an empty list, which reads nothing and adds no notes.
    const std::vector<cfb::CfbChild> children = file->list_storage({}).value_or(std::vector<cfb::CfbChild>{});
    std::vector<std::string> notes;
    EXPECT_EQ(read_string_property(*file, {}, children, 0x0037, c.code_page, notes), c.text) << c.name;
    EXPECT_EQ(notes, c.notes) << c.name;
  }
}

// "__substg1.0_0037001F" is created here as a storage holding a stream named "inner". It therefore
// appears in the root listing, but cannot be read as a property stream.
TEST(ReadStringProperty, AListedUnicodeNameThatIsNoStreamFallsBackTo8Bit) {
  MsgObject message;
  message.text8(0x0037, "narrow");
  std::vector<cfb::CfbStream> streams = cfb::testing::msg_streams(message);
  streams.push_back({{"__substg1.0_0037001F", "inner"}, cfb::testing::utf16le("hidden")});
  const Result<Blob> bytes = cfb::build_cfb(streams);
  ASSERT_TRUE(bytes.ok());
  const Result<CfbFile> file = CfbFile::open(*bytes);
  ASSERT_TRUE(file.ok());
  const std::vector<cfb::CfbChild> children = file->list_storage({}).value();
  std::vector<std::string> notes;
  EXPECT_EQ(read_string_property(*file, {}, children, 0x0037, 1252, notes), "narrow");
  EXPECT_TRUE(notes.empty());
}

// Passing no children makes both reads return before opening anything. So even unsupported code
// page 20269 adds no note.
TEST(ReadStringProperty, AnEmptyChildrenListReadsNothing) {
  MsgObject message;
  message.text(0x0037, "subject").text8(0x1000, "\x80");
  const Blob bytes = cfb::testing::build_msg(message);
  const Result<CfbFile> file = CfbFile::open(bytes);
  ASSERT_TRUE(file.ok());
  std::vector<std::string> notes;
  EXPECT_EQ(read_string_property(*file, {}, {}, 0x0037, 1252, notes), "");
  EXPECT_EQ(read_string_property(*file, {}, {}, 0x1000, 20269, notes), "");
  EXPECT_TRUE(notes.empty());
}

// The property is read from the first recipient's storage, so path and children must both describe
// that storage. The new note must follow the existing one, not replace it.
TEST(ReadStringProperty, NotesAreAppendedToTheCallersList) {
  MsgObject recipient;
  recipient.text8(0x3001, "\x80");
  MsgObject message;
  message.recipient(recipient);
  const Blob bytes = cfb::testing::build_msg(message);
  const Result<CfbFile> file = CfbFile::open(bytes);
  ASSERT_TRUE(file.ok());
  const cfb::CfbPath path = {"__recip_version1.0_#00000000"};
  const std::vector<cfb::CfbChild> children = file->list_storage(path).value();
  std::vector<std::string> notes = {"earlier note"};
  EXPECT_EQ(read_string_property(*file, path, children, 0x3001, 20269, notes), "\u0080");
  EXPECT_EQ(notes, (std::vector<std::string>{"earlier note",
                                             "code page 20269 not supported; 8-bit strings decoded as Latin-1"}));
}

}  // namespace
}  // namespace vestrim::msg
