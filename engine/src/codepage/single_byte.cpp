/*
 * Decodes a single-byte code page one byte at a time: bytes below 0x80 pass through, higher bytes
 * read table index byte − 0x80, and zero entries become counted U+FFFD.
 */
#include "codepage/single_byte.h"

#include "base/utf8.h"

namespace vestrim::codepage {

void decode_single_byte(Bytes bytes, const SingleByteTable& table, std::string& out,
                        std::uint64_t& undefined) {
  for (const std::uint8_t b : bytes) {
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      continue;
    }
    const std::uint16_t unit = table[static_cast<std::size_t>(b - 0x80)];
    if (unit == 0) {
      append_utf8(out, kReplacementChar);
      ++undefined;
    } else {
      append_utf8(out, unit);  // a surrogate entry would come out as U+FFFD
    }
  }
}

}  // namespace vestrim::codepage
