#pragma once

// Limits and fixed sizes of the pdfout module, with why each exists.

#include <cstddef>

namespace vestrim::pdfout {

// The TrueType table directory starts after the 12-byte offset subtable
// (Apple TrueType Reference Manual, "The font directory").
inline constexpr std::size_t kTableDirectoryOffset = 12;

// A CMap's beginbfchar block may hold at most 100 mappings (Adobe Technical
// Note #5099, "bfchar"), so longer ToUnicode maps are written in blocks.
inline constexpr std::size_t kBfcharBlockSize = 100;

}  // namespace vestrim::pdfout
