#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mime/header_block.h"

namespace vestrim::mime {

// One decoded part of a message: a leaf part, an attached message/rfc822
// (kept undecoded) or the raw body of a multipart without a boundary.
struct MimePart {
  std::string content_type;          // media type, lower case, no parameters
  std::vector<std::uint8_t> data;    // body after transfer decoding
  std::optional<std::string> charset;       // Content-Type charset, lower case
  std::optional<std::string> file_name;     // disposition filename, else type name
  std::optional<std::string> content_id;    // Content-ID without '<' '>'
  std::optional<std::string> disposition;   // "inline", "attachment", ...
  bool in_alternative = false;              // lies inside a multipart/alternative
};

// A parsed RFC 5322 message.
struct MimeMessage {
  std::vector<MimePart> parts;       // depth-first, in document order
  std::vector<std::string> notes;    // what was left unread, in order met
  HeaderMap headers;                 // the top-level header block
};

// Reads one message: its header block, then its MIME structure. Never fails.
MimeMessage parse_message(std::span<const std::uint8_t> message);

// What one walk over a message's entities collects.
struct WalkState {
  std::vector<MimePart> parts;
  std::vector<std::string> notes;
  bool full = false;  // the part cap was met: nothing more is read
};

// Where an entity stands in the structure.
struct EntityPlace {
  unsigned depth = 0;           // 0 for the top-level entity
  bool in_alternative = false;  // some enclosing multipart is multipart/alternative
};

// Reads one entity given its Content-Type, Content-Transfer-Encoding and
// Content-Disposition values, its Content-ID and its body, appending to
// `state`.
void walk_entity(std::string_view content_type, std::string_view transfer_encoding,
                 std::string_view disposition, std::optional<std::string> content_id,
                 std::span<const std::uint8_t> body, EntityPlace place, WalkState& state);

}  // namespace vestrim::mime
