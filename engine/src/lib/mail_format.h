#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vestrim::lib {

enum class MailFormat : std::uint8_t {
  Outlook,  // a compound file ([MS-CFB] 2.2 header signature)
  Mailbox,  // an .mbox file beginning with a "From " separator line
  Message,  // one RFC 5322 message
};

// The bytes of an .eml or .mbox file without the UTF-8 byte order mark
// (EF BB BF) that some Windows editors and export tools write at its start.
// The mark is not part of the mail; one anywhere else is kept.
std::span<const std::uint8_t> without_byte_order_mark(std::span<const std::uint8_t> data);

// Picks the reader for a file's bytes. `display_name` is the file's last
// path component; only a name ending in ".mbox" (any case) can be a mailbox,
// while the compound-file signature wins whatever the name. A mailbox may
// begin with a byte order mark before its first separator line.
MailFormat detect_format(std::span<const std::uint8_t> data, std::string_view display_name);

}  // namespace vestrim::lib
