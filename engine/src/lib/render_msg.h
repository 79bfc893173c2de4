#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/section.h"
#include "msg/msg_message.h"

namespace vestrim::pdfout {
class PdfDocument;
}

namespace vestrim::lib {

// "{name} <{address}>" when both are there and differ; else whichever is
// not empty (the empty text when neither is).
std::string format_recipient(const msg::MsgRecipient& recipient);

// Every recipient of `type` (1 To, 2 Cc) in list order, formatted, joined
// with "; ".
std::string join_recipients(const std::vector<msg::MsgRecipient>& recipients, std::uint8_t type);

// Appends one section for `message` at `level` (0 for the file's own
// message) and then, depth first, one for every message attached to it at
// any depth. Attachments with data are embedded into `doc` as they are met.
// Takes over what the pages show rather than copying it: each attachment's
// data moves into `doc` and each body into its section, leaving them empty
// in `message`. Never fails.
void render_msg(msg::MsgMessage& message, pdfout::PdfDocument& doc,
                std::vector<Section>& sections, std::uint64_t level);

}  // namespace vestrim::lib
