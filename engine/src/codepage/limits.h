#pragma once

#include <cstddef>

// Limits of the code-page module, in one place.
namespace vestrim::codepage {

// A charset name longer than this is unknown without being looked up. The
// longest name in ICU's alias table has 45 characters
// ("Extended_UNIX_Code_Packed_Format_for_Japanese"); a label is outside
// input and may be of any length.
inline constexpr std::size_t kMaxCharsetName = 64;

// ICU converts into a buffer of this many UTF-16 units at a time, so that
// no copy of the whole text is made in UTF-16 first.
inline constexpr std::size_t kIcuChunkUnits = 4096;

// ICU takes at most 2 GiB of input in one call; longer inputs go in slices
// of this size.
inline constexpr std::size_t kIcuSliceBytes = std::size_t{1} << 30;

}  // namespace vestrim::codepage
