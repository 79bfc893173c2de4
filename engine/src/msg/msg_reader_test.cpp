/*
 * Tests for read_msg. Each test builds a compound file in memory and reads it back. Most tests
 * describe the message as a MsgObject, which the builder turns into streams and bytes. The tests
 * then check header texts, senders, code pages, dates, the chosen body, recipients and the notes
 * that collect problems. Table-driven tests label each row with SCOPED_TRACE, so a failure names
 * its case. read_streams is for tests that must rename or add raw streams, which a MsgObject
 * cannot express.
 */
#include "msg/msg_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfb/testing/msg_builder.h"
#include "cfb/writer.h"
#include "msg/msg_date.h"
#include "msg/msg_test_support.h"

namespace vestrim::msg {
namespace {

using cfb::CfbStream;
using cfb::testing::build_msg;
using cfb::testing::msg_streams;
using testing::blob;
using testing::Blob;
using testing::MsgObject;
using testing::read_built;
using testing::stored_rtf;

// The whole error text that read_msg gives when the container opens but no root child is the
// fixed-properties stream or starts with the substg prefix; it is compared in full, so it must
// change together with read_msg.
constexpr char kNotMsg[] =
    "CFB container but not a .msg (no __properties_version1.0 or __substg1.0_ streams at the root)";

// It uses EXPECT_TRUE rather than ASSERT_TRUE because gtest's ASSERT macros can only be used in
// functions that return void.
Result<MsgMessage> read_streams(const std::vector<CfbStream>& streams) {
  Result<std::vector<std::uint8_t>> file = cfb::build_cfb(streams);
  EXPECT_TRUE(file.ok());
  return read_msg(*file);
}

TEST(ReadMsg, RefusesWhatIsNotAMessage) {
  // These bytes lack the compound-file signature, so CfbFile::open fails and read_msg passes its
  // error through unchanged.
  EXPECT_EQ(read_msg(blob("From: a@b\r\n\r\nhello")).error(), "missing OLE2/CFB signature");

  // A named-property storage and a recipient storage are not message streams.
  MsgObject no_message;
  // Without the properties stream, the root holds only a recipient storage and a named-property
  // storage. The "__substg1.0_" stream inside the named-property storage sits one level down, and
  // read_msg looks only at the root's children.
  no_message.properties_stream = false;
  no_message.recipient(MsgObject{}.text(0x3001, "Ann"));
  std::vector<CfbStream> streams = msg_streams(no_message);
  streams.push_back({{"__nameid_version1.0", "__substg1.0_00020102"}, {1, 2, 3}});
  Result<MsgMessage> refused = read_streams(streams);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), kNotMsg);

  // The names are compared exactly: "__Properties_version1.0" does not count.
  EXPECT_EQ(read_streams({{{"__Properties_version1.0"}, Blob(32)}}).error(), kNotMsg);

  // A storage (not a stream) whose name begins "__substg1.0_" is enough.
  Result<MsgMessage> storage_only = read_streams({{{"__substg1.0_3701000D", "x"}, {1}}});
  ASSERT_TRUE(storage_only.ok());
  EXPECT_EQ(storage_only->body_source, "none");
}

// With only an empty fixed-properties stream, every string is empty, no dates or HTML are present,
// and the message code page falls back to 1252.
TEST(ReadMsg, PropertiesAloneGiveAnEmptyMessage) {
  const MsgMessage m = read_built(MsgObject{});
  for (const std::string* text : {&m.message_class, &m.subject, &m.sender_name, &m.sender_address, &m.display_to,
                                  &m.display_cc, &m.display_bcc, &m.message_id, &m.transport_headers, &m.body}) {
    EXPECT_EQ(*text, "");
  }
  EXPECT_EQ(m.body_source, "none");
  EXPECT_FALSE(m.body_html);
  EXPECT_FALSE(m.date);
  EXPECT_FALSE(m.delivery_date);
  EXPECT_EQ(m.code_page, 1252u);
  EXPECT_TRUE(m.notes.empty());
  EXPECT_TRUE(m.recipients.empty());
  EXPECT_TRUE(m.attachments.empty());
}

