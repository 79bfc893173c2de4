#include "msg/msg_reader.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "mime/html_text.h"
#include "msg/compressed_rtf.h"
#include "msg/limits.h"
#include "msg/msg_date.h"
#include "msg/property_ids.h"
#include "msg/property_lookup.h"
#include "msg/property_stream.h"
#include "msg/rtf_text.h"
#include "msg/read_state.h"
#include "msg/string_property.h"

namespace vestrim::msg {
namespace {

using cfb::CfbChild;
using cfb::CfbPath;

constexpr std::string_view kSubstgPrefix = "__substg1.0_";
constexpr std::string_view kRecipientPrefix = "__recip_version1.0_#";
constexpr std::string_view kAttachmentPrefix = "__attach_version1.0_#";

// The three stored forms of the HTML body (PidTagHtml, 0x1013).
constexpr std::string_view kHtmlBinary = "__substg1.0_10130102";
constexpr std::string_view kHtml8Bit = "__substg1.0_1013001E";
constexpr std::string_view kHtmlUnicode = "__substg1.0_1013001F";

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool is_listed(const std::vector<CfbChild>& children, std::string_view name) {
  return std::any_of(children.begin(), children.end(), [&](const CfbChild& c) { return c.name == name; });
}

CfbPath child_path(const CfbPath& path, std::string_view name) {
  CfbPath out = path;
  out.emplace_back(name);
  return out;
}

// The bytes of the stream `name` when it is listed and holds at least one.
std::optional<std::vector<std::uint8_t>> html_stream(const cfb::CfbFile& file, const CfbPath& path,
                                                     const std::vector<CfbChild>& children, std::string_view name,
                                                     std::uint16_t type) {
  if (!is_listed(children, name)) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> bytes = read_property_stream(file, path, prop::kHtml, type);
  if (!bytes || bytes->empty()) return std::nullopt;
  return bytes;
}

// The HTML body: the binary form, else the 8-bit form, decoded through the
// HTML code page exactly as stored (no second decoding, NULs kept); else
// the Unicode form, even when empty.
std::optional<std::string> read_html_body(const cfb::CfbFile& file, const CfbPath& path,
                                          const std::vector<CfbChild>& children, std::uint32_t html_code_page,
                                          std::vector<std::string>& notes) {
  std::optional<std::vector<std::uint8_t>> bytes = html_stream(file, path, children, kHtmlBinary, kTypeBinary);
  if (!bytes) bytes = html_stream(file, path, children, kHtml8Bit, kTypeString8);
  if (bytes) {
    CodePageText decoded = decode_8bit_string(*bytes, html_code_page);
    if (!decoded.supported) {
      notes.push_back(fmt::format("HTML body: code page {} not supported; decoded as Latin-1", html_code_page));
    } else if (decoded.undefined != 0) {
      notes.push_back(fmt::format("HTML body: {} byte sequence(s) undefined in code page {} replaced with U+FFFD",
                                  decoded.undefined, html_code_page));
    }
    return std::move(decoded.text);
  }
  if (is_listed(children, kHtmlUnicode)) {
    if (std::optional<std::vector<std::uint8_t>> unicode =
            read_property_stream(file, path, prop::kHtml, kTypeUnicode)) {
      return decode_unicode_string(*unicode);
    }
  }
  return std::nullopt;
}

// The body from the compressed RTF, when there is one. The stream as read,
// the RTF decoded from it and the text made from that are taken from what
// the file may hold; where that runs out the body keeps what was made, with
// a note.
void read_rtf_body(const cfb::CfbFile& file, const CfbPath& path, MsgMessage& message,
                   std::vector<std::string>& notes, MsgReadState& state) {
  std::optional<std::vector<std::uint8_t>> rtf = read_property_stream(file, path, prop::kRtfCompressed, kTypeBinary);
  if (!rtf) return;
  state.charge(rtf->size());
  Result<DecodedRtf> decoded = decompress_rtf(*rtf, state.bytes.left());
  rtf.reset();
  if (!decoded) {
    notes.push_back(fmt::format("compressed RTF body could not be decoded: {}", decoded.error()));
    return;
  }
  state.charge(decoded->rtf.size());
  RtfBody text = rtf_to_text(Bytes(decoded->rtf), state.bytes);
  if (decoded->cut || text.cut) notes.emplace_back(kRtfBodyCut);
  message.body = std::move(text.body);
  message.body_source = std::move(text.body_source);
  if (text.body_html) message.body_html = std::move(text.body_html);
}

// Sets `body`, `body_source` and perhaps `body_html` from the first usable
// of the plain body, the HTML body and the compressed RTF body.
void choose_body(const cfb::CfbFile& file, const CfbPath& path, std::string plain, MsgMessage& message,
                 std::vector<std::string>& notes, MsgReadState& state) {
  if (!is_blank(plain)) {
    message.body = std::move(plain);
    message.body_source = "body";
    return;
  }
  if (message.body_html) {
    message.body = mime::html_to_text(*message.body_html);
    message.body_source = "html";
    return;
  }
  read_rtf_body(file, path, message, notes, state);
}

MsgRecipient read_recipient(const cfb::CfbFile& file, const CfbPath& path, std::uint32_t code_page,
                            std::vector<std::string>& notes, MsgReadState& state) {
  const std::vector<CfbChild> children = file.list_storage(path).value_or(std::vector<CfbChild>{});
  const std::vector<FixedProperty> fixed = read_bounded_fixed_properties(file, path, kRecipientOrAttachmentHeaderSize, state);
  MsgRecipient recipient;
  const auto text = [&](std::uint16_t id) {
    return read_bounded_string(file, path, children, id, code_page, notes, notes, state);
  };
  recipient.name = text(prop::kDisplayName);
  std::string smtp = text(prop::kSmtpAddress);
  std::string email = text(prop::kEmailAddress);
  recipient.address = first_non_blank({&smtp, &email});
  // Flag bits above the type ([MS-OXOMSG] 2.2.3.1) are dropped.
  recipient.recipient_type = static_cast<std::uint8_t>(find_int(fixed, prop::kRecipientType).value_or(1) & 0xFF);
  return recipient;
}

// Everything of one message but its attachments, in the order it is read:
// code pages, header texts, dates, body and recipients. Gives the code page
// of the message's 8-bit strings.
std::uint32_t read_message_fields(const cfb::CfbFile& file, const CfbPath& path, std::size_t header_size,
                                  const std::vector<CfbChild>& children, MsgMessage& message,
                                  std::vector<std::string>& notes, MsgReadState& state) {
  const std::vector<FixedProperty> fixed = read_bounded_fixed_properties(file, path, header_size, state);
  const MsgCodePages pages = choose_code_pages(fixed);
  message.code_page = pages.message;

  // Code-page trouble in the message's own header fields is not reported.
  const auto header_text = [&](std::uint16_t id) {
    std::vector<std::string> scratch;
    return read_bounded_string(file, path, children, id, pages.message, scratch, notes, state);
  };
  message.message_class = header_text(prop::kMessageClass);
  message.subject = header_text(prop::kSubject);
  std::string sender_name = header_text(prop::kSenderName);
  std::string sent_representing_name = header_text(prop::kSentRepresentingName);
  std::string sender_smtp = header_text(prop::kSenderSmtpAddress);
  std::string sent_representing_smtp = header_text(prop::kSentRepresentingSmtpAddress);
  std::string sender_email = header_text(prop::kSenderEmailAddress);
  std::string sent_representing_email = header_text(prop::kSentRepresentingEmailAddress);
  message.display_to = header_text(prop::kDisplayTo);
  message.display_cc = header_text(prop::kDisplayCc);
  message.display_bcc = header_text(prop::kDisplayBcc);
  message.message_id = header_text(prop::kInternetMessageId);
  message.transport_headers = header_text(prop::kTransportMessageHeaders);
  message.sender_name = first_non_blank({&sender_name, &sent_representing_name});
  message.sender_address =
      first_non_blank({&sender_smtp, &sent_representing_smtp, &sender_email, &sent_representing_email});

  std::optional<std::uint64_t> sent = find_time(fixed, prop::kClientSubmitTime);
  if (!sent) sent = find_time(fixed, prop::kCreationTime);
  if (sent) message.date = filetime_text(*sent);
  if (const std::optional<std::uint64_t> delivered = find_time(fixed, prop::kMessageDeliveryTime)) {
    message.delivery_date = filetime_text(*delivered);
  }

  std::string plain = read_bounded_string(file, path, children, prop::kBody, pages.message, notes, notes, state);
  message.body_html = read_html_body(file, path, children, pages.html, notes);
  choose_body(file, path, std::move(plain), message, notes, state);

  for (const CfbChild& child : children) {
    if (!child.is_storage || !starts_with(child.name, kRecipientPrefix)) continue;
    state.charge(kRecordCost);
    message.recipients.push_back(read_recipient(file, child_path(path, child.name), pages.message, notes, state));
  }
  // The bodies count against what the file may hold; a message past the
  // bound is still kept (its attached messages are then not read).
  const std::uint64_t bodies = message.body.size() + (message.body_html ? message.body_html->size() : 0);
  state.charge(kRecordCost + bodies);

  return pages.message;
}

void remove_consecutive_duplicates(std::vector<std::string>& notes) {
  notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
}

}  // namespace

Result<MsgMessage> read_msg(Bytes bytes) {
  Result<cfb::CfbFile> file = cfb::CfbFile::open(bytes);
  if (!file) return std::move(file).take_error();
  const std::vector<CfbChild> root = file->list_storage({}).value_or(std::vector<CfbChild>{});
  const bool is_message = std::any_of(root.begin(), root.end(), [](const CfbChild& c) {
    return c.name == kFixedPropertiesStream || starts_with(c.name, kSubstgPrefix);
  });
  if (!is_message) {
    return Error{"CFB container but not a .msg (no __properties_version1.0 or __substg1.0_ streams at the root)"};
  }
  return read_message_storage(*file, {}, kTopLevelHeaderSize);
}

MsgMessage read_message_storage(const cfb::CfbFile& file, const CfbPath& path, std::size_t header_size) {
  MsgReadState state = MsgReadState::for_file(file);
  return read_message_storage(file, path, header_size, state);
}

MsgMessage read_message_storage(const cfb::CfbFile& file, const CfbPath& path, std::size_t header_size,
                                 MsgReadState& state) {
  MsgMessage message;
  read_message_storage(file, path, header_size, state, message);
  return message;
}

void read_message_storage(const cfb::CfbFile& file, const CfbPath& path, std::size_t header_size,
                          MsgReadState& state, MsgMessage& message) {
  // Only what the attachments need stays on this frame while they are read:
  // an attachment may hold a message that comes back here, one level down.
  std::vector<std::string> notes;
  const std::vector<CfbChild> children = file.list_storage(path).value_or(std::vector<CfbChild>{});
  (void)state.take_walks(children.size() + 1);
  const std::uint32_t code_page = read_message_fields(file, path, header_size, children, message, notes, state);
  for (const CfbChild& child : children) {
    if (!child.is_storage || !starts_with(child.name, kAttachmentPrefix)) continue;
    const std::size_t position = message.attachments.size() + 1;
    message.attachments.push_back(read_attachment(file, path, child.name, code_page, position, notes, state));
  }
  remove_consecutive_duplicates(notes);
  message.notes = std::move(notes);
}

}  // namespace vestrim::msg
