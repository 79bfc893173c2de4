#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/byte_reader.h"
#include "base/result.h"
#include "cfb/cfb_file.h"
#include "msg/msg_message.h"
#include "msg/read_state.h"

// The Outlook message reader ([MS-OXMSG]): a .msg file, held whole in
// memory, into a MsgMessage with its recipients, attachments and attached
// messages at any depth.
namespace vestrim::msg {

// Parses a .msg file. Fails only when the bytes are not a compound file (the
// compound-file reader's text) or hold no message properties at the root;
// everything wrong inside the message becomes a note.
[[nodiscard]] Result<MsgMessage> read_msg(Bytes file);

// One message storage: the root (header size 32) or an attached message's
// "__substg1.0_3701000D" storage (header size 24). Never fails: what cannot
// be read is empty or absent, or leaves a note.
MsgMessage read_message_storage(const cfb::CfbFile& file, const cfb::CfbPath& path, std::size_t header_size);
MsgMessage read_message_storage(const cfb::CfbFile& file, const cfb::CfbPath& path, std::size_t header_size,
                                 MsgReadState& state);
// The same, filling `out`, a fresh MsgMessage: the form attached messages
// are read in, so that no level holds a message of its own on the stack.
void read_message_storage(const cfb::CfbFile& file, const cfb::CfbPath& path, std::size_t header_size,
                          MsgReadState& state, MsgMessage& out);

// The name of the `position`-th (from 1) attachment of a message when it
// has none of its own: "attachment-{position}".
std::string unnamed_attachment_name(std::size_t position);

// The attachment storage `storage_name` of the message at `message_path`,
// the `position`-th (from 1) of that message's attachments. Strings are
// decoded through the message's code page; notes are appended to `notes`.
// Never fails.
MsgAttachment read_attachment(const cfb::CfbFile& file, const cfb::CfbPath& message_path,
                              const std::string& storage_name, std::uint32_t code_page, std::size_t position,
                              std::vector<std::string>& notes);
MsgAttachment read_attachment(const cfb::CfbFile& file, const cfb::CfbPath& message_path,
                              const std::string& storage_name, std::uint32_t code_page, std::size_t position,
                              std::vector<std::string>& notes, MsgReadState& state);

}  // namespace vestrim::msg
