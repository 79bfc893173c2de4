#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_reader.h"

namespace vestrim::cfb {

// UTF-16LE code units (an odd last byte ignored) as UTF-8; every unpaired
// surrogate becomes U+FFFD. NUL units are kept.
std::string utf16le_to_utf8(Bytes units);

// The number of UTF-16 code units of UTF-8 text (a character above U+FFFF
// counts two).
std::size_t utf16_length(std::string_view utf8);

// Appends at most `max_units` UTF-16LE code units of UTF-8 text to `out`;
// returns how many it appended.
std::size_t append_utf16le(std::vector<std::uint8_t>& out, std::string_view utf8, std::size_t max_units);

}  // namespace vestrim::cfb
