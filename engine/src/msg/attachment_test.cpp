/*
 * Tests how attachment storages of built .msg files become MsgAttachment records, and how an
 * attachment's extension picks its media type. Most cases build a message with MsgObject and read
 * it with read_built. They then check name, media type, content id, hidden flag, data, embedded
 * message and notes. Attached messages (attach method 5) are checked both as parsed nested
 * messages and as standalone .msg files that read_msg accepts.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "cfb/cfb_file.h"
#include "cfb/testing/msg_builder.h"
#include "cfb/writer.h"
#include "msg/media_type.h"
#include "msg/msg_reader.h"
#include "msg/msg_test_support.h"

namespace vestrim::msg {
namespace {

using cfb::CfbStream;
using cfb::testing::msg_streams;
using testing::blob;
using testing::Blob;
using testing::MsgObject;
using testing::read_built;

// The media type an attached message gets when it has none of its own, also expected for a ".msg"
// name.
constexpr char kOutlook[] = "application/vnd.ms-outlook";

// The attachment of a message that has only `attachment`.
MsgMessage with_attachment(MsgObject attachment) { return read_built(MsgObject{}.attachment(std::move(attachment))); }

// A non-empty extension property decides the extension, even a lone '.', which gives the empty
// one; otherwise the name's part after its last dot is used, or the whole name when there is no
// dot. Leading dots do not count and only ASCII letters are lower-cased. Anything not in the
// table, "gz" or an empty extension for example, falls back to application/octet-stream.
TEST(MediaType, ByExtension) {
  struct Row {
    const char* extension_property;
    const char* name;
    const char* type;
  };
  const Row rows[] = {
      {"", "Report.PDF", "application/pdf"},
      {".JPG", "x.bin", "image/jpeg"},
      {"..jpg", "", "image/jpeg"},
      {"jpeg", "", "image/jpeg"},
      {".", "photo.png", "application/octet-stream"},  // a lone '.' is the empty extension
      {"", "pdf", "application/pdf"},                  // no dot: the whole name
      {"", "README", "application/octet-stream"},
      {"", "archive.tar.gz", "application/octet-stream"},
      {"", "ends-in-dot.", "application/octet-stream"},
      {"", "", "application/octet-stream"},
      {"", "a.GIF", "image/gif"},
      {"", "page.htm", "text/html"},
      {"", "page.HTML", "text/html"},
      {"", "notes.txt", "text/plain"},
      {"", "a.doc", "application/msword"},
      {"", "a.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"", "a.xls", "application/vnd.ms-excel"},
      {"", "a.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"", "a.zip", "application/zip"},
      {"", "fwd.msg", kOutlook},
      {"", "fwd.eml", "message/rfc822"},
      {"", "x.jp\xC3\x89G", "application/octet-stream"},  // only ASCII letters are lower-cased
  };
  for (const Row& row : rows) {
    // The streamed pair names the failing row, since the table has no labels of its own.
    EXPECT_EQ(media_type_for_extension(attachment_extension(row.extension_property, row.name)), row.type)
        << "'" << row.extension_property << "' '" << row.name << "'";
  }
}

// The name is the first of the long, short and display names that is not blank, kept as written
// with its spaces. A stored media type is kept in its own case, and only a missing one is looked
// up by extension. An empty content id reads as absent, but one of spaces is kept. The hidden flag
// is read from an Int or a Bool; with both a Bool false and an Int 1 stored, it reads false.
TEST(ReadAttachment, NamesTypesAndFlags) {
  struct Row {
    const char* what;
    MsgObject attachment;
    const char* name;
    const char* type;
    std::optional<std::string> content_id;
    bool hidden;
  };
  // Every row stores this blob as the data and expects it back unchanged, with no embedded message
  // and no notes.
  const Blob data = blob("%PDF-1.4");
  const Row rows[] = {
      {"long name, no type, no extension",
       MsgObject{}.text(0x3707, "Report.PDF").text(0x3704, "REPORT~1.PDF").binary(0x3701, data),
       "Report.PDF",
       "application/pdf",
       std::nullopt,
       false},
      {"short name when the long one is blank",
       MsgObject{}.text(0x3707, " ").text(0x3704, "SHORT.TXT").text(0x3001, "Display").binary(0x3701, data),
       "SHORT.TXT",
       "text/plain",
       std::nullopt,
       false},
      {"display name last, stored whole",
       MsgObject{}.text(0x3001, " Shown name ").binary(0x3701, data),
       " Shown name ",
       "application/octet-stream",
       std::nullopt,
       false},
      {"extension property .JPG",
       MsgObject{}.text(0x3707, "x.bin").text(0x3703, ".JPG").binary(0x3701, data),
       "x.bin",
       "image/jpeg",
       std::nullopt,
       false},
      {"extension property of a lone dot",
       MsgObject{}.text(0x3707, "photo.png").text(0x3703, ".").binary(0x3701, data),
       "photo.png",
       "application/octet-stream",
       std::nullopt,
       false},
      {"media type kept as stored",
       MsgObject{}.text(0x3707, "a.png").text(0x370E, "Image/JPEG").binary(0x3701, data),
       "a.png",
       "Image/JPEG",
       std::nullopt,
       false},
      {"empty content id is absent",
       MsgObject{}.text(0x3707, "a").text(0x3712, "").binary(0x3701, data),
       "a",
       "application/octet-stream",
       std::nullopt,
       false},
      {"content id of spaces is present",
       MsgObject{}.text(0x3707, "a").text(0x3712, "  ").binary(0x3701, data),
       "a",
       "application/octet-stream",
       "  ",
       false},
      {"hidden as Int 2",
       MsgObject{}.text(0x3707, "a").int32(0x7FFE, 2).binary(0x3701, data),
       "a",
       "application/octet-stream",
       std::nullopt,
       true},
      {"hidden as Bool false",
       MsgObject{}.text(0x3707, "a").boolean(0x7FFE, false).int32(0x7FFE, 1).binary(0x3701, data),
       "a",
       "application/octet-stream",
       std::nullopt,
       false},
      {"hidden as Bool true, content id kept",
       MsgObject{}.text(0x3707, "logo.png").text(0x3712, "logo@x").boolean(0x7FFE, true).binary(0x3701, data),
       "logo.png",
       "image/png",
       "logo@x",
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const MsgMessage m = with_attachment(row.attachment);
    ASSERT_EQ(m.attachments.size(), 1u);
    const MsgAttachment& a = m.attachments[0];
    EXPECT_EQ(a.name, row.name);
    EXPECT_EQ(a.mime_type, row.type);
    EXPECT_EQ(a.content_id, row.content_id);
    EXPECT_EQ(a.hidden, row.hidden);
    EXPECT_EQ(a.data, data);
    EXPECT_FALSE(a.embedded);
    EXPECT_TRUE(m.notes.empty());
  }
}

TEST(ReadAttachment, UnnamedAttachmentsByPosition) {
  MsgObject o;
  // Only the first attachment gets a real name; the other two are blank and fall back to
  // "attachment-N" by their 1-based position. All three carry an empty data stream.
  for (int i = 0; i < 3; ++i) o.attachment(MsgObject{}.text(0x3707, i == 0 ? "first.txt" : " ").binary(0x3701, Blob{}));
  const MsgMessage m = read_built(o);
  ASSERT_EQ(m.attachments.size(), 3u);
  EXPECT_EQ(m.attachments[0].name, "first.txt");
  EXPECT_EQ(m.attachments[1].name, "attachment-2");
  EXPECT_EQ(m.attachments[2].name, "attachment-3");
  // An empty data stream is data, not a missing one.
  EXPECT_TRUE(m.attachments[2].data.empty());
  EXPECT_TRUE(m.notes.empty());
}

// Any method other than 5 with no data stream gives empty data and exactly one note naming the
// method; a missing method reads as 1. The row labelled a Long method stores 0x1'0000'0004 and the
// note says 4, so only the low 32 bits count.
TEST(ReadAttachment, ReferenceOnlyAttachments) {
  struct Row {
    const char* what;
    MsgObject attachment;
    const char* method;
  };
  const Row rows[] = {
      {"no attach method", MsgObject{}.text(0x3707, "a.txt"), "1"},
      {"attach method 6", MsgObject{}.text(0x3707, "a.txt").int32(0x3705, 6), "6"},
      {"a negative method", MsgObject{}.text(0x3707, "a.txt").int32(0x3705, -2), "-2"},
      {"a Long method", MsgObject{}.text(0x3707, "a.txt").prop(0x3705, 0x0014, 0x1'0000'0004), "4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const MsgMessage m = with_attachment(row.attachment);
    ASSERT_EQ(m.attachments.size(), 1u);
    EXPECT_TRUE(m.attachments[0].data.empty());
    // No media type is stored, so "a.txt" gives text/plain by extension even without data.
    EXPECT_EQ(m.attachments[0].mime_type, "text/plain");
    EXPECT_EQ(m.notes, std::vector<std::string>{fmt::format(
                           "__attach_version1.0_#00000000: attach method {}, no data stream (__substg1.0_37010102) — "
                           "a reference-only attachment; nothing to embed",
                           row.method)});
  }
}

TEST(ReadAttachment, NotesInStepOrder) {
  // Code page 20269: the five strings' notes, then the missing data, then the
  // extension's note; the equal notes in a row are kept once.
  MsgObject o;
  o.int32(0x3FFD, 20269);
  // The name's 0xE9 bytes come back as U+00E9 under Latin-1. The extension ".d\xF6c" is not in the
  // table, so the media type is application/octet-stream.
  o.attachment(MsgObject{}.text8(0x3707, "r\xE9sum\xE9").text8(0x3703, ".d\xF6" "c"));
  const MsgMessage m = read_built(o);
  EXPECT_EQ(m.attachments.at(0).name, "r\u00E9sum\u00E9");
  EXPECT_EQ(m.attachments.at(0).mime_type, "application/octet-stream");
  EXPECT_EQ(m.notes, (std::vector<std::string>{
                         "code page 20269 not supported; 8-bit strings decoded as Latin-1",
                         "__attach_version1.0_#00000000: attach method 1, no data stream (__substg1.0_37010102) — a "
                         "reference-only attachment; nothing to embed",
                         "code page 20269 not supported; 8-bit strings decoded as Latin-1",
                     }));
}

// Builds an attachment with attach method 5 that holds `message`, so reading it takes the
// attached-message path.
MsgObject attached_message(MsgObject message) { return MsgObject{}.int32(0x3705, 5).embed(std::move(message)); }

// An attached message without its own name is named after its subject plus ".msg", or "embedded
// message.msg" when the subject is empty, while a subject of spaces is used as it is. A stored
// name and media type are kept. The Long row stores 0xFF'0000'0005 and still takes the method-5
// path.
TEST(ReadAttachment, AttachedMessages) {
  struct Row {
    const char* what;
    MsgObject attachment;
    const char* name;
    const char* type;
    const char* subject;
  };
  const Row rows[] = {
      {"named by its subject", attached_message(MsgObject{}.text(0x0037, "Minutes")), "Minutes.msg", kOutlook, "Minutes"},
      {"no subject", attached_message(MsgObject{}), "embedded message.msg", kOutlook, ""},
      {"a subject of spaces", attached_message(MsgObject{}.text(0x0037, "  ")), "  .msg", kOutlook, "  "},
      {"its own name and type",
       attached_message(MsgObject{}.text(0x0037, "Minutes")).text(0x3707, "Fwd.msg").text(0x370E, "x/y"),
       "Fwd.msg",
       "x/y",
       "Minutes"},
      {"method 5 as a Long",
       MsgObject{}.prop(0x3705, 0x0014, 0xFF'0000'0005).embed(MsgObject{}.text(0x0037, "L")),
       "L.msg",
       kOutlook,
       "L"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const MsgMessage m = with_attachment(row.attachment);
    ASSERT_EQ(m.attachments.size(), 1u);
    const MsgAttachment& a = m.attachments[0];
    EXPECT_EQ(a.name, row.name);
    EXPECT_EQ(a.mime_type, row.type);
    ASSERT_TRUE(a.embedded);
    EXPECT_EQ(a.embedded->subject, row.subject);
    // The streamed note is evaluated only when the expectation fails, so at(0) then shows the
    // first unexpected note.
    EXPECT_TRUE(m.notes.empty()) << m.notes.at(0);
    // The data is a .msg of its own holding the same message.
    Result<MsgMessage> standalone = read_msg(a.data);
    ASSERT_TRUE(standalone.ok());
    EXPECT_EQ(standalone->subject, row.subject);
  }
}

// Method 5 without the embedded storage gives only the missing-storage note. The attachment keeps
// no data or embedded message and is named by position. Its media type stays empty, because the
// extension is only looked up on the data path.
TEST(ReadAttachment, AttachedMessageWithoutItsStorage) {
  MsgObject o;
  o.attachment(MsgObject{}.text(0x3707, "a.txt").binary(0x3701, blob("a")));
  o.attachment(MsgObject{}.int32(0x3705, 5).text(0x3703, ".pdf"));
  const MsgMessage m = read_built(o);
  ASSERT_EQ(m.attachments.size(), 2u);
  const MsgAttachment& a = m.attachments[1];
  EXPECT_EQ(a.name, "attachment-2");
  EXPECT_EQ(a.mime_type, "");  // no lookup by extension
  EXPECT_TRUE(a.data.empty());
  EXPECT_FALSE(a.embedded);
  EXPECT_EQ(m.notes, std::vector<std::string>{"__attach_version1.0_#00000001: attach method 5 (embedded message) but "
                                              "no __substg1.0_3701000D storage"});
}

TEST(ReadAttachment, ExtractionFailureKeepsTheMessage) {
  // An attached message whose property stream is too short for the header
  // of an embedded message cannot become a file of its own.
  MsgObject inner;
  inner.properties_stream = false;
  inner.text(0x0037, "Short header").stream("__properties_version1.0", Blob(10));
  // The message still parses from its other streams, so the embedded message and its subject-based
  // name survive; only the data is empty, and one note carries the extraction's error.
  const MsgMessage m = with_attachment(attached_message(inner));
  const MsgAttachment& a = m.attachments.at(0);
  ASSERT_TRUE(a.embedded);
  EXPECT_EQ(a.embedded->subject, "Short header");
  EXPECT_TRUE(a.data.empty());
  EXPECT_EQ(a.name, "Short header.msg");
  EXPECT_EQ(m.notes, std::vector<std::string>{"__attach_version1.0_#00000000: embedded message rendered inline but "
                                              "standalone .msg extraction failed: embedded MSG properties header is "
                                              "shorter than 24 bytes"});
}

// Three levels: an attachment holding a message, whose own attachment holds a message that has a
// plain file attachment. Each level is parsed and extracted in turn, and each keeps its own code
// page and notes.
TEST(ReadAttachment, NestedMessagesEachWithTheirOwnFile) {
  MsgObject innermost = MsgObject{}.text(0x0037, "Inner").text(0x1000, "inner body");
  innermost.attachment(MsgObject{}.text(0x3707, "leaf.txt").binary(0x3701, blob("leaf")));
  MsgObject middle = MsgObject{}.text(0x0037, "Middle").int32(0x3FFD, 20269).text8(0x1000, "mid\xE9");
  middle.attachment(attached_message(innermost));
  const MsgMessage m = with_attachment(attached_message(middle));
  EXPECT_TRUE(m.notes.empty());
  const MsgAttachment& outer = m.attachments.at(0);
  ASSERT_TRUE(outer.embedded);
  EXPECT_EQ(outer.embedded->subject, "Middle");
  EXPECT_EQ(outer.embedded->code_page, 20269u);
  // The attached message's notes stay its own.
  EXPECT_EQ(outer.embedded->notes,
            std::vector<std::string>{"code page 20269 not supported; 8-bit strings decoded as Latin-1"});
  const MsgAttachment& inner = outer.embedded->attachments.at(0);
  ASSERT_TRUE(inner.embedded);
  EXPECT_EQ(inner.embedded->body, "inner body");
  // The innermost message stores no code page, so it reads as 1252 rather than taking 20269 from
  // its parent.
  EXPECT_EQ(inner.embedded->code_page, 1252u);
  EXPECT_EQ(inner.embedded->attachments.at(0).data, blob("leaf"));

  // Each standalone file holds its own storage: the outer one both levels,
  // the inner one only the innermost message.
  Result<MsgMessage> outer_file = read_msg(outer.data);
  Result<MsgMessage> inner_file = read_msg(inner.data);
  ASSERT_TRUE(outer_file.ok());
  ASSERT_TRUE(inner_file.ok());
  EXPECT_EQ(outer_file->subject, "Middle");
  EXPECT_EQ(outer_file->body, "mid\u00E9");
  ASSERT_TRUE(outer_file->attachments.at(0).embedded);
  EXPECT_EQ(outer_file->attachments.at(0).embedded->subject, "Inner");
  EXPECT_EQ(inner_file->subject, "Inner");
  EXPECT_EQ(inner_file->attachments.at(0).name, "leaf.txt");
  // The outer file also carries the inner message's storage, so it must be the larger of the two.
  EXPECT_LT(inner.data.size(), outer.data.size());
}

// Attachments are read in storage-name order, not in the order they were built.
TEST(ReadAttachment, AttachmentsInStorageNameOrder) {
  MsgObject o;
  o.attachment(MsgObject{}.text(0x3707, "zero").binary(0x3701, Blob{}));
  o.attachment(MsgObject{}.binary(0x3701, Blob{}));
  std::vector<CfbStream> streams = msg_streams(o);
  for (CfbStream& s : streams) {
    // Only streams inside the first attachment's storage are renamed (paths longer than one),
    // moving it to #00000010. That puts it after #00000001, so the nameless attachment is read
    // first and becomes attachment-1.
    if (s.path.size() > 1 && s.path[0] == "__attach_version1.0_#00000000") s.path[0] = "__attach_version1.0_#00000010";
  }
  // A stream with an attachment's name is not an attachment.
  streams.push_back({{"__attach_version1.0_#00000005"}, {1}});
  // Building the file from the edited streams skips MsgObject, so the renamed storage reaches
  // read_msg as it is.
  Result<std::vector<std::uint8_t>> file = cfb::build_cfb(streams);
  ASSERT_TRUE(file.ok());
  Result<MsgMessage> m = read_msg(*file);
  ASSERT_TRUE(m.ok());
  ASSERT_EQ(m->attachments.size(), 2u);
  EXPECT_EQ(m->attachments[0].name, "attachment-1");  // #00000001, the first by name
  EXPECT_EQ(m->attachments[1].name, "zero");
}

}  // namespace
}  // namespace vestrim::msg
