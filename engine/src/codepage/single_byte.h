#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/byte_reader.h"

namespace vestrim::codepage {

// The characters of bytes 0x80-0xFF of a single-byte code page, in byte
// order; 0 where the page defines no character.
using SingleByteTable = std::array<std::uint16_t, 128>;

// Appends the decoding of `bytes` to `out`: a byte below 0x80 is itself, a
// higher byte its table entry. An undefined byte gives U+FFFD and adds 1 to
// `undefined`.
void decode_single_byte(Bytes bytes, const SingleByteTable& table, std::string& out,
                        std::uint64_t& undefined);

}  // namespace vestrim::codepage
