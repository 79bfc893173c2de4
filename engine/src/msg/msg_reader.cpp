#include "msg/msg_reader.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "mime/html_text.h"
#include "msg/limits.h"
#include "msg/msg_date.h"
#include "msg/compressed_rtf.h"
#include "msg/property_lookup.h"
#include "msg/property_stream.h"
#include "msg/rtf_text.h"
#include "msg/string_property.h"

namespace vestrim::msg {
namespace {

using cfb::CfbChild;
using cfb::CfbPath;

constexpr std::string_view kPropertiesStream = "__properties_version1.0";
constexpr std::string_view kSubstgPrefix = "__substg1.0_";
constexpr std::string_view kRecipientPrefix = "__recip_version1.0_#";
constexpr std::string_view kAttachmentPrefix = "__attach_version1.0_#";

// Property ids ([MS-OXPROPS]).
constexpr std::uint16_t kMessageClass = 0x001A;
constexpr std::uint16_t kSubject = 0x0037;
constexpr std::uint16_t kClientSubmitTime = 0x0039;
constexpr std::uint16_t kSentRepresentingName = 0x0042;
constexpr std::uint16_t kSentRepresentingEmailAddress = 0x0065;
constexpr std::uint16_t kTransportMessageHeaders = 0x007D;
constexpr std::uint16_t kRecipientType = 0x0C15;
constexpr std::uint16_t kSenderName = 0x0C1A;
constexpr std::uint16_t kSenderEmailAddress = 0x0C1F;
constexpr std::uint16_t kDisplayBcc = 0x0E02;
constexpr std::uint16_t kDisplayCc = 0x0E03;
constexpr std::uint16_t kDisplayTo = 0x0E04;
constexpr std::uint16_t kMessageDeliveryTime = 0x0E06;
constexpr std::uint16_t kBody = 0x1000;
constexpr std::uint16_t kRtfCompressed = 0x1009;
constexpr std::uint16_t kInternetMessageId = 0x1035;
constexpr std::uint16_t kDisplayName = 0x3001;
constexpr std::uint16_t kEmailAddress = 0x3003;
constexpr std::uint16_t kCreationTime = 0x3007;
constexpr std::uint16_t kSmtpAddress = 0x39FE;
constexpr std::uint16_t kSenderSmtpAddress = 0x5D01;
constexpr std::uint16_t kSentRepresentingSmtpAddress = 0x5D02;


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
                                                                const std::vector<CfbChild>& children,
                                                                std::string_view name, std::uint16_t type) {
  if (!is_listed(children, name)) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> bytes = read_property_stream(file, path, 0x1013, type);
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
    if (std::optional<std::vector<std::uint8_t>> unicode = read_property_stream(file, path, 0x1013, kTypeUnicode)) {
      return decode_unicode_string(*unicode);
    }
  }
  return std::nullopt;
}

// Sets `body`, `body_source` and perhaps `body_html` from the first usable
// of the plain body, the HTML body and the compressed RTF body.
void choose_body(const cfb::CfbFile& file, const CfbPath& path, std::string plain, MsgMessage& message,
                 std::vector<std::string>& notes) {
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
  const std::optional<std::vector<std::uint8_t>> rtf = read_property_stream(file, path, kRtfCompressed, kTypeBinary);
  if (!rtf) return;
  Result<std::vector<std::uint8_t>> decoded = decompress_rtf(*rtf);
  if (!decoded) {
    notes.push_back(fmt::format("compressed RTF body could not be decoded: {}", decoded.error()));
    return;
  }
  RtfBody text = rtf_to_text(Bytes(*decoded));
  message.body = std::move(text.body);
  message.body_source = std::move(text.body_source);
  if (text.body_html) message.body_html = std::move(text.body_html);
}

MsgRecipient read_recipient(const cfb::CfbFile& file, const CfbPath& path, std::uint32_t code_page,
                            std::vector<std::string>& notes) {
  const std::vector<CfbChild> children = file.list_storage(path).value_or(std::vector<CfbChild>{});
  const std::vector<FixedProperty> fixed = read_fixed_properties(file, path, kRecipientOrAttachmentHeaderSize);
  MsgRecipient recipient;
  recipient.name = read_string_property(file, path, children, kDisplayName, code_page, notes);
  std::string smtp = read_string_property(file, path, children, kSmtpAddress, code_page, notes);
  std::string email = read_string_property(file, path, children, kEmailAddress, code_page, notes);
  recipient.address = first_non_blank({&smtp, &email});
  // Flag bits above the type ([MS-OXOMSG] 2.2.3.1) are dropped.
  recipient.recipient_type = static_cast<std::uint8_t>(find_int(fixed, kRecipientType).value_or(1) & 0xFF);
  return recipient;
}

