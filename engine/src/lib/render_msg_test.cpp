/*
 * Tests render_msg and its recipient helpers on messages built in memory, with no .msg file read.
 * Small builders make byte vectors, minimal PNG heads whose colour type decides whether the image
 * can be placed inline, attached-message records and messages with only a subject. Each test
 * renders into a fresh PdfDocument and checks the Section fields: headers, attachment lines,
 * notes, images, embedded files, and the depth-first order and level lines of attached messages.
 */
#include "lib/render_msg.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/render_eml.h"
#include "pdfout/pdf_document.h"

namespace vestrim::lib {
namespace {

using msg::MsgAttachment;
using msg::MsgMessage;
using msg::MsgRecipient;

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// A PNG head (IHDR only) with the given bit depth and colour type.
std::vector<std::uint8_t> png_head(std::uint8_t depth, std::uint8_t colour) {
  // The length 24 is passed because the literal holds NUL bytes, where construction from a C
  // string would stop; the 24 bytes cover the signature, the IHDR length and type, and a width and
  // height of 2.
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x02\0\0\0\x02", 24);
  png += static_cast<char>(depth);
  png += static_cast<char>(colour);
  png += std::string(7, '\0');              // compression, filter, interlace, CRC
  png += std::string("\0\0\0\0IEND\0\0\0\0", 12);  // IEND chunk
  // 24, plus depth and colour (2), plus 7, plus the 12-byte IEND chunk gives 45, the size the
  // listing lines expect.
  return bytes(png);  // 45 bytes
}

// The default data "CFB" is 3 bytes, which the "3 bytes" listing line checks; passing "" gives an
// attached message with no standalone bytes.
MsgAttachment attached_message(std::string name, MsgMessage message, std::string_view data = "CFB") {
  MsgAttachment attachment;
  attachment.name = std::move(name);
  attachment.mime_type = "application/vnd.ms-outlook";
  attachment.data = bytes(data);
  attachment.embedded = std::make_unique<MsgMessage>(std::move(message));
  return attachment;
}

MsgMessage with_subject(std::string subject) {
  MsgMessage message;
  message.subject = std::move(subject);
  return message;
}

TEST(RenderMsg, FormatsRecipientsAndSender) {
  const struct {
    MsgRecipient recipient;
    std::string expected;
  } rows[] = {
      {{"Ann", "ann@x.org", 1}, "Ann <ann@x.org>"},
      {{"ann@x.org", "ann@x.org", 1}, "ann@x.org"},
      {{"", "ann@x.org", 1}, "ann@x.org"},
      {{"Ann", "", 1}, "Ann"},
      {{"", "", 1}, ""},
  };
  // In the second row a name equal to the address is dropped.
  for (const auto& row : rows) EXPECT_EQ(format_recipient(row.recipient), row.expected) << row.expected;

  const std::vector<MsgRecipient> list = {
      {"Ann", "ann@x.org", 1}, {"Cy", "cy@x.org", 2}, {"Bob", "", 1}, {"Hid", "h@x.org", 3}, {"", "", 1}};
  // Cy and Hid are of other types and skipped; the empty type-1 recipient contributes nothing but
  // its separator, hence the trailing "; ".
  EXPECT_EQ(join_recipients(list, 1), "Ann <ann@x.org>; Bob; ");
  EXPECT_EQ(join_recipients(list, 2), "Cy <cy@x.org>");
  EXPECT_EQ(join_recipients({}, 1), "");

  const struct {
    std::string name, address, from;
  } senders[] = {
      {"Ann", "ann@x.org", "Ann <ann@x.org>"},
      {"ann@x.org", "ann@x.org", "ann@x.org <ann@x.org>"},  // unlike a recipient, shown twice
      {"", "ann@x.org", "ann@x.org"},
      {"Ann", "", "Ann"},
  };
  for (const auto& row : senders) {
    MsgMessage message;
    message.sender_name = row.name;
    message.sender_address = row.address;
    pdfout::PdfDocument doc;
    std::vector<Section> sections;
    render_msg(message, doc, sections, 0);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].from, row.from);
  }
}

TEST(RenderMsg, HeaderLinesPreferDisplayLinesAndDates) {
  MsgMessage message = with_subject("Hello");
  message.sender_name = "Ann";
  // No display_to, so To is built from the type-1 recipients; display_cc is set, so Dee's Cc entry
  // is not used and Eve, of type 3, appears nowhere.
  message.recipients = {{"Bob", "bob@x.org", 1}, {"Cy", "", 1}, {"Dee", "dee@x.org", 2}, {"Eve", "e@x.org", 3}};
  message.display_cc = "Display Cc";
  // Only delivery_date is set, so it becomes the Date.
  message.delivery_date = "2020-01-02 03:04:05 UTC";
  message.body = "  body kept as is\n";
  message.body_source = "rtf";
  message.notes = {"n1", "n1"};

  pdfout::PdfDocument doc;
  std::vector<Section> sections;
  render_msg(message, doc, sections, 0);
  ASSERT_EQ(sections.size(), 1u);
  const Section& section = sections[0];
  const std::vector<HeaderLine> expected = {{"From", "Ann"},
                                            {"To", "Bob <bob@x.org>; Cy"},
                                            {"Cc", "Display Cc"},
                                            {"Date", "2020-01-02 03:04:05 UTC"},
                                            {"Subject", "Hello"}};
  EXPECT_EQ(section.headers, expected);
  EXPECT_EQ(section.body, "  body kept as is\n");
  EXPECT_EQ(section.body_source, "rtf");
  EXPECT_EQ(section.notes, message.notes);  // not deduplicated here
  EXPECT_EQ(section.parts, 0u);
  EXPECT_TRUE(section.attachment_lines.empty());

  // Once the message date is set it replaces the delivery date.
  message.date = "2021-05-06 07:08:09 UTC";
  sections.clear();
  render_msg(message, doc, sections, 0);
  EXPECT_EQ(sections[0].date, "2021-05-06 07:08:09 UTC");

  MsgMessage undated;
  sections.clear();
  render_msg(undated, doc, sections, 0);
  EXPECT_EQ(sections[0].date, "");
  // A default message has every header value empty, so no line survives.
  EXPECT_TRUE(sections[0].headers.empty());
}

