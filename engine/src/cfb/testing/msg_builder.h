#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cfb/writer.h"

// Builds Outlook-shaped compound files ([MS-OXMSG] 2.2) for tests, through
// the real writer. A message is described by its properties, recipients and
// attachments; an attachment may hold an attached message.
namespace vestrim::cfb::testing {

// "__substg1.0_" + id and type as four upper-case hex digits each.
std::string substg_name(std::uint16_t id, std::uint16_t type);

// UTF-8 text as UTF-16LE bytes (no terminating NUL).
std::vector<std::uint8_t> utf16le(std::string_view utf8);

// A message, recipient or attachment storage.
struct MsgObject {
  // One 16-byte entry of "__properties_version1.0": type, id, value.
  struct Fixed {
    std::uint16_t id;
    std::uint16_t type;
    std::uint64_t value;
  };
  std::vector<Fixed> fixed;
  // Streams of this storage by name ("__substg1.0_..." or anything else).
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> streams;
  std::vector<MsgObject> recipients;   // "__recip_version1.0_#XXXXXXXX"
  std::vector<MsgObject> attachments;  // "__attach_version1.0_#XXXXXXXX"
  std::vector<MsgObject> embedded;     // at most one: "__substg1.0_3701000D"
  bool properties_stream = true;       // write "__properties_version1.0"

  MsgObject& text(std::uint16_t id, std::string_view utf8);     // type 0x001F
  MsgObject& text8(std::uint16_t id, std::string_view bytes);   // type 0x001E
  MsgObject& binary(std::uint16_t id, std::span<const std::uint8_t> bytes);  // type 0x0102
  MsgObject& int32(std::uint16_t id, std::int32_t value);       // type 0x0003
  MsgObject& boolean(std::uint16_t id, bool value);             // type 0x000B
  MsgObject& time(std::uint16_t id, std::uint64_t filetime);    // type 0x0040
  MsgObject& prop(std::uint16_t id, std::uint16_t type, std::uint64_t value);
  MsgObject& stream(std::string name, std::span<const std::uint8_t> bytes);
  MsgObject& recipient(MsgObject r);
  MsgObject& attachment(MsgObject a);
  MsgObject& embed(MsgObject message);  // the attachment's attached message
};

// The streams of a top-level message (32-byte property header), ready for
// changes before `build_cfb`.
std::vector<CfbStream> msg_streams(const MsgObject& message);

// The whole `.msg` file.
std::vector<std::uint8_t> build_msg(const MsgObject& message);

}  // namespace vestrim::cfb::testing
