#pragma once

#include <cstddef>

// Limits of the engine's own steps (naming, reading, writing), in one place.
// The readers of each format keep theirs beside them (mime/limits.h,
// cfb/limits.h, msg/limits.h).
namespace vestrim::lib {

// A PDF's base name keeps at most this many characters (not bytes) of the
// sender, subject and date; the number and ".pdf" come after. A long subject
// would otherwise give a name longer than file systems take.
inline constexpr std::size_t kMaxBaseNameChars = 120;

}  // namespace vestrim::lib
