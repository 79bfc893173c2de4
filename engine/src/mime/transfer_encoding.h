#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vestrim::mime {

// Quoted-printable (RFC 2045 §6.7), leniently: "=XX" with two hex digits of
// either case is that byte; any other '=' is dropped together with every CR
// and LF right after it (soft line breaks, stray '='). Never fails.
std::vector<std::uint8_t> decode_quoted_printable(std::span<const std::uint8_t> data);

// Base64 (RFC 4648 §4 and §5 alphabets, mixed freely): every byte outside the
// alphabets, '=' included, is skipped; bits left over at the end (fewer than
// eight) are dropped. Never fails.
std::vector<std::uint8_t> decode_base64(std::span<const std::uint8_t> data);

}  // namespace vestrim::mime
