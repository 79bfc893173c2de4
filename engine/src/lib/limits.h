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

// ... and at most this many bytes, cut between characters. File systems take
// names of 255 bytes (NAME_MAX), and the longest ending the numbering can
// add, " (18446744073709551615).pdf", has 27: 120 characters of a script
// that takes three or four bytes each would not fit.
inline constexpr std::size_t kMaxBaseNameBytes = 255 - 27;

// A file written under a hidden name first takes a fresh random name; a name
// found taken is followed by another, this many times at most, so a folder
// filled with such names ends the write with an error instead of a loop.
inline constexpr int kMaxHiddenNameTries = 100;

}  // namespace vestrim::lib
