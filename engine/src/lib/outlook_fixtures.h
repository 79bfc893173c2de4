#pragma once

// For tests: small Outlook messages built through the compound-file test
// builder, to be written out as .msg files.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cfb/testing/msg_builder.h"

namespace vestrim::testing {

using cfb::testing::MsgObject;

inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A recipient storage; `type` 1 To, 2 Cc, 3 Bcc.
inline MsgObject msg_recipient(std::string_view name, std::string_view address, std::int32_t type) {
  MsgObject r;
  r.text(0x3001, name).text(0x39FE, address).int32(0x0C15, type);
  return r;
}

// An IPM.Note from "Ann Sender <ann@example.org>" with `subject` and
// `body`, sent 2020-03-02 10:00 UTC.
inline MsgObject msg_note(std::string_view subject, std::string_view body) {
  MsgObject m;
  m.text(0x001A, "IPM.Note")
      .text(0x0037, subject)
      .text(0x0C1A, "Ann Sender")
      .text(0x5D01, "ann@example.org")
      .text(0x1000, body)
      .time(0x0039, 132276168000000000ull);
  return m;
}

// An attachment storage holding `data` (attach method 1).
inline MsgObject msg_file_attachment(std::string_view name, std::string_view mime_type, std::string_view data) {
  MsgObject a;
  a.int32(0x3705, 1).text(0x3707, name).text(0x370E, mime_type).binary(0x3701, bytes_of(data));
  return a;
}

// An attachment storage holding an attached message (attach method 5).
inline MsgObject msg_message_attachment(std::string_view name, MsgObject message) {
  MsgObject a;
  a.int32(0x3705, 5).text(0x3707, name).embed(std::move(message));
  return a;
}

// The whole .msg file, as bytes in a string.
inline std::string msg_file(const MsgObject& message) {
  const std::vector<std::uint8_t> bytes = cfb::testing::build_msg(message);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace vestrim::testing
