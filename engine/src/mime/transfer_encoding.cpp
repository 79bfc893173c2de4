#include "mime/transfer_encoding.h"

#include <array>
#include <cstddef>

#include "base/text.h"

namespace vestrim::mime {
namespace {

// Base64 character values; -1 for bytes outside both alphabets. '-' and '_'
// are the URL-safe forms of '+' and '/' (RFC 4648 §5).
constexpr std::array<std::int8_t, 256> make_base64_table() {
  std::array<std::int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (int i = 0; i < 26; ++i) {
    table[static_cast<std::size_t>('A' + i)] = static_cast<std::int8_t>(i);
    table[static_cast<std::size_t>('a' + i)] = static_cast<std::int8_t>(26 + i);
  }
  for (int i = 0; i < 10; ++i) table[static_cast<std::size_t>('0' + i)] = static_cast<std::int8_t>(52 + i);
  table['+'] = 62;
  table['-'] = 62;
  table['/'] = 63;
  table['_'] = 63;
  return table;
}

constexpr std::array<std::int8_t, 256> kBase64Values = make_base64_table();

}  // namespace

std::vector<std::uint8_t> decode_quoted_printable(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> out;
  out.reserve(data.size());
  std::size_t i = 0;
  while (i < data.size()) {
    const std::uint8_t c = data[i];
    if (c != '=') {
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 2 < data.size() && hex_digit_value(data[i + 1]) >= 0 && hex_digit_value(data[i + 2]) >= 0) {
      out.push_back(static_cast<std::uint8_t>(hex_digit_value(data[i + 1]) * 16 + hex_digit_value(data[i + 2])));
      i += 3;
      continue;
    }
    // A soft line break, or a stray '=': drop it with the line breaks after it.
    ++i;
    while (i < data.size() && (data[i] == '\r' || data[i] == '\n')) ++i;
  }
  return out;
}

std::vector<std::uint8_t> decode_base64(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> out;
  out.reserve(data.size() - data.size() / 4);
  std::uint32_t bits = 0;
  int pending = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    // Whole groups of four alphabet characters, the bulk of a line, give
    // three bytes at once; anything else goes a character at a time.
    if (pending == 0 && data.size() - i >= 4) {
      const std::int8_t v0 = kBase64Values[data[i]];
      const std::int8_t v1 = kBase64Values[data[i + 1]];
      const std::int8_t v2 = kBase64Values[data[i + 2]];
      const std::int8_t v3 = kBase64Values[data[i + 3]];
      if ((v0 | v1 | v2 | v3) >= 0) {
        bits = (static_cast<std::uint32_t>(v0) << 18) | (static_cast<std::uint32_t>(v1) << 12) |
               (static_cast<std::uint32_t>(v2) << 6) | static_cast<std::uint32_t>(v3);
        out.push_back(static_cast<std::uint8_t>(bits >> 16));
        out.push_back(static_cast<std::uint8_t>(bits >> 8));
        out.push_back(static_cast<std::uint8_t>(bits));
        i += 3;
        continue;
      }
    }
    const std::int8_t v = kBase64Values[data[i]];
    if (v < 0) continue;
    bits = ((bits << 6) | static_cast<std::uint32_t>(v)) & 0xFFFFFFu;
    pending += 6;
    if (pending >= 8) {
      pending -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> pending));
    }
  }
  return out;
}

}  // namespace vestrim::mime