std::uint64_t text_bytes(const MsgMessage& m) {
  std::uint64_t total = m.message_class.size() + m.subject.size() + m.sender_name.size() +
                        m.sender_address.size() + m.display_to.size() + m.display_cc.size() +
                        m.display_bcc.size() + m.message_id.size() + m.transport_headers.size() + m.body.size() +
                        m.body_html.value_or(std::string{}).size();
  for (const MsgRecipient& r : m.recipients) total += kRecordCost + r.name.size() + r.address.size();
  return total;
}

void remove_consecutive_duplicates(std::vector<std::string>& notes) {
  notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
}

}  // namespace

MsgReadState MsgReadState::for_file(const cfb::CfbFile& file) {
  MsgReadState state;
  const std::uint64_t size = file.data.size();
  state.bytes_left = size * kMaxHeldBytesPerInputByte + kHeldBytesAllowance;
  state.walks_left = file.entries.size() * kWalksPerEntry + kWalkAllowance;
  return state;
}

bool MsgReadState::take_bytes(std::uint64_t bytes) {
  if (bytes > bytes_left) return false;
  bytes_left -= bytes;
  return true;
}

bool MsgReadState::take_walks(std::uint64_t walks) {
  if (walks > walks_left) {
    walks_left = 0;
    return false;
  }
  walks_left -= walks;
  return true;
}

Result<MsgMessage> read_msg(Bytes bytes) {
  Result<cfb::CfbFile> file = cfb::CfbFile::open(bytes);
  if (!file) return std::move(file).take_error();
  const std::vector<CfbChild> root = file->list_storage({}).value_or(std::vector<CfbChild>{});
  const bool is_message = std::any_of(root.begin(), root.end(), [](const CfbChild& c) {
    return c.name == kPropertiesStream || starts_with(c.name, kSubstgPrefix);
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
  const std::vector<CfbChild> children = file.list_storage(path).value_or(std::vector<CfbChild>{});
  (void)state.take_walks(children.size() + 1);
  const std::vector<FixedProperty> fixed = read_fixed_properties(file, path, header_size);
  const MsgCodePages pages = choose_code_pages(fixed);
  message.code_page = pages.message;

  // Code-page trouble in the message's own header fields is not reported.
  const auto header_text = [&](std::uint16_t id) {
    std::vector<std::string> scratch;
    return read_string_property(file, path, children, id, pages.message, scratch);
  };
  message.message_class = header_text(kMessageClass);
  message.subject = header_text(kSubject);
  std::string sender_name = header_text(kSenderName);
  std::string sent_representing_name = header_text(kSentRepresentingName);
  std::string sender_smtp = header_text(kSenderSmtpAddress);
  std::string sent_representing_smtp = header_text(kSentRepresentingSmtpAddress);
  std::string sender_email = header_text(kSenderEmailAddress);
  std::string sent_representing_email = header_text(kSentRepresentingEmailAddress);
  message.display_to = header_text(kDisplayTo);
  message.display_cc = header_text(kDisplayCc);
  message.display_bcc = header_text(kDisplayBcc);
  message.message_id = header_text(kInternetMessageId);
  message.transport_headers = header_text(kTransportMessageHeaders);
  message.sender_name = first_non_blank({&sender_name, &sent_representing_name});
  message.sender_address =
      first_non_blank({&sender_smtp, &sent_representing_smtp, &sender_email, &sent_representing_email});

  std::optional<std::uint64_t> sent = find_time(fixed, kClientSubmitTime);
  if (!sent) sent = find_time(fixed, kCreationTime);
  if (sent) message.date = filetime_text(*sent);
  if (const std::optional<std::uint64_t> delivered = find_time(fixed, kMessageDeliveryTime)) {
    message.delivery_date = filetime_text(*delivered);
  }

  std::vector<std::string> notes;
  std::string plain = read_string_property(file, path, children, kBody, pages.message, notes);
  message.body_html = read_html_body(file, path, children, pages.html, notes);
  choose_body(file, path, std::move(plain), message, notes);

  for (const CfbChild& child : children) {
    if (!child.is_storage || !starts_with(child.name, kRecipientPrefix)) continue;
    (void)state.take_walks(1);
    message.recipients.push_back(read_recipient(file, child_path(path, child.name), pages.message, notes));
  }
  // The message's texts count against what the file may hold; a message
  // past the bound is still kept (its attached messages are then not read).
  if (!state.take_bytes(kRecordCost + text_bytes(message))) state.bytes_left = 0;

  for (const CfbChild& child : children) {
    if (!child.is_storage || !starts_with(child.name, kAttachmentPrefix)) continue;
    const std::size_t position = message.attachments.size() + 1;
    message.attachments.push_back(read_attachment(file, path, child.name, pages.message, position, notes, state));
  }

  remove_consecutive_duplicates(notes);
  message.notes = std::move(notes);
  return message;
}

}  // namespace vestrim::msg
