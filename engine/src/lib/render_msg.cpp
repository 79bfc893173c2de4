/*
 * Turns a parsed Outlook message into report sections: one Section for the message itself, then,
 * depth first, one for each message attached to it. Each attachment becomes a listing line and,
 * when it carries data, a file embedded in the document. The section is appended before its
 * attached messages are rendered, so a parent always precedes its children. Bodies and attachment
 * data are moved out of the message rather than copied.
 */
#include "lib/render_msg.h"

#include <fmt/format.h>

#include <utility>

#include "lib/embedded_name.h"
#include "lib/render_eml.h"
#include "msg/msg_reader.h"
#include "pdfout/font_choice.h"
#include "pdfout/pdf_document.h"

namespace vestrim::lib {
namespace {

std::string sender_text(const msg::MsgMessage& message) {
  if (message.sender_address.empty()) return message.sender_name;
  if (message.sender_name.empty()) return message.sender_address;
  return fmt::format("{} <{}>", message.sender_name, message.sender_address);
}

// Embeds the attachments of `message` and lists them; collects the messages
// attached to it, in attachment order.
void render_attachments(msg::MsgMessage& message, pdfout::PdfDocument& doc, Section& section,
                        std::vector<msg::MsgMessage*>& attached) {
  // Counts every attachment from 1, attached messages and skipped ones included, so the fallback
  // name of the fourth attachment is built from 4 whatever kinds come before it.
  std::size_t position = 0;
  for (msg::MsgAttachment& attachment : message.attachments) {
    const std::string& name = attachment.name;
    const std::string unnamed = msg::unnamed_attachment_name(++position);
    // Checked first: an attached message is always queued for its own section, whether or not its
    // standalone bytes were extracted; the pointer stays valid while `message` owns the
    // attachment.
    if (attachment.embedded) {
      attached.push_back(attachment.embedded.get());
      if (attachment.data.empty()) {
        section.attachment_lines.push_back(fmt::format(
            "{} (attached message — rendered as the next section; standalone .msg extraction failed)", name));
        continue;
      }
      section.attachment_lines.push_back(
          fmt::format("{} ({}, {} bytes; standalone extracted .msg — rendered as the next section too)", name,
                      attachment.mime_type, attachment.data.size()));
      embed_attachment(section, doc, standalone_message_file_name(name, unnamed), attachment.mime_type,
                       std::move(attachment.data));
      continue;
    }
    // Order matters: this case and the next both have no data, and only the limits flag tells them
    // apart.
    if (attachment.data.empty() && attachment.stopped_at_limits) {
      section.attachment_lines.push_back(
          fmt::format("{} (not embedded — the file exceeds the reader's safety limits)", name));
      continue;
    }
    if (attachment.data.empty()) {
      section.attachment_lines.push_back(
          fmt::format("{} (no data in the file — reference-only attachment, not embedded)", name));
      continue;
    }
    std::string marks;
    if (attachment.content_id) marks += " [inline]";
    if (attachment.hidden) marks += " [hidden]";
    add_attachment(section, doc, name, unnamed, attachment.mime_type, std::move(attachment.data), marks);
  }
}

}  // namespace

std::string format_recipient(const msg::MsgRecipient& recipient) {
  if (recipient.address.empty()) return recipient.name;
  if (recipient.name.empty() || recipient.name == recipient.address) return recipient.address;
  return fmt::format("{} <{}>", recipient.name, recipient.address);
}

std::string join_recipients(const std::vector<msg::MsgRecipient>& recipients, std::uint8_t type) {
  std::string joined;
  bool first = true;
  for (const auto& recipient : recipients) {
    if (recipient.recipient_type != type) continue;
    if (!first) joined += "; ";
    joined += format_recipient(recipient);
    first = false;
  }
  return joined;
}

void render_msg(msg::MsgMessage& message, pdfout::PdfDocument& doc, std::vector<Section>& sections,
                std::uint64_t level) {
  Section section;
  // A non-empty display line is used as is; otherwise To (type 1) and Cc (type 2) are built from
  // the recipient list.
  const std::string to = message.display_to.empty() ? join_recipients(message.recipients, 1) : message.display_to;
  const std::string cc = message.display_cc.empty() ? join_recipients(message.recipients, 2) : message.display_cc;
  section.from = sender_text(message);
  // The message date wins over the delivery date; with neither, the date is empty.
  section.date = message.date ? *message.date : message.delivery_date.value_or("");
  section.subject = message.subject;

  std::vector<HeaderLine> lines;
  if (level > 0) {
    lines.emplace_back("Attached message",
                       fmt::format("level {} — rendered inline; its attachments are embedded below", level));
  }
  lines.insert(lines.end(), {{"From", section.from},
                             {"To", to},
                             {"Cc", cc},
                             {"Date", section.date},
                             {"Subject", section.subject}});
  // header_lines leaves out empty values, so a message with no sender, recipients, date or subject
  // ends with no headers at all.
  section.headers = header_lines(std::move(lines));
  section.notes = message.notes;

  std::vector<msg::MsgMessage*> attached;
  render_attachments(message, doc, section, attached);

  // Counted before the body is moved out below, and over the kept header values only.
  section.unsupported_chars = pdfout::count_undrawable(message.body);
  for (const auto& line : section.headers) section.unsupported_chars += pdfout::count_undrawable(line.second);
  section.body = std::exchange(message.body, {});
  section.body_source = message.body_source;
  section.parts = message.attachments.size();
  sections.push_back(std::move(section));

  // Attached messages nest as deep as the reader allowed (it stops at a
  // fixed depth), so recursion here is bounded.
  for (msg::MsgMessage* child : attached) render_msg(*child, doc, sections, level + 1);
}

}  // namespace vestrim::lib