TEST(ReadMsg, HeaderTextsFromTheirProperties) {
  MsgObject o;
  // Each property id here is paired with the field checked below. They are read through the
  // header_text lambda, so no code-page notes arise from them.
  o.text(0x001A, "IPM.Note").text(0x0037, "Quarterly").text(0x0E04, "Ann; Bob").text(0x0E03, "Cy");
  o.text(0x0E02, "Dee").text(0x1035, "<id@x>").text(0x007D, "Received: x\r\n");
  const MsgMessage m = read_built(o);
  EXPECT_EQ(m.message_class, "IPM.Note");
  EXPECT_EQ(m.subject, "Quarterly");
  EXPECT_EQ(m.display_to, "Ann; Bob");
  EXPECT_EQ(m.display_cc, "Cy");
  EXPECT_EQ(m.display_bcc, "Dee");
  EXPECT_EQ(m.message_id, "<id@x>");
  EXPECT_EQ(m.transport_headers, "Received: x\r\n");
}

TEST(ReadMsg, SenderIsTheFirstNonBlankProperty) {
  struct Row {
    const char* what;
    std::vector<std::pair<std::uint16_t, const char*>> texts;
    const char* name;
    const char* address;
  };
  // The rows trace first_non_blank. The name comes from 0x0C1A, then 0x0042. The address comes
  // from 0x5D01, 0x5D02, 0x0C1F, then 0x0065. Whitespace-only values count as blank and are
  // skipped, but the value chosen is kept untrimmed.
  const Row rows[] = {
      {"sender name of spaces", {{0x0C1A, "   "}, {0x0042, "Rep Name"}}, "Rep Name", ""},
      {"both names blank", {{0x0C1A, " "}, {0x0042, "\t"}}, "", ""},
      {"sender name wins", {{0x0C1A, "Sender"}, {0x0042, "Rep"}}, "Sender", ""},
      {"stored whole, not trimmed", {{0x0C1A, " Sender "}, {0x5D01, " a@x "}}, " Sender ", " a@x "},
      {"smtp first", {{0x5D01, "s@x"}, {0x5D02, "r@x"}, {0x0C1F, "EX:/o=x"}, {0x0065, "e@x"}}, "", "s@x"},
      {"represented smtp next", {{0x5D01, " "}, {0x5D02, "r@x"}, {0x0C1F, "EX:/o=x"}}, "", "r@x"},
      {"sender address next", {{0x0C1F, "EX:/o=x"}, {0x0065, "e@x"}}, "", "EX:/o=x"},
      {"represented address last", {{0x0C1F, "  "}, {0x0065, "e@x"}}, "", "e@x"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MsgObject o;
    for (const auto& [id, text] : row.texts) o.text(id, text);
    const MsgMessage m = read_built(o);
    EXPECT_EQ(m.sender_name, row.name);
    EXPECT_EQ(m.sender_address, row.address);
  }
}

TEST(ReadMsg, CodePagesOfStringsAndHtml) {
  struct Row {
    const char* what;
    std::vector<MsgObject::Fixed> fixed;
    std::uint32_t code_page;
    const char* subject;  // from the 8-bit bytes "\xC3\xA9"
    const char* html;     // from the 8-bit HTML bytes "\xE9"
    std::vector<std::string> notes;
  };
  // 0x3FFD sets the message code page and 0x3FDE the internet one. With neither set, both default
  // to 1252, so C3 A9 becomes two characters. With only 0x3FDE=65001, the lone E9 of the HTML is
  // invalid UTF-8, which gives one U+FFFD. Only the HTML note shows, because header strings report
  // nothing. Type 0x0002 holding 0xFFFF is read as 4294967295. A Long keeps its low 32 bits:
  // 0x1'0000'04E3 gives 0x4E3 = 1251. Entries of other types are skipped, and the first matching
  // entry wins (1251 over 1253).
  const Row rows[] = {
      {"neither property: 1252", {}, 1252, "\u00C3\u00A9", "\u00E9", {}},
      {"UTF-8 strings, Latin-1 HTML",
       {{0x3FFD, 0x0003, 65001}, {0x3FDE, 0x0003, 28591}},
       65001,
       "\u00E9",
       "\u00E9",
       {}},
      {"only the internet code page: both use it",
       {{0x3FDE, 0x0003, 65001}},
       65001,
       "\u00E9",
       "\uFFFD",
       {"HTML body: 1 byte sequence(s) undefined in code page 65001 replaced with U+FFFD"}},
      {"type 0x0002 holding -1 is 4294967295",
       {{0x3FFD, 0x0002, 0xFFFF}},
       4294967295u,
       "\u00C3\u00A9",
       "\u00E9",
       {"HTML body: code page 4294967295 not supported; decoded as Latin-1"}},
      {"a Long gives its low 32 bits", {{0x3FFD, 0x0014, 0x1'0000'04E3}}, 1251, "\u0413\u00A9", "\u0439", {}},
      {"entries of other kinds are passed over",
       {{0x3FFD, 0x000B, 1}, {0x3FFD, 0x0003, 1251}, {0x3FFD, 0x0003, 1253}},
       1251,
       "\u0413\u00A9",
       "\u0439",
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MsgObject o;
    o.fixed = row.fixed;
    o.text8(0x0037, "\xC3\xA9").text8(0x1013, "\xE9");
    const MsgMessage m = read_built(o);
    EXPECT_EQ(m.code_page, row.code_page);
    EXPECT_EQ(m.subject, row.subject);
    EXPECT_EQ(m.body_html.value_or("(absent)"), row.html);
    EXPECT_EQ(m.notes, row.notes);
  }
}

TEST(ReadMsg, InternetCodePageAloneReadsStringsInTheWindowsPageOfItsScript) {
  struct Row {
    const char* what;
    std::vector<MsgObject::Fixed> fixed;
    std::uint32_t code_page;
    std::string subject;  // 8-bit
    std::string body;     // 8-bit
    std::string html;     // 8-bit, in the HTML code page
    std::string subject_text;
    std::string body_text;
    std::string html_text;
  };
  // When only 0x3FDE is set, strings use a Windows page chosen for its script (50220→932,
  // 20866→1251, 28591→1252), while the HTML keeps the internet page itself. An explicit 0x3FFD is
  // used unchanged.
  const Row rows[] = {
      {"ISO-2022-JP: strings in 932, the HTML in its own page",
       {{0x3FDE, 0x0003, 50220}},
       932,
       "\x93\xFA\x96\x7B",
       "\x8C\xEA",
       "<p>\x1B$BF|\x1B(B</p>",
       "日本",
       "語",
       "<p>日</p>"},
      {"KOI8-R: strings in 1251",
       {{0x3FDE, 0x0003, 20866}},
       1251,
       "\xCF\xF0\xE8\xE2\xE5\xF2",
       "\xEC\xE8\xF0",
       "\xF0\xD2\xC9\xD7\xC5\xD4",
       "Привет",
       "мир",
       "Привет"},
      {"ISO-8859-1: strings in 1252", {{0x3FDE, 0x0003, 28591}}, 1252, "\x92", "\x93", "\x92", "\u2019", "\u201C", "\u0092"},
      {"the message code page is taken as it is",
       {{0x3FFD, 0x0003, 20866}, {0x3FDE, 0x0003, 50220}},
       20866,
       "\xF0\xD2\xC9\xD7\xC5\xD4",
       "\xCD\xC9\xD2",
       "\x1B$BF|\x1B(B",
       "Привет",
       "мир",
       "日"},
      {"a page without a table of its own", {{0x3FFD, 0x0003, 874}}, 874, "\xA1", "\xE0", "\xA1", "\u0E01", "\u0E40", "\u0E01"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MsgObject o;
    o.fixed = row.fixed;
    o.text8(0x0037, row.subject).text8(0x1000, row.body).text8(0x1013, row.html);
    const MsgMessage m = read_built(o);
    EXPECT_EQ(m.code_page, row.code_page);
    EXPECT_EQ(m.subject, row.subject_text);
    EXPECT_EQ(m.body, row.body_text);
    EXPECT_EQ(m.body_html.value_or("(absent)"), row.html_text);
    EXPECT_EQ(m.notes, std::vector<std::string>{});
  }
}

TEST(ReadMsg, OnlyTheBodyReportsCodePageTrouble) {
  MsgObject o;
  // 20269 is unsupported. The subject and display_to fall back to Latin-1 silently, because
  // header_text collects their notes in a scratch vector. Only the plain body, read with the real
  // notes, reports the fallback.
  o.int32(0x3FFD, 20269).text8(0x0037, "caf\xE9").text8(0x0E04, "Jos\xE9").text8(0x1000, "d\xE9j\xE0 vu");
  const MsgMessage m = read_built(o);
  EXPECT_EQ(m.subject, "caf\u00E9");
  EXPECT_EQ(m.display_to, "Jos\u00E9");
  EXPECT_EQ(m.body, "d\u00E9j\u00E0 vu");
  EXPECT_EQ(m.notes, std::vector<std::string>{"code page 20269 not supported; 8-bit strings decoded as Latin-1"});
}

TEST(ReadMsg, DatesFromTheirFileTimes) {
  // FILETIME counts 100-ns ticks since 1601. k1970 is the Unix epoch in those ticks, and kDay is
  // 86400 × 10^7 ticks.
  constexpr std::uint64_t k1970 = 116'444'736'000'000'000;
  constexpr std::uint64_t kDay = 864'000'000'000;
  struct Row {
    const char* what;
    std::vector<MsgObject::Fixed> fixed;
    const char* date;
    const char* delivery;
  };
  // A submit time of 0 counts as absent. The search then continues to a later entry with the same
  // id, or to the creation time. An entry of the wrong type is passed over. A delivery time
  // 600'000'000 ticks (60 s) before 1970 prints as 23:59 the day before.
  const Row rows[] = {
      {"submit time", {{0x0039, 0x0040, k1970}, {0x3007, 0x0040, k1970 + kDay}}, "1970-01-01 00:00 UTC", nullptr},
      {"submit time 0: creation time",
       {{0x0039, 0x0040, 0}, {0x3007, 0x0040, k1970 + kDay}},
       "1970-01-02 00:00 UTC",
       nullptr},
      {"the search goes past a 0",
       {{0x0039, 0x0040, 0}, {0x0039, 0x0040, k1970 + 2 * kDay}},
       "1970-01-03 00:00 UTC",
       nullptr},
      {"a submit time that is not a Time is passed over",
       {{0x0039, 0x0003, 5}, {0x3007, 0x0040, k1970}},
       "1970-01-01 00:00 UTC",
       nullptr},
      {"delivery time", {{0x0E06, 0x0040, k1970 - 600'000'000}}, nullptr, "1969-12-31 23:59 UTC"},
      {"nothing", {}, nullptr, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MsgObject o;
    o.fixed = row.fixed;
    const MsgMessage m = read_built(o);
    EXPECT_EQ(m.date.value_or("(absent)"), row.date ? row.date : "(absent)");
    EXPECT_EQ(m.delivery_date.value_or("(absent)"), row.delivery ? row.delivery : "(absent)");
  }

  // No property stream at all.
  MsgObject bare;
  // With no fixed-properties stream there are no time entries, so both dates stay absent even
  // though a string is present.
  bare.properties_stream = false;
  bare.text(0x0037, "x");
  const MsgMessage m = read_built(bare);
  EXPECT_FALSE(m.date);
  EXPECT_FALSE(m.delivery_date);
}

TEST(FileTimeText, ProlepticGregorianWithFloorDivision) {
  struct Row {
    std::uint64_t filetime;
    const char* text;
  };
  // The rows check floor division below 1970, seconds cut rather than rounded, the 400-year leap
  // rule (2000 has 29 February, 1900 does not), years past 9999, and UINT64_MAX with no overflow.
  const Row rows[] = {
      {1, "1601-01-01 00:00 UTC"},
      {116'444'736'000'000'000, "1970-01-01 00:00 UTC"},
      {116'444'735'990'000'000, "1969-12-31 23:59 UTC"},  // one second before 1970
      {116'444'736'599'999'999, "1970-01-01 00:00 UTC"},  // seconds dropped, not rounded
      {125'911'584'000'000'000, "2000-01-01 00:00 UTC"},
      {125'963'423'990'000'000, "2000-02-29 23:59 UTC"},  // a leap day of a 400-year
      {94'405'823'990'000'000, "1900-02-28 23:59 UTC"},
      {94'405'824'000'000'000, "1900-03-01 00:00 UTC"},  // 1900 has no 29 February
      {133'485'444'900'000'000, "2024-01-01 01:01 UTC"},
      {2'650'467'743'999'999'999, "9999-12-31 23:59 UTC"},
      {2'650'467'744'000'000'000, "10000-01-01 00:00 UTC"},
      {UINT64_MAX, "60056-05-28 05:36 UTC"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(filetime_text(row.filetime), row.text) << row.filetime;
  }
}

TEST(ReadMsg, BodyChoice) {
  const char* html_rtf = "{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag64 <p>}Hello{\\*\\htmltag72 </p>}}";
  struct Row {
    const char* what;
    MsgObject message;
    std::string body;
    const char* source;
    std::optional<std::string> html;
    std::vector<std::string> notes;
  };
  // The body comes first from a non-blank plain body, kept as read. Next comes the HTML, turned
  // into text, then the compressed RTF. An empty binary HTML stream is passed over by html_stream,
  // so the 8-bit form is used. An empty Unicode HTML stream still counts, so the RTF is never
  // read. Ten bytes fail decompress_rtf with a note. RTF made from HTML fills body_html and gives
  // the source "rtf-html".
  const Row rows[] = {
      {"plain body, as read",
       MsgObject{}.text(0x1000, "  Hello\r\n").text(0x1013, "<p>Other</p>"),
       "  Hello\r\n",
       "body",
       "<p>Other</p>",
       {}},
      {"blank plain body: HTML",
       MsgObject{}.text(0x1000, " \r\n \n").binary(0x1013, blob("<p>Hi <b>there</b></p>")),
       "Hi there",
       "html",
       "<p>Hi <b>there</b></p>",
       {}},
      {"empty binary HTML: the 8-bit form",
       MsgObject{}.binary(0x1013, Blob{}).text8(0x1013, "<i>eight</i>"),
       "eight",
       "html",
       "<i>eight</i>",
       {}},
      {"8-bit HTML keeps its NULs",
       MsgObject{}.text8(0x1013, std::string("x\0\0", 3)),
       std::string("x\0\0", 3),  // the scan keeps what is not markup
       "html",
       std::string("x\0\0", 3),
       {}},
      {"empty Unicode HTML over compressed RTF",
       MsgObject{}.text(0x1013, "").binary(0x1009, stored_rtf("{\\rtf1 Text}")),
       "",
       "html",
       "",
       {}},
      {"RTF of ten bytes",
       MsgObject{}.binary(0x1009, Blob(10, 0)),
       "",
       "none",
       std::nullopt,
       {"compressed RTF body could not be decoded: shorter than the 16-byte header"}},
      {"RTF", MsgObject{}.binary(0x1009, stored_rtf("{\\rtf1\\ansi Plain words}")), "Plain words", "rtf", std::nullopt, {}},
      {"RTF made from HTML",
       MsgObject{}.binary(0x1009, stored_rtf(html_rtf)),
       "Hello",
       "rtf-html",
       "<p>Hello</p>",
       {}},
      {"nothing", MsgObject{}, "", "none", std::nullopt, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const MsgMessage m = read_built(row.message);
    EXPECT_EQ(m.body, row.body);
    EXPECT_EQ(m.body_source, row.source);
    EXPECT_EQ(m.body_html, row.html);
    EXPECT_EQ(m.notes, row.notes);
  }
}

TEST(ReadMsg, HtmlBodyCodePageNotes) {
  MsgObject undefined;
  // With 0x3FDE=932, the bytes 81 7F count as one undefined sequence and become one U+FFFD note.
  undefined.int32(0x3FDE, 932).text8(0x1013, "<p>\x81\x7F</p>");
  EXPECT_EQ(read_built(undefined).notes,
            std::vector<std::string>{"HTML body: 1 byte sequence(s) undefined in code page 932 replaced with U+FFFD"});
  // The plain body's note is kept even when the HTML body is shown.
  MsgObject both;
  // The plain body "  " is blank, but its decoding note was already recorded when it was read. The
  // HTML body is then shown, so both notes appear, the plain body's first because it is read
  // first.
  both.int32(0x3FFD, 20269).text8(0x1000, "  ").text8(0x1013, "<p>\xE9</p>");
  const MsgMessage m = read_built(both);
  EXPECT_EQ(m.body_source, "html");
  EXPECT_EQ(m.body, "\u00E9");
  EXPECT_EQ(m.notes, (std::vector<std::string>{"code page 20269 not supported; 8-bit strings decoded as Latin-1",
                                               "HTML body: code page 20269 not supported; decoded as Latin-1"}));
}

TEST(ReadMsg, RecipientsInStorageNameOrder) {
  MsgObject o;
  o.recipient(MsgObject{}.text(0x3001, "Ann").text(0x39FE, "ann@x").text(0x3003, "EX:ann").int32(0x0C15, 2));
  o.recipient(MsgObject{}.text(0x3001, "Bob").text(0x39FE, "  ").text(0x3003, "bob@x"));
  o.recipient(MsgObject{}.int32(0x0C15, 0x10000003));
  o.recipient(MsgObject{}.text(0x3001, "Dee").prop(0x0C15, 0x0014, 0x7'0000'0102));
  // Recipient storages are read in the order list_storage gives them, which follows their names.
  // Renaming the first recipient to #0000000A therefore moves Ann last.
  std::vector<CfbStream> streams = msg_streams(o);
  // Store the first recipient under the highest number and add a stream and
  // a storage whose names only look like recipients.
  for (CfbStream& s : streams) {
    if (s.path.size() > 1 && s.path[0] == "__recip_version1.0_#00000000") s.path[0] = "__recip_version1.0_#0000000A";
  }
  // This stream looks like a recipient but is skipped because it is not a storage. The upper-case
  // "__RECIP" storage is skipped because starts_with is case-sensitive.
  streams.push_back({{"__recip_version1.0_#00000009"}, {1}});
  streams.push_back({{"__RECIP_version1.0_#00000008", "__properties_version1.0"}, Blob(8)});
  Result<MsgMessage> read = read_streams(streams);
  ASSERT_TRUE(read.ok());
  const std::vector<MsgRecipient>& r = read->recipients;
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].name, "Bob");
  EXPECT_EQ(r[0].address, "bob@x");
  // With no type property, the default is 1. 0x10000003 & 0xFF gives 3. The Long 0x7'0000'0102 is
  // cut to 0x102, then to 0x02.
  EXPECT_EQ(r[0].recipient_type, 1);  // no type property
  EXPECT_EQ(r[1].name, "");
  EXPECT_EQ(r[1].address, "");
  EXPECT_EQ(r[1].recipient_type, 3);  // flag bits dropped
  EXPECT_EQ(r[2].name, "Dee");
  EXPECT_EQ(r[2].recipient_type, 2);  // the low 32 bits of a Long, then the low 8
  EXPECT_EQ(r[3].name, "Ann");
  EXPECT_EQ(r[3].address, "ann@x");
  EXPECT_EQ(r[3].recipient_type, 2);
}

TEST(ReadMsg, ConsecutiveDuplicateNotesKeptOnce) {
  // Code page 20269 on the plain body, the HTML body and two recipients: the
  // recipients' equal notes come in a row, the body's is further apart.
  MsgObject o;
  // Notes are removed by std::unique, which drops only adjacent repeats. The two recipients' equal
  // notes come in a row and collapse into one. The body's identical note is kept, because the HTML
  // note sits between them. The attachment's note comes last, from read_attachment.
  o.int32(0x3FFD, 20269).text8(0x1000, "b\xE9").text8(0x1013, "<p>h</p>");
  o.recipient(MsgObject{}.text8(0x3001, "\xC9mile"));
  o.recipient(MsgObject{}.text8(0x3001, "Z\xF6\xE9"));
  o.attachment(MsgObject{}.text(0x3707, "ref.txt"));
  const MsgMessage m = read_built(o);
  EXPECT_EQ(m.recipients.at(0).name, "\u00C9mile");
  EXPECT_EQ(m.notes, (std::vector<std::string>{
                         "code page 20269 not supported; 8-bit strings decoded as Latin-1",
                         "HTML body: code page 20269 not supported; decoded as Latin-1",
                         "code page 20269 not supported; 8-bit strings decoded as Latin-1",
                         "__attach_version1.0_#00000000: attach method 1, no data stream (__substg1.0_37010102) — a "
                         "reference-only attachment; nothing to embed",
                     }));
}

}  // namespace
}  // namespace vestrim::msg
