#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>

namespace vestrim::mime {

// Header name (lower case) to value (unfolded, RFC 2047 words decoded), in
// ascending byte order of the names. A repeated header keeps its last value.
// Look values up with lower-case names: headers.find("content-type").
using HeaderMap = std::map<std::string, std::string, std::less<>>;

// A header block and the body after it.
struct HeaderBlock {
  HeaderMap headers;
  // The bytes after the header block, a view into the input: what follows
  // the blank line that ends the block or, when lines without ':' end the
  // block, those lines and everything after them. Empty when every line
  // up to the end of the input is a header line.
  std::span<const std::uint8_t> body;
};

// Reads the RFC 5322 header block at the start of `input` (a whole message
// or one MIME body part). Never fails: every input gives a map and a body.
HeaderBlock parse_headers(std::span<const std::uint8_t> input);

}  // namespace vestrim::mime
