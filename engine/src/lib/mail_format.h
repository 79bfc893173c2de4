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

// Picks the reader for a file's bytes. `display_name` is the file's last
// path component; only a name ending in ".mbox" (any case) can be a mailbox,
// while the compound-file signature wins whatever the name.
MailFormat detect_format(std::span<const std::uint8_t> data, std::string_view display_name);

}  // namespace vestrim::lib