TEST(RenderMsg, ListsAndEmbedsAttachments) {
  MsgMessage message;
  MsgAttachment both;
  both.name = "pic.bin";
  both.mime_type = "application/octet-stream";
  both.data = bytes("12345");
  both.content_id = "cid";
  both.hidden = true;
  MsgAttachment reference;
  reference.name = "link.txt";
  MsgAttachment rgba;
  rgba.name = "alpha.png";
  rgba.mime_type = "image/png";
  // Depth 8 with colour type 6 cannot be placed inline, as the expected note shows; colour type 2
  // below can.
  rgba.data = png_head(8, 6);
  MsgAttachment stopped;  // an attached message the reader's limits left unread
  stopped.name = "deep.msg";
  stopped.mime_type = "application/vnd.ms-outlook";
  // No data plus the limits flag: listed as too large rather than as reference-only.
  stopped.stopped_at_limits = true;
  MsgAttachment rgb;
  rgb.name = "ok.png";
  rgb.mime_type = "image/png";
  rgb.data = png_head(8, 2);
  message.attachments.push_back(std::move(both));
  message.attachments.push_back(std::move(reference));
  message.attachments.push_back(std::move(rgba));
  message.attachments.push_back(std::move(stopped));
  message.attachments.push_back(std::move(rgb));
  // Empty data: listed as a failed standalone extraction and not embedded, yet still rendered as
  // the second section.
  message.attachments.push_back(attached_message("inner.msg", with_subject("inner"), ""));

  pdfout::PdfDocument doc;
  std::vector<Section> sections;
  render_msg(message, doc, sections, 0);
  ASSERT_EQ(sections.size(), 2u);
  const Section& section = sections[0];
  const std::vector<std::string> lines = {
      "pic.bin (application/octet-stream, 5 bytes) [inline] [hidden]",
      "link.txt (no data in the file — reference-only attachment, not embedded)",
      "alpha.png (image/png, 45 bytes)",
      "deep.msg (not embedded — the file exceeds the reader's safety limits)",
      "ok.png (image/png, 45 bytes)",
      "inner.msg (attached message — rendered as the next section; standalone .msg extraction failed)",
  };
  EXPECT_EQ(section.attachment_lines, lines);
  EXPECT_EQ(section.notes, (std::vector<std::string>{
                               "alpha.png: image could not be placed inline (unsupported PNG type or malformed); "
                               "embedded as a file only"}));
  // Only ok.png is placed as an image; pic.bin, alpha.png and ok.png are the three embedded files,
  // in attachment order.
  EXPECT_EQ(section.images.size(), 1u);
  ASSERT_EQ(section.embedded_files.size(), 3u);
  EXPECT_EQ(section.embedded_files[2].name, "ok.png");
  // parts counts all six records, the unread and reference-only ones included.
  EXPECT_EQ(section.parts, 6u);
}

TEST(RenderMsg, AttachedMessagesFollowDepthFirst) {
  MsgMessage second = with_subject("second");
  MsgMessage first = with_subject("first");
  // first carries third, so the expected order is parent, first, third, second: each section is
  // followed by all of its own attached messages before its next sibling.
  first.attachments.push_back(attached_message("third.msg", with_subject("third")));
  MsgMessage parent = with_subject("parent");
  parent.attachments.push_back(attached_message("first.msg", std::move(first)));
  parent.attachments.push_back(attached_message("second.msg", std::move(second)));

  pdfout::PdfDocument doc;
  std::vector<Section> sections;
  render_msg(parent, doc, sections, 0);
  ASSERT_EQ(sections.size(), 4u);
  const char* order[] = {"parent", "first", "third", "second"};
  const char* levels[] = {nullptr, "level 1", "level 2", "level 1"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(sections[i].subject, order[i]);
    if (!levels[i]) {
      // The top-level section gets no "Attached message" line; its first header is Subject, its
      // only non-empty value.
      EXPECT_NE(sections[i].headers.front().first, "Attached message");
      continue;
    }
    EXPECT_EQ(sections[i].headers.front(),
              HeaderLine("Attached message",
                         std::string(levels[i]) + " — rendered inline; its attachments are embedded below"));
  }
  EXPECT_EQ(sections[0].attachment_lines[0],
            "first.msg (application/vnd.ms-outlook, 3 bytes; standalone extracted .msg — rendered as the next "
            "section too)");
  // first.msg and second.msg each carry 3 bytes, so both are embedded as standalone files in the
  // parent's section.
  EXPECT_EQ(sections[0].embedded_files.size(), 2u);
}

}  // namespace
}  // namespace vestrim::lib
