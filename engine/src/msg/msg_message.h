#pragma once

// The parsed form of an Outlook .msg file ([MS-OXMSG]): what the reader
// produces and the renderer reads. An attached message is owned by its
// attachment record, so a message is a tree with no sharing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vestrim::msg {

struct MsgAttachment;

// One recipient storage ("__recip_version1.0_#...").
struct MsgRecipient {
  std::string name;              // PidTagDisplayName
  std::string address;           // PidTagSmtpAddress, else PidTagEmailAddress
  std::uint8_t recipient_type = 1;  // 1 To, 2 Cc, 3 Bcc (low 8 bits as stored)
};

// One message storage: the file's root, or an attached message's storage.
// Texts are empty when their property is absent.
struct MsgMessage {
  std::string message_class;
  std::string subject;
  std::string sender_name;
  std::string sender_address;
  std::string display_to;
  std::string display_cc;
  std::string display_bcc;
  std::vector<MsgRecipient> recipients;  // in storage-name order
  std::string message_id;
  std::string transport_headers;
  std::string body;
  std::vector<MsgAttachment> attachments;  // in storage-name order
  std::vector<std::string> notes;          // consecutive duplicates removed
  std::optional<std::string> date;           // submit time, else creation time (UTC)
  std::optional<std::string> delivery_date;  // delivery time (UTC)
  std::optional<std::string> body_html;      // HTML source of the body, when there is one
  std::string body_source = "none";  // "body", "html", "rtf", "rtf-html" or "none"
  std::uint32_t code_page = 1252;    // code page of the message's 8-bit strings
};

// One attachment storage ("__attach_version1.0_#...").
struct MsgAttachment {
  std::string name;       // name to show and embed under
  std::string mime_type;  // as stored, else by kind or extension
  // The attachment's bytes; for an attached message, a standalone .msg file
  // holding it.
  std::vector<std::uint8_t> data;
  std::optional<std::string> content_id;
  // The attached message (attach method 5), parsed.
  std::unique_ptr<MsgMessage> embedded;
  bool hidden = false;
  // The reader's safety limits stopped it: an attached message left
  // unparsed (nested too deep, or past the file's bounds), or data left out
  // at the file's bound. Without `data` it is then no reference-only
  // attachment: its data is in the file.
  bool stopped_at_limits = false;
};

}  // namespace vestrim::msg
